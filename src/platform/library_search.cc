#include "platform/library_search.h"

#include <delayimp.h>

#include <string>

#include "core/base/log.h"
#include "platform/sys_error.h"
#include "platform/tstrings_win.h"

namespace {

using SetDefaultDllDirectoriesFn = BOOL WINAPI(DWORD);

FARPROC WINAPI delayLoadHook(unsigned notification, PDelayLoadInfo info) {
  if (notification != dliNotePreLoadLibrary || info == nullptr || info->szDll == nullptr) {
    return nullptr;
  }
  // Library names of import tables are ASCII.
  const std::string name = info->szDll;
  const std::wstring wideName(name.begin(), name.end());
  // Null lets the helper report the failure as usual (an exception that
  // ends the process): never a fall-back to its own search.
  return reinterpret_cast<FARPROC>(loadSystemLibrary(wideName.c_str()));
}

bool searchRestricted = false;

// Libraries that system libraries load by name on first use: wininet loads
// secur32 and crypt32 for its first HTTPS request (and crypt32 imports
// bcrypt), uxtheme msimg32 to draw, GDI+ windowscodecs to decode a picture.
// Windows looks for them in the restricted default folders; Wine's loader
// looks in the program's folder first, whatever SetDefaultDllDirectories
// said, and so do the imports of what it loads that way. A library already
// loaded is found by name: each is loaded here, with its imports, from the
// system folder, and kept for the life of the process.
constexpr const wchar_t* kPreloadedLibraries[] = {L"secur32.dll", L"crypt32.dll", L"msimg32.dll",
                                                  L"windowscodecs.dll"};
static_assert(sizeof(kPreloadedLibraries) / sizeof(kPreloadedLibraries[0]) ==
                  LibrarySearchRestriction::kPreloadedCount,
              "one result per preloaded library");

}  // namespace

LibrarySearchRestriction restrictLibrarySearch() {
  LibrarySearchRestriction result;
  // kernel32 is loaded in every process.
  const HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll");
  auto* setDefault = reinterpret_cast<SetDefaultDllDirectoriesFn*>(reinterpret_cast<void*>(
      kernel32 != nullptr ? GetProcAddress(kernel32, "SetDefaultDllDirectories") : nullptr));
  if (setDefault == nullptr) {
    result.defaultDirectories = ERROR_PROC_NOT_FOUND;
  } else if (!setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32)) {
    result.defaultDirectories = GetLastError();
  } else {
    searchRestricted = true;
  }
  if (!SetDllDirectoryW(L"")) result.dllDirectory = GetLastError();
  __pfnDliNotifyHook2 = &delayLoadHook;
  for (size_t i = 0; i < LibrarySearchRestriction::kPreloadedCount; ++i) {
    if (loadSystemLibrary(kPreloadedLibraries[i]) == nullptr) {
      result.preloaded[i] = lastErrorOr(ERROR_MOD_NOT_FOUND);
    }
  }
  return result;
}

void logLibrarySearchRestriction(const LibrarySearchRestriction& restriction) {
  if (restriction.defaultDirectories != ERROR_SUCCESS) {
    LOG_FAILED_CALL_AS("restrictLibrarySearch",
                       "SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32)",
                       sysErrorText(restriction.defaultDirectories));
  }
  if (restriction.dllDirectory != ERROR_SUCCESS) {
    LOG_FAILED_CALL_AS("restrictLibrarySearch", "SetDllDirectory(\"\")",
                       sysErrorText(restriction.dllDirectory));
  }
  for (size_t i = 0; i < LibrarySearchRestriction::kPreloadedCount; ++i) {
    if (restriction.preloaded[i] == ERROR_SUCCESS) continue;
    const std::wstring name = kPreloadedLibraries[i];
    LOG_FAILED_CALL_AS("restrictLibrarySearch",
                       "loadSystemLibrary(" + std::string(name.begin(), name.end()) + ")",
                       sysErrorText(restriction.preloaded[i]));
  }
}

HMODULE loadSystemLibrary(const wchar_t* name) {
  HMODULE module = LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (module != nullptr || searchRestricted || GetLastError() != ERROR_INVALID_PARAMETER) {
    return module;
  }
  // A system without the search flags: the full path in the system folder.
  wchar_t folder[MAX_PATH];
  const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return nullptr;
  const std::wstring path = std::wstring(folder, length) + L"\\" + name;
  return LoadLibraryW(path.c_str());
}
