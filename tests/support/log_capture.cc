/*
 * Turns process log text back into records and, while a capture object lives, sends that log to a
 * file in a temporary folder. The constructor saves the sink and redirects it, and the destructor
 * puts the saved one back. Queries are layered: contains() asks messages(), which asks records(),
 * which parses what text() reads. Nothing is cached, so each query reads the file as it stands,
 * and text the parser rejects makes those three throw.
 */
#include "support/log_capture.h"

#include <algorithm>
#include <regex>
#include <stdexcept>

namespace test_support {

std::vector<ParsedLogRecord> parseLogRecords(const std::string& text) {
  static const std::regex header(
      R"(^\[(\d{4}/\d\d/\d\d) (\d\d:\d\d:\d\d\.\d{3}), (.*) \(PID: (\d+), TID: (\d+)\), (.*):(\d+) \((.*)\)\]$)");
  std::vector<ParsedLogRecord> records;
  std::vector<std::string> lines;
  std::string::size_type pos = 0;
  while (pos < text.size()) {
    auto end = text.find("\r\n", pos);
    if (end == std::string::npos) {
      throw std::runtime_error("log text does not end with CR LF: '" + text.substr(pos) + "'");
    }
    lines.push_back(text.substr(pos, end - pos));
    pos = end + 2;
  }
  for (std::size_t i = 0; i < lines.size();) {
    std::smatch h;
    if (!std::regex_match(lines[i], h, header) || i + 1 >= lines.size() ||
        lines[i + 1].size() < 2 || lines[i + 1][0] != '\t') {
      throw std::runtime_error("not a whole record at line " + std::to_string(i + 1) + ": '" +
                               lines[i] + "'");
    }
    ParsedLogRecord r;
    r.date = h[1];
    r.time = h[2];
    r.module = h[3];
    r.processId = std::stoul(h[4]);
    r.threadId = std::stoul(h[5]);
    r.file = h[6];
    r.line = static_cast<unsigned>(std::stoul(h[7]));
    r.function = h[8];
    const std::string& body = lines[i + 1];
    auto colon = body.find(": ");
    if (colon == std::string::npos) {
      throw std::runtime_error("no level at line " + std::to_string(i + 2) + ": '" + body + "'");
    }
    // The body starts with a tab, so the level begins at 1: in "\tINFO: a: b" the first ": " is at
    // 5, giving level "INFO" and message "a: b".
    r.level = body.substr(1, colon - 1);
    r.message = body.substr(colon + 2);
    i += 2;
    // A message's own line ends leave empty lines; any other text outside a
    // header and its message line is not a record the log wrote.
    while (i < lines.size() && !std::regex_match(lines[i], header)) {
      if (!lines[i].empty()) {
        throw std::runtime_error("text outside a record at line " + std::to_string(i + 1) + ": '" +
                                 lines[i] + "'");
      }
      // Puts back one CR LF per empty line: "\tINFO: done" followed by one empty line gives the
      // message "done\r\n".
      r.message += "\r\n";
      ++i;
    }
    records.push_back(std::move(r));
  }
  return records;
}

ScopedLogCapture::ScopedLogCapture() : path_(dir_.file("qusched.log")), saved_(processLogSink()) {
  processLogSink().path = path_;
  processLogSink().threshold = 0;
}

// Runs before the members are destroyed, so the log no longer points into dir_ when that folder
// goes.
ScopedLogCapture::~ScopedLogCapture() { processLogSink() = saved_; }

std::string ScopedLogCapture::text() const {
  return fileExists(path_) ? readFile(path_) : std::string();
}

std::vector<ParsedLogRecord> ScopedLogCapture::records() const { return parseLogRecords(text()); }

std::vector<std::string> ScopedLogCapture::messages() const {
  std::vector<std::string> result;
  for (auto& r : records()) result.push_back(r.message);
  return result;
}

bool ScopedLogCapture::contains(const std::string& message) const {
  auto all = messages();
  return std::find(all.begin(), all.end(), message) != all.end();
}

}  // namespace test_support
