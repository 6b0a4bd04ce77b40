// The process log: one plain-text file in the temporary folder, shared with
// the product's other programs. Every record is appended by opening the file
// with other writers denied, writing the record whole and closing it again.
#pragma once

#include <string>
#include <string_view>
#include <type_traits>

#include "core/base/source_location.h"
#include "core/base/tstrings.h"

enum class LogLevel : int { Trace = 0, Info = 1, Warning = 2, Error = 3 };

// "TRACE", "INFO", "WARNING", "ERROR", or "UNKNOWN" for any other number.
const char* logLevelText(int level);

struct LogSink {
  int threshold = 0;  // lowest level written
  std::string path;   // full path of the log file; empty: nothing is written

  bool accepts(int level) const { return threshold <= level; }
  bool accepts(LogLevel level) const { return accepts(static_cast<int>(level)); }
};

// The process-wide sink. It writes nothing until the program's start-up
// (during static initialisation, on the platform side) points it at the log
// file in the temporary folder.
LogSink& processLogSink();
// "qusched.log".
const std::string& logFileName();
// The module name records carry: set at start-up to the last element of the
// program's own path; "Unknown" until then or when that path is unknown.
const std::string& logModuleName();
void setLogModuleName(const std::string& name);

inline bool logAccepts(LogLevel level) { return processLogSink().accepts(level); }

// The facts a record header carries besides the caller's position.
struct LogRecordStamp {
  unsigned year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, milliseconds = 0;
  std::string module;
  unsigned long processId = 0;
  unsigned long threadId = 0;
};

// The message as a record carries it: a control character (CR, LF, tab and
// the others below 0x20, and DEL) is written as "\r", "\n", "\t" or
// "\xHH", so that no text, wherever it came from, can begin a line of its
// own and pass for a record. Line feeds that end the message are its own
// line ends and stay as they are.
std::string escapeLogMessage(const std::string& message);

// The record text: a header line in square brackets and the message line
// (escaped) indented by a tab, each ended by a line feed.
std::string formatLogRecord(const LogRecordStamp& stamp, const std::string& message, int level,
                            const std::string& file, unsigned line, const std::string& function);

// Appends one record; never throws for a file error. The caller has already
// checked the level.
void writeLogRecord(const LogSink& sink, const std::string& message, int level,
                    const std::string& file, unsigned line, const std::string& function);

void logAt(LogLevel level, unsigned line, const std::string& text, const std::string& file,
           const std::string& function);

// A bare text at INFO, positioned at "AllUtils" / "logit".
void logit(const std::string& text);

// Writes "Entering <message>" and "Exiting <message> (entered at F:L)" at
// TRACE around a scope.
class TraceScope {
 public:
  TraceScope(LogSink& sink, const std::string& file, unsigned line, const std::string& function,
             std::string message);
  ~TraceScope();
  TraceScope(const TraceScope&) = delete;
  TraceScope& operator=(const TraceScope&) = delete;

 private:
  LogSink& sink_;
  int level_;
  bool enabled_;
  std::string file_;
  unsigned line_;
  std::string function_;
  std::string message_;
};

// The text of a record being built, what QLOG's "<<" appends to: texts as
// they are, numbers in decimal, bools as 1 and 0, pointers in hexadecimal.
// (No standard stream: their locale machinery would double the program.)
class LogStream {
 public:
  LogStream& operator<<(const std::string& text) {
    text_ += text;
    return *this;
  }
  LogStream& operator<<(std::string_view text) {
    text_.append(text.data(), text.size());
    return *this;
  }
  LogStream& operator<<(const char* text) {
    text_ += text != nullptr ? text : "(null)";
    return *this;
  }
  LogStream& operator<<(char c) {
    text_ += c;
    return *this;
  }
  LogStream& operator<<(bool value) {
    text_ += value ? '1' : '0';
    return *this;
  }
  template <class T, std::enable_if_t<std::is_integral<T>::value && !std::is_same<T, bool>::value &&
                                          !std::is_same<T, char>::value,
                                      int> = 0>
  LogStream& operator<<(T number) {
    text_ += std::to_string(number);
    return *this;
  }
  template <class T, std::enable_if_t<std::is_enum<T>::value, int> = 0>
  LogStream& operator<<(T value) {
    return *this << static_cast<std::underlying_type_t<T>>(value);
  }
  LogStream& operator<<(double number);
  LogStream& operator<<(const void* pointer);

  const std::string& str() const { return text_; }

 private:
  std::string text_;
};

// Builds a record with a stream and writes it when the object goes away.
class LogMessage {
 public:
  LogMessage(LogLevel level, const char* file, unsigned line, std::string function)
      : level_(level), file_(file), line_(line), function_(std::move(function)) {}
  ~LogMessage();
  LogMessage(const LogMessage&) = delete;
  LogMessage& operator=(const LogMessage&) = delete;
  LogStream& stream() { return stream_; }

 private:
  LogLevel level_;
  const char* file_;
  unsigned line_;
  std::string function_;
  LogStream stream_;
};

// QLOG(Info) << "text " << value;  nothing is built unless the level is accepted.
#define QLOG(level)                       \
  if (!::logAccepts(::LogLevel::level)) { \
  } else                                  \
    ::LogMessage(::LogLevel::level, __FILE__, __LINE__, QUOR_FUNCTION).stream()

// QLOG with a function name fixed by the caller.
#define QLOG_AS(level, function)          \
  if (!::logAccepts(::LogLevel::level)) { \
  } else                                  \
    ::LogMessage(::LogLevel::level, __FILE__, __LINE__, (function)).stream()

// QLOGF(Error, "Fail to set installation flag, ErrorCode is %d", code);
#define QLOGF(level, ...)                                                             \
  do {                                                                                \
    if (::logAccepts(::LogLevel::level))                                              \
      ::logAt(::LogLevel::level, __LINE__, ::tstrings::format(__VA_ARGS__), __FILE__, \
              QUOR_FUNCTION);                                                         \
  } while (0)

// A record whose function name is fixed by the caller.
#define QLOGF_AS(level, function, ...)                                                             \
  do {                                                                                             \
    if (::logAccepts(::LogLevel::level))                                                           \
      ::logAt(::LogLevel::level, __LINE__, ::tstrings::format(__VA_ARGS__), __FILE__, (function)); \
  } while (0)

#define QTRACE_SCOPE(message) \
  ::TraceScope quorTraceScope_(::processLogSink(), __FILE__, __LINE__, QUOR_FUNCTION, (message))

// The two fixed handlers of every outer boundary; both write at ERROR
// whatever the threshold, and never rethrow.
void logCaughtException(const std::exception& e, const SourceLocation& where);
void logUnknownException(const SourceLocation& where);

// catch (...) { LOG_CURRENT_EXCEPTION(); } — one handler for both kinds.
void logCurrentException(const SourceLocation& where);
#define LOG_CURRENT_EXCEPTION() ::logCurrentException(VEX_HERE)
#define LOG_CURRENT_EXCEPTION_AS(function) ::logCurrentException(VEX_HERE_AS(function))
