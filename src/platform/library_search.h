// Where the process loads libraries from.
//
// The launcher runs from a download folder, usually elevated, and anything
// in that folder may have been put there by someone else. Before any code
// of the launcher can cause a library to load, the process restricts the
// library search to the system folder: for its own loads, for the libraries
// it imports with delay (loaded on first use, cmake/DelayImports.cmake) and
// for the libraries system libraries load on its behalf (themes, crypto
// providers, the installer's own helpers).
#pragma once

#include <windows.h>

#include <cstddef>

struct LibrarySearchRestriction {
  // The system error of each step, ERROR_SUCCESS when it worked;
  // ERROR_PROC_NOT_FOUND when the system has no SetDefaultDllDirectories
  // (Windows Vista and 7 without its update).
  DWORD defaultDirectories = ERROR_SUCCESS;
  DWORD dllDirectory = ERROR_SUCCESS;
  // One per library loaded ahead of the system libraries that load it
  // (library_search.cc).
  static constexpr size_t kPreloadedCount = 4;
  DWORD preloaded[kPreloadedCount] = {};
};

// Makes the system folder the only folder searched for libraries loaded by
// name (SetDefaultDllDirectories), takes the current folder out of the
// search (SetDllDirectory("")), and loads delay-imported libraries through
// loadSystemLibrary; then loads from the system folder the libraries that
// system libraries load by name later (library_search.cc). Runs before the
// log exists: the outcome is returned for logLibrarySearchRestriction.
LibrarySearchRestriction restrictLibrarySearch();

// Logs each failed step in the usual form, once the log exists.
void logLibrarySearchRestriction(const LibrarySearchRestriction& restriction);

// The system library `name` ("wininet.dll"): looked up by name in the
// system folder only, so that a side-by-side assembly of the program's
// manifest (the common controls) still applies; where the system cannot
// restrict a search, from its full path in the system folder. Null with the
// last error set when it cannot be loaded.
HMODULE loadSystemLibrary(const wchar_t* name);
