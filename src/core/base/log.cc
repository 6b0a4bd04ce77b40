/*
 * Turns a message and its caller's position into one text record and hands it to the installed
 * LogBackend. The stream, trace and exception helpers all end in writeLogRecord, which stamps,
 * formats and appends, retrying while the file is held. It does not look at the threshold: the
 * macros, logit and TraceScope decide that earlier, and the exception helpers skip it. Sink,
 * backend and module name are process-wide, and nothing is written without both a path and a
 * backend.
 */
#include "core/base/log.h"

#include <cstdint>
#include <cstdio>

#include <atomic>
#include <exception>

#include "core/base/log_backend.h"
#include "core/base/tstrings.h"
#include "core/base/vex_error.h"

namespace {

constexpr int kOpenAttempts = 10;

// The function-local static is built on first use, so logging during another file's static
// initialisation already finds the default backend.
std::atomic<LogBackend*>& backendSlot() {
  static std::atomic<LogBackend*> backend{defaultLogBackend()};
  return backend;
}

std::string& moduleName() {
  static std::string name = "Unknown";
  return name;
}

}  // namespace

const char* logLevelText(int level) {
  switch (level) {
    case 0:
      return "TRACE";
    case 1:
      return "INFO";
    case 2:
      return "WARNING";
    case 3:
      return "ERROR";
    default:
      return "UNKNOWN";
  }
}

const std::string& logFileName() {
  static const std::string name = "qusched.log";
  return name;
}

LogBackend* logBackend() { return backendSlot().load(); }

// Only the pointer is kept and nothing here deletes it, so the backend must outlive every record
// written through it.
void setLogBackend(LogBackend* backend) { backendSlot().store(backend); }

LogSink& processLogSink() {
  static LogSink sink;
  return sink;
}

const std::string& logModuleName() { return moduleName(); }

void setLogModuleName(const std::string& name) { moduleName() = name; }

// Trailing line feeds are set aside and appended unescaped at the end. For "a\tb\n" the size is 4
// and end becomes 3: the loop writes "a\\tb", then the last append adds the line feed. A text of
// line feeds alone gives end 0 and comes back unchanged.
std::string escapeLogMessage(const std::string& message) {
  std::size_t end = message.size();
  while (end > 0 && message[end - 1] == '\n') --end;
  std::string text;
  text.reserve(message.size());
  for (std::size_t i = 0; i < end; ++i) {
    // Where char is signed, a UTF-8 byte such as 0xc3 would compare below 0x20 and be escaped; as
    // unsigned it passes through.
    const unsigned char c = static_cast<unsigned char>(message[i]);
    if (c >= 0x20 && c != 0x7f) {
      text += static_cast<char>(c);
    } else if (c == '\r') {
      text += "\\r";
    } else if (c == '\n') {
      text += "\\n";
    } else if (c == '\t') {
      text += "\\t";
    } else {
      static const char kDigits[] = "0123456789abcdef";
      text += "\\x";
      text += kDigits[c >> 4];
      text += kDigits[c & 0xf];
    }
  }
  text.append(message, end, std::string::npos);
  return text;
}

std::string formatLogRecord(const LogRecordStamp& stamp, const std::string& message, int level,
                            const std::string& file, unsigned line, const std::string& function) {
  return tstrings::format(
      "[%04u/%02u/%02u %02u:%02u:%02u.%03u, %s (PID: %lu, TID: %lu), %s:%u (%s)]\n\t%s: %s\n",
      stamp.year, stamp.month, stamp.day, stamp.hour, stamp.minute, stamp.second,
      stamp.milliseconds, stamp.module.c_str(), stamp.processId, stamp.threadId,
      fileNameOf(file).c_str(), line, function.c_str(), logLevelText(level),
      escapeLogMessage(message).c_str());
}

void writeLogRecord(const LogSink& sink, const std::string& message, int level,
                    const std::string& file, unsigned line, const std::string& function) {
  LogBackend* backend = logBackend();
  if (sink.path.empty() || backend == nullptr) return;
  // Taken once before the retries, so the record carries the time of the event, not of the
  // successful append.
  LogRecordStamp stamp = backend->stamp();
  stamp.module = logModuleName();
  const std::string record = formatLogRecord(stamp, message, level, file, line, function);
  for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
    const LogBackend::AppendResult result = backend->appendRecord(sink.path, record);
    if (result != LogBackend::AppendResult::NotOpened) return;
    backend->sleepMilliseconds(1);
  }
  // Another writer held the file for the whole retry time: the record is lost.
}

void logAt(LogLevel level, unsigned line, const std::string& text, const std::string& file,
           const std::string& function) {
  writeLogRecord(processLogSink(), text, static_cast<int>(level), file, line, function);
}

LogStream& LogStream::operator<<(double number) {
  char text[32];
  snprintf(text, sizeof text, "%g", number);
  text_ += text;
  return *this;
}

LogStream& LogStream::operator<<(const void* pointer) {
  char text[32];
  snprintf(text, sizeof text, "0x%llx",
           static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(pointer)));
  text_ += text;
  return *this;
}

void logit(const std::string& text) {
  const LogSink& sink = processLogSink();
  if (sink.accepts(LogLevel::Info)) {
    writeLogRecord(sink, text, static_cast<int>(LogLevel::Info), "AllUtils", __LINE__, "logit");
  }
}

TraceScope::TraceScope(LogSink& sink, const std::string& file, unsigned line,
                       const std::string& function, std::string message)
    : sink_(sink),
      level_(static_cast<int>(LogLevel::Trace)),
      enabled_(sink.accepts(LogLevel::Trace)),
      file_(file),
      line_(line),
      function_(function),
      message_(std::move(message)) {
  if (enabled_) writeLogRecord(sink_, "Entering " + message_, level_, file_, line_, function_);
}

TraceScope::~TraceScope() {
  // The answer stored at construction counts, so a threshold changed inside the scope cannot split
  // the entry and exit pair.
  if (!enabled_) return;
  try {
    writeLogRecord(sink_,
                   "Exiting " + message_ + " (entered at " + fileNameOf(file_) + ":" +
                       std::to_string(line_) + ")",
                   level_, file_, 0, function_);
  } catch (...) {
    // A destructor never lets an exception out; the record is lost.
  }
}

// A QLOG temporary dies at the end of its full expression, after the last "<<", so the text is
// complete by now.
LogMessage::~LogMessage() {
  try {
    logAt(level_, line_, stream_.str(), file_, function_);
  } catch (...) {
  }
}

void logCaughtException(const std::exception& e, const SourceLocation& where) {
  try {
    writeLogRecord(processLogSink(),
                   std::string("Exception with message '") + e.what() + "' caught",
                   static_cast<int>(LogLevel::Error), where.file, static_cast<unsigned>(where.line),
                   where.function);
  } catch (...) {
    // Called from catch blocks: must not throw again.
  }
}

void logUnknownException(const SourceLocation& where) {
  try {
    writeLogRecord(processLogSink(), "Unknown exception caught", static_cast<int>(LogLevel::Error),
                   where.file, static_cast<unsigned>(where.line), where.function);
  } catch (...) {
  }
}

void logCurrentException(const SourceLocation& where) {
  try {
    // Rethrowing is how the type of the exception in hand is found. With none being handled this
    // ends in std::terminate, so call it only from a catch block.
    throw;
  } catch (const std::exception& e) {
    logCaughtException(e, where);
  } catch (...) {
    logUnknownException(where);
  }
}
