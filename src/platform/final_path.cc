#include "platform/final_path.h"

std::wstring finalPath(HANDLE handle) {
  std::wstring path(MAX_PATH, L'\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    const DWORD length = GetFinalPathNameByHandleW(
        handle, &path[0], static_cast<DWORD>(path.size()), FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0) return std::wstring();
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(length + 1);
  }
  return std::wstring();
}

std::wstring withoutPrefix(const std::wstring& path) {
  if (path.compare(0, 8, L"\\\\?\\UNC\\") == 0) return L"\\" + path.substr(7);
  if (path.compare(0, 4, L"\\\\?\\") == 0) return path.substr(4);
  return path;
}

bool samePath(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                              static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

std::wstring longPath(const std::wstring& folder) {
  std::wstring path(MAX_PATH, L'\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    const DWORD length =
        GetLongPathNameW(folder.c_str(), &path[0], static_cast<DWORD>(path.size()));
    if (length == 0) return folder;
    if (length < path.size()) {
      path.resize(length);
      while (path.size() > 3 && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
      return path;
    }
    path.resize(length + 1);
  }
  return folder;
}

bool isReachedByItsName(HANDLE handle, const std::wstring& path) {
  const std::wstring name = finalPath(handle);
  return name.empty() || samePath(withoutPrefix(name), longPath(path));
}
