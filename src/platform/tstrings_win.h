// Conversions at the boundary to wide and ANSI Windows calls.
#pragma once

#include <string>

namespace tstrings {

// UTF-16 to UTF-8. Throws VexError<std::runtime_error> on an unexpected
// reply of the system; an empty or unconvertible input gives an empty text.
std::string toUtf8(const std::wstring& text);
std::string toUtf8(const wchar_t* text, std::size_t length);
// UTF-8 to UTF-16; input that is not valid UTF-8 gives an empty text.
std::wstring toUtf16(const std::string& text);
// UTF-8 to the system ANSI code page.
std::string toAnsi(const std::string& text);
// The system ANSI code page to UTF-8.
std::string fromAnsi(const std::string& text);

}  // namespace tstrings
