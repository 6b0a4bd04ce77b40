// Log backend of the native (host) build, used by the portable code's tests
// and fuzz targets.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <ctime>
#include <stdexcept>
#include <thread>

#include "core/base/log_backend.h"

namespace {

// Has no data members, so the single instance can serve several threads at once.
class PosixLogBackend : public LogBackend {
 public:
  LogRecordStamp stamp() override;
  AppendResult appendRecord(const std::string& path, const std::string& record) override;
  void sleepMilliseconds(unsigned milliseconds) override;
};

LogRecordStamp PosixLogBackend::stamp() {
  timeval now{};
  gettimeofday(&now, nullptr);
  tm local{};
  time_t seconds = now.tv_sec;
  localtime_r(&seconds, &local);
  LogRecordStamp s;
  // tm_year counts from 1900 and tm_mon from 0: 115 and 2 become 2015 and 3.
  s.year = static_cast<unsigned>(local.tm_year + 1900);
  s.month = static_cast<unsigned>(local.tm_mon + 1);
  s.day = static_cast<unsigned>(local.tm_mday);
  s.hour = static_cast<unsigned>(local.tm_hour);
  s.minute = static_cast<unsigned>(local.tm_min);
  s.second = static_cast<unsigned>(local.tm_sec);
  s.milliseconds = static_cast<unsigned>(now.tv_usec / 1000);
  s.processId = static_cast<unsigned long>(getpid());
  // std::thread::id has no portable numeric value, so its hash, cut to 32 bits, tells threads
  // apart; it is not the system's thread id.
  s.threadId = static_cast<unsigned long>(std::hash<std::thread::id>()(std::this_thread::get_id()) &
                                          0xFFFFFFFFu);
  return s;
}

LogBackend::AppendResult PosixLogBackend::appendRecord(const std::string& path,
                                                       const std::string& record) {
  int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return AppendResult::NotOpened;
  // A lock held elsewhere fails at once and is reported as NotOpened, leaving the waiting to
  // writeLogRecord's retry loop. The lock belongs to this open of the file, so threads of one
  // process exclude each other too, and closing the descriptor releases it.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return AppendResult::NotOpened;
  }
  std::string text;
  text.reserve(record.size() + 8);
  // Each line feed gets a carriage return, even after an existing one: "\r\n" becomes "\r\r\n".
  for (char c : record) {
    if (c == '\n') text += '\r';
    text += c;
  }
  ssize_t ignored = ::write(fd, text.data(), text.size());
  (void)ignored;
  ::close(fd);
  return AppendResult::Written;
}

void PosixLogBackend::sleepMilliseconds(unsigned milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace

LogBackend* defaultLogBackend() {
  static PosixLogBackend backend;
  return &backend;
}
