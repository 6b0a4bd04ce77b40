/*
 * Exercises the text helpers at their edges: results around the size where vformat() has to grow
 * its buffer, a null format, blanks outside the default set, incomplete quotes and bytes that are
 * not ASCII.
 */
#include "core/base/tstrings.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

TEST(FormatTest, FormatsLongerThanFirstBuffer) {
  std::string long300(300, 'x');
  EXPECT_EQ(long300, tstrings::format("%s", long300.c_str()));
  std::string long1000(1000, 'y');
  EXPECT_EQ("<" + long1000 + ">", tstrings::format("<%s>", long1000.c_str()));
}

TEST(FormatTest, ExactlyBufferSizedResults) {
  // 255 is the longest text that fits the first 256-byte buffer with its NUL. From 256 on a second
  // round is needed, with a buffer of exactly n + 1 bytes.
  for (std::size_t n : {254u, 255u, 256u, 257u, 511u, 512u}) {
    std::string text(n, 'a');
    EXPECT_EQ(text, tstrings::format("%s", text.c_str())) << n;
  }
}

TEST(FormatTest, NullFormatThrows) {
  const char* nullFormat = nullptr;
  try {
    // An empty list will do, since vformat() throws before it touches the arguments.
    va_list none{};
    tstrings::vformat(nullFormat, none);
    FAIL() << "no exception";
  } catch (const std::invalid_argument& e) {
    // The throw sits in vformat(), but the function name is fixed to the public one, and that is
    // what the text must show.
    EXPECT_NE(std::string(e.what()).find("at tstrings::format(): Destination buffer can't be NULL"),
              std::string::npos)
        << e.what();
  }
}

TEST(FormatTest, PrintfConversions) {
  EXPECT_EQ(
      "initial ClearMSIStatus() failed.  Return Code: 2, ErrorCode: -5",
      tstrings::format("initial ClearMSIStatus() failed.  Return Code: %d, ErrorCode: %d", 2, -5));
  EXPECT_EQ("0x0000ABCD", tstrings::format("0x%08X", 0xABCDu));
  EXPECT_EQ("18446744073709551615", tstrings::format("%llu", 18446744073709551615ull));
  EXPECT_EQ("", tstrings::format("%s", ""));
}

TEST(TrimTest, Table) {
  EXPECT_EQ("a b", tstrings::trim("  a b\t "));
  EXPECT_EQ("", tstrings::trim(" \t "));
  EXPECT_EQ("x", tstrings::trim("x"));
  // A newline is not among the default blanks, so trimming stops there; the next case passes a set
  // that includes it.
  EXPECT_EQ("\nx", tstrings::trim(" \nx "));
  EXPECT_EQ("x", tstrings::trim("\n x\r\n", " \t\r\n"));
}

TEST(UnquoteTest, OnePairAroundTheWholeText) {
  EXPECT_EQ("C:\\a b", tstrings::unquote("\"C:\\a b\""));
  // Just one pair is removed, so the inner quotes survive.
  EXPECT_EQ("\"x\"", tstrings::unquote("\"\"x\"\""));
  EXPECT_EQ("", tstrings::unquote("\"\""));
  EXPECT_EQ("\"", tstrings::unquote("\""));
  EXPECT_EQ("\"a", tstrings::unquote("\"a"));
  EXPECT_EQ("a\" \"b", tstrings::unquote("a\" \"b"));
}

TEST(ToLowerTest, OnlyAsciiLettersChange) {
  EXPECT_EQ("install_silent=enable", tstrings::toLower("INSTALL_SILENT=Enable"));
  // These two bytes are a capital umlaut in UTF-8, which must not change.
  EXPECT_EQ("\xC3\x84", tstrings::toLower("\xC3\x84"));
}

}  // namespace
