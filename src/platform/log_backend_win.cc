#include <windows.h>

#include <vector>

#include "platform/log_backend_win.h"

#include "core/base/tstrings.h"
#include "platform/final_path.h"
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

// The log's folder, held while a record is written: opened (through what it
// may be) without delete sharing, so that it cannot be renamed or replaced
// while held, and refused when the name the system gives the opened folder
// is not the folder's own: a folder of the path, the log's or one above it,
// is then a link (a folder of the user's temporary folder, which the user
// may make a link or name anywhere). `name` is the system's name of the
// folder, empty when the system cannot name open folders (the handle's
// word is left). Nothing here logs.
class HeldLogFolder {
 public:
  explicit HeldLogFolder(const std::wstring& folder) {
    handle_ = CreateFileW(folder.c_str(), FILE_READ_ATTRIBUTES | FILE_LIST_DIRECTORY,
                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                          FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle_ == INVALID_HANDLE_VALUE) return;
    name_ = finalPath(handle_);
    trusted_ = name_.empty() || samePath(withoutPrefix(name_), longPath(folder));
  }
  ~HeldLogFolder() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  HeldLogFolder(const HeldLogFolder&) = delete;
  HeldLogFolder& operator=(const HeldLogFolder&) = delete;

  bool opened() const { return handle_ != INVALID_HANDLE_VALUE; }
  bool trusted() const { return trusted_; }
  HANDLE handle() const { return handle_; }
  const std::wstring& name() const { return name_; }

 private:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
  std::wstring name_;
  bool trusted_ = false;
};

// True when the open file is the log's own: an ordinary file with one name
// that is the log's name in the held folder. A link opened as itself shows
// as a reparse point; where the system follows a link to a file even so, the
// file it opened has the name of the link's target, not the log's.
bool isOwnFile(HANDLE file, const std::wstring& path, const HeldLogFolder& folder) {
  BY_HANDLE_FILE_INFORMATION information{};
  if (!GetFileInformationByHandle(file, &information)) return false;
  const DWORD other = FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY;
  if ((information.dwFileAttributes & other) || information.nNumberOfLinks != 1) return false;
  const std::size_t separator = path.find_last_of(L"\\/");
  if (separator == std::wstring::npos) return false;
  const std::wstring filePath = finalPath(file);
  // A system that cannot name open files leaves the handle's word.
  if (folder.name().empty() || filePath.empty()) return true;
  return samePath(filePath, folder.name() + L"\\" + path.substr(separator + 1));
}

// Gives the log's name to a new empty file, by the file's handle, in the
// held folder: what had the name (a link, or a file with another name)
// loses it as a name and is neither followed nor changed.
void replaceWithNewFile(const std::wstring& path, const HeldLogFolder& folder) {
  const std::size_t separator = path.find_last_of(L"\\/");
  if (separator == std::wstring::npos) return;
  const std::wstring fresh =
      path + tstrings::toUtf16(tstrings::format(
                 ".%08lx.new", static_cast<unsigned long>(GetCurrentProcessId() ^ GetTickCount())));
  HANDLE file = CreateFileW(fresh.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  if (RenameInFolder(file, folder.handle(), path.substr(separator + 1)) != ERROR_SUCCESS) {
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition);
  }
  CloseHandle(file);
}

LogBackend::AppendResult WindowsLogBackend::appendRecord(const std::string& path,
                                                         const std::string& record) {
  std::wstring widePath;
  try {
    widePath = tstrings::toUtf16(path);
  } catch (...) {
    return AppendResult::NotOpened;
  }
  const std::size_t separator = widePath.find_last_of(L"\\/");
  if (separator == std::wstring::npos || separator == 0) return AppendResult::Refused;
  // No log at all where the folder is not what its path says.
  const HeldLogFolder folder(widePath.substr(0, separator));
  if (!folder.opened()) return AppendResult::NotOpened;
  if (!folder.trusted()) return AppendResult::Refused;
  // Share read only: a second writer (of this or another process) fails to
  // open and retries, so records never interleave. A link at the path is
  // opened as itself (where the system can) and never written through.
  // A plain handle, not AutoHandle: its close failure would be logged, from
  // inside the log; and nothing here logs.
  HANDLE file = CreateFileW(widePath.c_str(), FILE_APPEND_DATA | FILE_READ_ATTRIBUTES,
                            FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return AppendResult::NotOpened;
  if (!isOwnFile(file, widePath, folder)) {
    CloseHandle(file);
    // The caller retries: the next attempt opens the new file.
    replaceWithNewFile(widePath, folder);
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
