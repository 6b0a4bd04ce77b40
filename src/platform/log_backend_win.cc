#include <windows.h>

#include <vector>

#include "platform/log_backend_win.h"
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

LogBackend::AppendResult WindowsLogBackend::appendRecord(const std::string& path,
                                                         const std::string& record) {
  std::wstring widePath;
  try {
    widePath = tstrings::toUtf16(path);
  } catch (...) {
    return AppendResult::NotOpened;
  }
  // Share read only: a second writer (of this or another process) fails to
  // open and retries, so records never interleave.
  // A plain handle, not AutoHandle: its close failure would be logged, from
  // inside the log.
  HANDLE file = CreateFileW(widePath.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return AppendResult::NotOpened;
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
