#include <windows.h>

#include <vector>

#include "platform/log_backend_win.h"

#include "core/base/tstrings.h"
#include "platform/held_file.h"
#include "platform/tstrings_win.h"

namespace {

class WindowsLogBackend : public LogBackend {
 public:
  LogRecordStamp stamp() override;
  AppendResult appendRecord(const std::string& path, const std::string& record) override;
  void sleepMilliseconds(unsigned milliseconds) override { Sleep(milliseconds); }
};

LogRecordStamp WindowsLogBackend::stamp() {
  SYSTEMTIME t;
  GetLocalTime(&t);
  LogRecordStamp s;
  s.year = t.wYear;
  s.month = t.wMonth;
  s.day = t.wDay;
  s.hour = t.wHour;
  s.minute = t.wMinute;
  s.second = t.wSecond;
  s.milliseconds = t.wMilliseconds;
  s.processId = GetCurrentProcessId();
  s.threadId = GetCurrentThreadId();
  return s;
}

// The full path the system gives an open file or folder, or empty.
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

// True when the open file is the log's own: an ordinary file with one name
// that is the log's name. A link opened as itself shows as a reparse point;
// where the system follows a link to a file even so, the file it opened has
// the name of the link's target, not the log's.
bool isOwnFile(HANDLE file, const std::wstring& path) {
  BY_HANDLE_FILE_INFORMATION information{};
  if (!GetFileInformationByHandle(file, &information)) return false;
  const DWORD other = FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY;
  if ((information.dwFileAttributes & other) || information.nNumberOfLinks != 1) return false;
  const std::size_t separator = path.find_last_of(L"\\/");
  if (separator == std::wstring::npos) return false;
  HANDLE folder = CreateFileW(path.substr(0, separator).c_str(), FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (folder == INVALID_HANDLE_VALUE) return false;
  const std::wstring folderPath = finalPath(folder);
  CloseHandle(folder);
  const std::wstring filePath = finalPath(file);
  // A system that cannot name open files leaves the handle's word.
  if (folderPath.empty() || filePath.empty()) return true;
  const std::wstring expected = folderPath + L"\\" + path.substr(separator + 1);
  return CompareStringOrdinal(filePath.c_str(), static_cast<int>(filePath.size()), expected.c_str(),
                              static_cast<int>(expected.size()), TRUE) == CSTR_EQUAL;
}

// Gives the log's name to a new empty file, by the file's handle: what had
// the name (a link, or a file with another name) loses it as a name and is
// neither followed nor changed. The temporary folder itself is the user's
// and trusted as such.
void replaceWithNewFile(const std::wstring& path) {
  const std::size_t separator = path.find_last_of(L"\\/");
  if (separator == std::wstring::npos) return;
  HANDLE folder = CreateFileW(path.substr(0, separator).c_str(), FILE_LIST_DIRECTORY,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (folder == INVALID_HANDLE_VALUE) return;
  const std::wstring fresh =
      path + tstrings::toUtf16(tstrings::format(
                 ".%08lx.new", static_cast<unsigned long>(GetCurrentProcessId() ^ GetTickCount())));
  HANDLE file = CreateFileW(fresh.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    if (RenameInFolder(file, folder, path.substr(separator + 1)) != ERROR_SUCCESS) {
      FILE_DISPOSITION_INFO disposition{};
      disposition.DeleteFile = TRUE;
      SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition);
    }
    CloseHandle(file);
  }
  CloseHandle(folder);
}

LogBackend::AppendResult WindowsLogBackend::appendRecord(const std::string& path,
                                                         const std::string& record) {
  std::wstring widePath;
  try {
    widePath = tstrings::toUtf16(path);
  } catch (...) {
    return AppendResult::NotOpened;
  }
  // Share read only: a second writer (of this or another process) fails to
  // open and retries, so records never interleave. A link at the path is
  // opened as itself (where the system can) and never written through.
  // A plain handle, not AutoHandle: its close failure would be logged, from
  // inside the log; and nothing here logs.
  HANDLE file = CreateFileW(widePath.c_str(), FILE_APPEND_DATA | FILE_READ_ATTRIBUTES,
                            FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return AppendResult::NotOpened;
  if (!isOwnFile(file, widePath)) {
    CloseHandle(file);
    // The caller retries: the next attempt opens the new file.
    replaceWithNewFile(widePath);
    return AppendResult::NotOpened;
  }
  std::string text;
  text.reserve(record.size() + 8);
  for (char c : record) {
    if (c == '\n') text += '\r';
    text += c;
  }
  DWORD written = 0;
  WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(file);
  return AppendResult::Written;
}

}  // namespace

LogBackend& windowsLogBackend() {
  static WindowsLogBackend backend;
  return backend;
}
