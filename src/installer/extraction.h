// Writing the embedded packages to their working folders, and the clean-up of
// files older installations left behind.
#pragma once

#include <windows.h>

#include <string>

// The package path in the per-user working folder of this build.
std::string PrepareMsiPath(bool runningAs64Bit);
// 1 when written, 0 when the resource does not exist; ends the process on a
// file error.
int ExtractResourceToFile(HMODULE module, int resourceId, const std::string& path);
void RemoveBaseImageCache();
void RemoveLegacySystemLaunchers();
