/*
 * Converts text between UTF-8, UTF-16 and the ANSI code page by calling the system twice: once
 * without a buffer to learn the size, once to fill a string of that size. Lengths are passed
 * explicitly, so no terminating zero is needed or counted and embedded zeros survive. The ANSI
 * conversions go through UTF-16 and answer their own failed calls with an empty text, whereas the
 * UTF-8 and UTF-16 pair throws when the second call disagrees with the first.
 */
#include "platform/tstrings_win.h"

#include <windows.h>

#include "core/base/vex_error.h"

namespace tstrings {

std::string toUtf8(const wchar_t* text, std::size_t length) {
  // The system call rejects a length of 0, so empty input is answered without it.
  if (length == 0) return std::string();
  const int inLength = static_cast<int>(length);
  int size = WideCharToMultiByte(CP_UTF8, 0, text, inLength, nullptr, 0, nullptr, nullptr);
  if (size == 0) return std::string();
  if (size < 0) {
    VEX_THROW_AS(std::runtime_error, "Unexpected reply from WideCharToMultiByte()",
                 "tstrings::toUtf8");
  }
  std::string result(static_cast<std::size_t>(size), '\0');
  int converted =
      WideCharToMultiByte(CP_UTF8, 0, text, inLength, &result[0], size, nullptr, nullptr);
  if (converted != size) {
    VEX_THROW_AS(std::runtime_error, "Unexpected reply from WideCharToMultiByte()",
                 "tstrings::toUtf8");
  }
  return result;
}

std::string toUtf8(const std::wstring& text) { return toUtf8(text.data(), text.size()); }

std::wstring toUtf16(const std::string& text) {
  if (text.empty()) return std::wstring();
  const int inLength = static_cast<int>(text.size());
  // MB_ERR_INVALID_CHARS makes one bad byte fail the whole call with 0, so "abc\xFF" gives an
  // empty text instead of a partly replaced one.
  int size = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), inLength, nullptr, 0);
  if (size == 0) return std::wstring();
  if (size < 0) {
    VEX_THROW_AS(std::runtime_error, "Unexpected reply from MultiByteToWideChar()",
                 "tstrings::toUtf16");
  }
  std::wstring result(static_cast<std::size_t>(size), L'\0');
  int converted =
      MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), inLength, &result[0], size);
  if (converted != size) {
    VEX_THROW_AS(std::runtime_error, "Unexpected reply from MultiByteToWideChar()",
                 "tstrings::toUtf16");
  }
  return result;
}

std::string toAnsi(const std::string& text) {
  // Invalid UTF-8 comes back empty here and so ends as an empty result.
  std::wstring wide = toUtf16(text);
  if (wide.empty()) return std::string();
  const int inLength = static_cast<int>(wide.size());
  int size = WideCharToMultiByte(CP_ACP, 0, wide.data(), inLength, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return std::string();
  std::string result(static_cast<std::size_t>(size), '\0');
  int converted =
      WideCharToMultiByte(CP_ACP, 0, wide.data(), inLength, &result[0], size, nullptr, nullptr);
  if (converted <= 0) return std::string();
  result.resize(static_cast<std::size_t>(converted));
  return result;
}

std::string fromAnsi(const std::string& text) {
  if (text.empty()) return std::string();
  const int inLength = static_cast<int>(text.size());
  int size = MultiByteToWideChar(CP_ACP, 0, text.data(), inLength, nullptr, 0);
  if (size <= 0) return std::string();
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  // From here on `size` is the count really written, no longer the measured one.
  size = MultiByteToWideChar(CP_ACP, 0, text.data(), inLength, &wide[0], size);
  if (size <= 0) return std::string();
  wide.resize(static_cast<std::size_t>(size));
  return toUtf8(wide);
}

}  // namespace tstrings
