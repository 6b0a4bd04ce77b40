/*
 * Covers the exception template and the text functions under it. The first tests build errors by
 * hand with a fixed location, the next ones go through the throwing macros and check what these
 * record, and the tables at the end run fileNameOf() and joinMessages() over ordinary and empty
 * input.
 */
#include "core/base/vex_error.h"

#include <gtest/gtest.h>

namespace {

TEST(VexErrorTest, DecoratesMessageWithThrowSite) {
  VexError<std::runtime_error> error(
      std::runtime_error("unsupported locale langId: 1234"),
      SourceLocation{"C:\\src\\Locales.cpp", "Locale::fromLangId", 255});
  EXPECT_STREQ("Locales.cpp(255) at Locale::fromLangId(): unsupported locale langId: 1234",
               error.what());
  // The base keeps its own text.
  EXPECT_STREQ("unsupported locale langId: 1234", error.std::runtime_error::what());
}

TEST(VexErrorTest, ShowsOnlyLastElementOfForwardSlashPath) {
  // Uses the constructor that takes a message, which builds the base exception itself and then
  // decorates its text.
  VexError<std::invalid_argument> error("bad", SourceLocation{"a/b/c/file.cc", "f", 7});
  EXPECT_STREQ("file.cc(7) at f(): bad", error.what());
}

TEST(VexErrorTest, ThrowMacroRecordsFunctionAndLine) {
  int line = 0;
  try {
    // The throw must stay on the very next line, or the expected number is wrong.
    line = __LINE__ + 1;
    VEX_THROW(std::logic_error, "broken");
  } catch (const std::logic_error& e) {
    // The middle part is the class that the TEST macro generates from suite and test name, so
    // renaming this test changes the expected text.
    EXPECT_EQ("vex_error_unittest.cc(" + std::to_string(line) +
                  ") at "
                  "`anonymous-namespace'::VexErrorTest_ThrowMacroRecordsFunctionAndLine_Test::"
                  "TestBody(): broken",
              e.what());
  }
}

TEST(VexErrorTest, AssertionTextIsTheExpression) {
  int value = 3;
  try {
    VEX_ASSERT(value == 4);
    FAIL() << "no exception";
  } catch (const std::logic_error& e) {
    // The macro turns its argument into text, so the message shows "value == 4" and not the value
    // 3.
    EXPECT_NE(std::string(e.what()).find("(): value == 4"), std::string::npos) << e.what();
  }
}

TEST(VexErrorTest, CopiesKeepTheDecoratedText) {
  VexError<std::runtime_error> error("x", SourceLocation{"f.cc", "g", 1});
  VexError<std::runtime_error> copy = error;
  EXPECT_STREQ(error.what(), copy.what());
}

TEST(FileNameOfTest, Table) {
  struct Case {
    const char* path;
    const char* expected;
  } cases[] = {
      {"C:\\a\\b.txt", "b.txt"},
      {"a/b/c.cc", "c.cc"},
      {"mixed\\dir/name", "name"},
      {"plain", "plain"},
      {"", ""},
      {"trailing\\", ""},
  };
  // A path that ends in a separator has nothing after it and gives an empty name.
  for (const auto& c : cases) EXPECT_EQ(c.expected, fileNameOf(c.path)) << c.path;
}

TEST(JoinMessagesTest, Table) {
  struct Case {
    const char* first;
    const char* second;
    const char* expected;
  } cases[] = {
      {"cannot find resource", "System error [2]", "cannot find resource. System error [2]"},
      {"cannot find resource:", "System error [2]", "cannot find resource: System error [2]"},
      {"done!", "next", "done! next"},
      {"a;", "b", "a; b"},
      {"a?", "b", "a? b"},
      {"", "second alone", "second alone"},
      {"   ", "  second  ", "second"},
      {"first only", "", "first only"},
      {"first only.", "  \t ", "first only."},
      {"trailing blanks   ", "x", "trailing blanks. x"},
      {"", "", ""},
  };
  // The rows cover both separators, ". " after plain text and a single blank after punctuation,
  // and their removal when the second text is empty or all blanks.
  for (const auto& c : cases) {
    EXPECT_EQ(c.expected, joinMessages(c.first, c.second)) << c.first << " | " << c.second;
  }
}

}  // namespace
