// Opening a file as another program would, to see what a held file allows.
// Windows test code only.
#pragma once

#include <windows.h>

#include <string>

#include "platform/tstrings_win.h"

namespace test_support {

// The system's error when `path` cannot be opened with `access` and
// `share`; ERROR_SUCCESS when it can (it is closed again at once).
inline DWORD openError(const std::string& path, DWORD access, DWORD share) {
  HANDLE file = CreateFileW(tstrings::toUtf16(path).c_str(), access, share, nullptr, OPEN_EXISTING,
                            0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return GetLastError();
  CloseHandle(file);
  return ERROR_SUCCESS;
}

}  // namespace test_support
