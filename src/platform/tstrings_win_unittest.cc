/*
 * Checks the conversions by round trip and by their answers to empty, broken and zero-containing
 * text.
 */
#include "platform/tstrings_win.h"

#include <gtest/gtest.h>

namespace {

TEST(TextConversionTest, RoundTripsNonAsciiText) {
  // The literal is split after \x9F because the following "e" would otherwise be read as another
  // hex digit.
  const std::string utf8 =
      "Gr\xC3\xBC\xC3\x9F"
      "e \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80";
  std::wstring wide = tstrings::toUtf16(utf8);
  EXPECT_EQ(L"Gr\u00FC\u00DFe \u65E5\u672C \U0001F600", wide);
  EXPECT_EQ(utf8, tstrings::toUtf8(wide));
}

TEST(TextConversionTest, EmptyAndInvalidInputGiveEmptyText) {
  EXPECT_EQ(L"", tstrings::toUtf16(""));
  EXPECT_EQ("", tstrings::toUtf8(L""));
  EXPECT_EQ(L"", tstrings::toUtf16("abc\xFF"));
  EXPECT_EQ(L"", tstrings::toUtf16("\xC3"));  // truncated sequence
}

TEST(TextConversionTest, AnsiOfAsciiIsUnchanged) {
  EXPECT_EQ("C:\\Program Files\\Quor", tstrings::toAnsi("C:\\Program Files\\Quor"));
  EXPECT_EQ("", tstrings::toAnsi(""));
  EXPECT_EQ("plain", tstrings::fromAnsi("plain"));
}

TEST(TextConversionTest, EmbeddedNulIsKept) {
  // The explicit length keeps the zero; without it the string would end after "a".
  std::string withNul("a\0b", 3);
  EXPECT_EQ(3u, tstrings::toUtf16(withNul).size());
  EXPECT_EQ(withNul, tstrings::toUtf8(tstrings::toUtf16(withNul)));
}

}  // namespace
