// Points the process log at a file of the test and reads its records back.
#pragma once

#include <string>
#include <vector>

#include "core/base/log.h"
#include "support/temp_dir.h"

namespace test_support {

struct ParsedLogRecord {
  std::string date;  // "2015/03/03"
  std::string time;  // "14:05:09.012"
  std::string module;
  unsigned long processId = 0;
  unsigned long threadId = 0;
  std::string file;
  unsigned line = 0;
  std::string function;
  std::string level;
  std::string message;  // line breaks inside it as written (CR LF)
};

// Splits log text into records; throws std::runtime_error naming the first
// line that belongs to no whole record.
std::vector<ParsedLogRecord> parseLogRecords(const std::string& text);

class ScopedLogCapture {
 public:
  ScopedLogCapture();
  ~ScopedLogCapture();
  ScopedLogCapture(const ScopedLogCapture&) = delete;
  ScopedLogCapture& operator=(const ScopedLogCapture&) = delete;

  const std::string& path() const { return path_; }
  std::string text() const;
  std::vector<ParsedLogRecord> records() const;
  std::vector<std::string> messages() const;
  bool contains(const std::string& message) const;

 private:
  ScopedTempDir dir_;
  std::string path_;
  LogSink saved_;
};

}  // namespace test_support
