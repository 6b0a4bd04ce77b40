// The names the system gives open files and folders, to tell whether a
// name leads to its object or through a link. Nothing here logs (the log's
// own file access uses it).
#pragma once

#include <windows.h>

#include <string>

// The full path the system gives an open file or folder ("\\?\C:\..."), or
// empty when it cannot name it.
std::wstring finalPath(HANDLE handle);

// The path without the "\\?\" the system puts before the names it gives.
std::wstring withoutPrefix(const std::wstring& path);

// Whether two full paths name the same place, whatever their letters' case.
bool samePath(const std::wstring& a, const std::wstring& b);

// `path` with its short names made long, as the system names it, without a
// trailing separator; itself when that cannot be had.
std::wstring longPath(const std::wstring& path);

// Whether the object open at `handle` is the one `path` names, not one that
// a link at `path` or at a folder above it leads to. True when the system
// cannot name open objects.
bool isReachedByItsName(HANDLE handle, const std::wstring& path);
