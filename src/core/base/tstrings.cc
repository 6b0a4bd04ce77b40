/*
 * Formats printf-style text and trims, unquotes or lowercases strings. format() only packs its
 * arguments into a va_list and leaves the work to vformat(), which lets vsnprintf measure the
 * result and tries again when the buffer was too small.
 */
#include "core/base/tstrings.h"

#include <cstdio>
#include <vector>

#include "core/base/vex_error.h"

namespace tstrings {

std::string vformat(const char* fmt, va_list args) {
  if (fmt == nullptr) {
    VEX_THROW_AS(std::invalid_argument, "Destination buffer can't be NULL", "tstrings::format");
  }
  std::vector<char> buffer(256);
  for (;;) {
    va_list copy;
    // vsnprintf uses up the list it gets, so every round needs a fresh copy of args.
    va_copy(copy, args);
    int written = std::vsnprintf(buffer.data(), buffer.size(), fmt, copy);
    va_end(copy);
    if (written < 0) {
      VEX_THROW_AS(std::runtime_error, std::string("cannot format text '") + fmt + "'",
                   "tstrings::format");
    }
    // The count leaves out the NUL: 255 fits the first 256 bytes, 256 does not and leads to a
    // second round with 257.
    if (static_cast<std::size_t>(written) < buffer.size()) {
      return std::string(buffer.data(), static_cast<std::size_t>(written));
    }
    buffer.resize(static_cast<std::size_t>(written) + 1);
  }
}

std::string format(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  try {
    std::string result = vformat(fmt, args);
    va_end(args);
    return result;
  } catch (...) {
    va_end(args);
    throw;
  }
}

std::string toLower(std::string text) {
  for (char& c : text) {
    // Bytes above 0x7F never match, so UTF-8 sequences stay whole.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

std::string unquote(const std::string& text) {
  // The size test keeps a lone quote from serving as both ends of a pair.
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
    return text.substr(1, text.size() - 2);
  }
  return text;
}

std::string trim(const std::string& text, const char* blanks) {
  auto begin = text.find_first_not_of(blanks);
  if (begin == std::string::npos) return std::string();
  auto end = text.find_last_not_of(blanks);
  return text.substr(begin, end - begin + 1);
}

}  // namespace tstrings
