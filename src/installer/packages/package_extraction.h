// The embedded packages written to their working folders and held there
// (platform/held_file.h): the product package and the updater's.
#pragma once

#include <windows.h>

#include <string>

#include "core/roles/package_store.h"
#include "platform/held_file.h"

// Writes resource `resourceId` of type "QUOR_INSTALLER" of `module` to
// `path` with WriteHeldFile (the user data folder trusted) and keeps it held:
// Written; Missing when the resource does not exist; Failed with the step and
// the system's code.
[[nodiscard]] roles::Extraction ExtractResourceToFile(HMODULE module, int resourceId,
                                                      const std::string& path, HeldFile& held);
