// UTF-8 checks of settings text, values and file names.
#pragma once

#include <string>

namespace settings_impl {

// The library's own test of settings text: every lead byte 110xxxxx to
// 1111110x must be followed by exactly 1 to 5 bytes 10xxxxxx; a lone
// follow byte, a byte 0xFE or 0xFF, or a sequence cut short is invalid.
// Overlong forms and the range of the encoded characters are not checked:
// texts that pass are stored and written back byte for byte.
bool isValidUtf8(const std::string& text);

// Strict conversion for names handed to the system: shortest forms of
// characters up to U+10FFFF without surrogates. False when `text` has
// anything else; `out` is then unspecified.
bool utf8ToUtf16(const std::string& text, std::u16string& out);

}  // namespace settings_impl
