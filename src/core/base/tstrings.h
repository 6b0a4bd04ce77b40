// Text helpers. Program-internal text is narrow and holds UTF-8.
#pragma once

#include <cstdarg>
#include <string>

namespace tstrings {

// printf-style formatting into a text of any length. A null format throws
// VexError<std::invalid_argument> "Destination buffer can't be NULL".
std::string format(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;
std::string vformat(const char* format, va_list args);

std::string toLower(std::string text);
std::string trim(const std::string& text, const char* blanks = " \t");
// The text without one pair of double quotes around it, when it has them.
std::string unquote(const std::string& text);

}  // namespace tstrings
