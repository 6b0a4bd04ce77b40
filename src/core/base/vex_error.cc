/*
 * Composes error texts: decorateMessage() puts file name, line and function in front of a message,
 * and joinMessages() links a context to its detail after stripping the blanks around the joint.
 */
#include "core/base/vex_error.h"

#include <cstring>

namespace {

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string trimRight(const std::string& s) {
  auto end = s.size();
  while (end > 0 && isBlank(s[end - 1])) --end;
  return s.substr(0, end);
}

std::string trim(const std::string& s) {
  std::string::size_type begin = 0;
  while (begin < s.size() && isBlank(s[begin])) ++begin;
  return trimRight(s.substr(begin));
}

}  // namespace

std::string fileNameOf(const std::string& path) {
  auto pos = path.find_last_of("\\/");
  return pos == std::string::npos ? path : path.substr(pos + 1);
}

std::string joinMessages(const std::string& first, const std::string& second) {
  std::string result = trimRight(first);
  // Remembers how many characters were added, so that an empty second text can take back just
  // those: "first only" grows to "first only. " and loses 2 again. With an empty first text it
  // stays 0.
  std::string::size_type separator = 0;
  if (!result.empty()) {
    // strchr also finds the terminating NUL of its list, so a text ending in '\0' has to be ruled
    // out first.
    if (result.back() != '\0' && std::strchr(";.,:!?", result.back()) != nullptr) {
      result += " ";
      separator = 1;
    } else {
      result += ". ";
      separator = 2;
    }
  }
  std::string tail = trim(second);
  if (tail.empty()) {
    result.erase(result.size() - separator);
  } else {
    result += tail;
  }
  return result;
}

std::string decorateMessage(const SourceLocation& where, const char* message) {
  // A null message counts as empty, since it cannot be appended to a string.
  return fileNameOf(where.file) + "(" + std::to_string(where.line) + ") at " + where.function +
         "(): " + (message ? message : "");
}
