/*
 * Runs texts through parseLines with a callback that writes the calls it gets into a log, then
 * through PlainTextFileConfigParser, and last checks the two UTF-8 helpers. A log line holds
 * position, kind of call and content, so one string comparison also settles the order of the
 * calls. Positions in the log count from 0, while the error texts of the parser class count lines
 * and characters from 1. Callbacks and listeners live in the test and are handed over by reference
 * or pointer.
 */
#include "core/settings/parser.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/settings/config_builder.h"
#include "core/settings/settings_error.h"
#include "core/settings/utf8.h"

namespace settings_impl {
namespace {

// A cursor of another type makes the reference cast throw std::bad_cast, so the test fails instead
// of logging a wrong position. Both numbers start at 0: the "b" in "a=1\n b=2" is at "1.1".
std::string position(const IParserCursor& cursor) {
  const auto& c = dynamic_cast<const PlainTextFileConfigParser::Cursor&>(cursor);
  return std::to_string(c.line()) + "." + std::to_string(c.character());
}

// Writes every call as one line: "0.2 entry [key]=[value]", "1.0 error 302".
class RecordingCallback : public IConfigParserCallback {
 public:
  // When false, onComment refuses, and parseLines reports error 305 for that line.
  bool acceptComments = true;
  // The answer given for an entry; kInvalidValue comes back from parseLines as error 304.
  int entryResult = parse_result::kAccepted;
  std::string log;

  bool onComment(const IParserCursor& cursor, const std::string& comment) override {
    // Logged before the answer is given, so a refused comment still shows up, ahead of its error.
    log += position(cursor) + " comment [" + comment + "]\n";
    return acceptComments;
  }
  int onEntry(const IParserCursor& cursor, const std::string& key,
              const std::string* value) override {
    // A null value leaves out the "=[...]" part: a bare key gives "[k]", an empty value gives
    // "[k]=[]".
    log += position(cursor) + " entry [" + key + "]" + (value ? "=[" + *value + "]" : "") + "\n";
    return entryResult;
  }
  void onError(const IParserCursor& cursor, int code) override {
    log += position(cursor) + " error " + std::to_string(code) + "\n";
  }
};

std::string linesOf(const std::string& text, bool allowKeyWithoutValue = false,
                    bool stopOnError = true) {
  RecordingCallback callback;
  // parseLines takes the two flags in the opposite order to linesOf. Both are bool, so a mix-up
  // would compile.
  parseLines(text, callback, stopOnError, allowKeyWithoutValue);
  return callback.log;
}

// The first "=" or ":" splits the line and later ones belong to the value: "a = b = c" gives key
// "a" and value "b = c". Blanks around key and value are dropped, but a comment keeps its trailing
// ones. An error is placed at the first character that is no blank, so "  =x" fails at 0.2.
TEST(ParseLinesTest, LineKindsAndSeparators) {
  struct Case {
    const char* text;
    const char* expected;
  } cases[] = {
      {"", ""},
      {" \t \n\n#c\n", "2.0 comment [#c]\n"},
      {"  # a = b : c  ", "0.2 comment [# a = b : c  ]\n"},
      {"a = b = c", "0.0 entry [a]=[b = c]\n"},
      {"a: b", "0.0 entry [a]=[b]\n"},
      {"u=x:y", "0.0 entry [u]=[x:y]\n"},
      {"u:x=y", "0.0 entry [u]=[x=y]\n"},
      {"k=v # not a comment", "0.0 entry [k]=[v # not a comment]\n"},
      {"  key  =  value  ", "0.2 entry [key]=[value]\n"},
      {"\tkey\t=\tvalue\t", "0.1 entry [key]=[value]\n"},
      {"key =", "0.0 entry [key]=[]\n"},
      {"inner key=inner value", "0.0 entry [inner key]=[inner value]\n"},
      {"=x", "0.0 error 302\n"},
      {"  =x", "0.2 error 302\n"},
      {" \t: x", "0.2 error 302\n"},
      {"word", "0.0 error 301\n"},
      {"  word  ", "0.2 error 301\n"},
      // A byte-order mark is no blank: it belongs to the first key.
      {"\xEF\xBB\xBFk=v", "0.0 entry [\xEF\xBB\xBFk]=[v]\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected, linesOf(c.text)) << "text: " << c.text;
  }
}

// Blanks inside a key stay and those around it go: "  two words \t" becomes "two words", found at
// 1.2.
TEST(ParseLinesTest, KeysWithoutValueWhenAllowed) {
  EXPECT_EQ("0.0 entry [word]\n1.2 entry [two words]\n",
            linesOf("word\n  two words \t\n", /*allowKeyWithoutValue=*/true));
  // An empty key is refused all the same.
  EXPECT_EQ("0.0 error 302\n", linesOf("=", true));
}

TEST(ParseLinesTest, LineBreaks) {
  const std::string expected = "0.0 entry [a]=[1]\n2.1 entry [b]=[2]\n3.0 entry [c]=[3]\n";
  for (const char* lineBreak : {"\n", "\r", "\r\n"}) {
    const std::string br = lineBreak;
    EXPECT_EQ(expected, linesOf("a=1" + br + br + " b=2" + br + "c=3" + br))
        << "break of " << br.size() << " characters";
  }
  // "\n\r" is two breaks with an empty line between them.
  EXPECT_EQ("0.0 entry [a]=[1]\n2.0 entry [b]=[2]\n", linesOf("a=1\n\rb=2"));
  // Mixed breaks count each break once.
  EXPECT_EQ("0.0 entry [a]=[1]\n1.0 entry [b]=[2]\n2.0 entry [c]=[3]\n4.0 entry [d]=[4]\n",
            linesOf("a=1\r\nb=2\rc=3\n\nd=4"));
}

TEST(ParseLinesTest, StopOnError) {
  const std::string text = "a=1\nbad\nb=2\n=3\nc=4";
  EXPECT_EQ("0.0 entry [a]=[1]\n1.0 error 301\n", linesOf(text, false, true));
  EXPECT_EQ(
      "0.0 entry [a]=[1]\n1.0 error 301\n2.0 entry [b]=[2]\n3.0 error 302\n4.0 entry [c]=[4]\n",
      linesOf(text, false, false));
}

TEST(ParseLinesTest, CallbackRefusalsFailTheLine) {
  RecordingCallback callback;
  callback.acceptComments = false;
  callback.entryResult = parse_result::kInvalidValue;
  parseLines("#c\nk=v", callback, false, false);
  EXPECT_EQ("0.0 comment [#c]\n0.0 error 305\n1.0 entry [k]=[v]\n1.0 error 304\n", callback.log);

  // A key without value succeeds whatever onEntry answers.
  RecordingCallback lenient;
  // If this answer counted for a key without value, the parse below would stop at "key" and "next"
  // would be missing from the log.
  lenient.entryResult = parse_result::kInvalidKey;
  parseLines("key\nnext", lenient, true, true);
  EXPECT_EQ("0.0 entry [key]\n1.0 entry [next]\n", lenient.log);
}

// Logs first and throws afterwards, so the log proves the call even when the exception ends the
// parse.
class ThrowingCallback : public RecordingCallback {
 public:
  void onError(const IParserCursor& cursor, int code) override {
    RecordingCallback::onError(cursor, code);
    throw std::runtime_error("listener");
  }
};

// stopOnError decides what becomes of an exception from onError: when true it leaves parseLines,
// when false it is swallowed and the next line is parsed.
TEST(ParseLinesTest, ExceptionsOutOfTheCallback) {
  ThrowingCallback stopping;
  EXPECT_THROW(parseLines("a\nb=1", stopping, true, false), std::runtime_error);
  EXPECT_EQ("0.0 error 301\n", stopping.log);

  ThrowingCallback going;
  EXPECT_NO_THROW(parseLines("a\nb=1\nc", going, false, false));
  EXPECT_EQ("0.0 error 301\n1.0 entry [b]=[1]\n2.0 error 301\n", going.log);
}

class ErrorTexts : public IParserErrorListener {
 public:
  std::vector<std::string> texts;
  // The cursor is not needed, since the text already names line and character.
  void onError(const IParserCursor&, const std::string& text) override { texts.push_back(text); }
};

TEST(PlainTextFileConfigParserTest, ErrorTextsAndPositions) {
  ErrorTexts listener;
  PlainTextFileConfigParser parser("a=1\nb=2\n\n=4\n  =5\nword\n");
  parser.setErrorListener(&listener);
  // Needed to get past "=4": stopping is the default, and a stopped parse returns null instead of
  // a Config.
  parser.setStopOnError(false);
  std::unique_ptr<Config> config = parser.parse();
  ASSERT_NE(nullptr, config);
  EXPECT_EQ((std::vector<std::string>{"a", "b"}), config->keys());
  EXPECT_EQ((std::vector<std::string>{"\"Empty key\" at line 4; char 1",
                                      "\"Empty key\" at line 5; char 3",
                                      "\"Key without value\" at line 6; char 1"}),
            listener.texts);
}

TEST(PlainTextFileConfigParserTest, StopOnErrorReturnsNothing) {
  ErrorTexts listener;
  PlainTextFileConfigParser parser("a=1\nword\nb=2");
  parser.setErrorListener(&listener);
  // One bad line loses the good "a=1" before it as well: the result is null, not a partly filled
  // Config.
  EXPECT_EQ(nullptr, parser.parse());
  EXPECT_EQ(1u, listener.texts.size());

  // Without a listener the errors are still counted.
  PlainTextFileConfigParser quiet("a=1\nword\nb=2");
  EXPECT_EQ(nullptr, quiet.parse());
}

// Null stands for a failed parse, so a text without entries has to give a Config that is there but
// empty.
TEST(PlainTextFileConfigParserTest, EmptyAndCommentOnlyTextsGiveAnEmptyConfig) {
  for (const char* text : {"", "\n\n", "# one\n  # two\n\t\n"}) {
    PlainTextFileConfigParser parser(text);
    std::unique_ptr<Config> config = parser.parse();
    ASSERT_NE(nullptr, config) << text;
    EXPECT_TRUE(config->empty()) << text;
  }
}

TEST(PlainTextFileConfigParserTest, KeysWithoutValueAndLaterEntriesWin) {
  PlainTextFileConfigParser parser("/s\nk=1\nk=2\n");
  parser.setAllowKeyWithoutValue(true);
  std::unique_ptr<Config> config = parser.parse();
  ASSERT_NE(nullptr, config);
  EXPECT_FALSE(config->hasValue("/s"));
  EXPECT_EQ("2", config->getString("k"));
  // Nothing has given "k" a type, so it stays untyped although "2" reads as a number.
  EXPECT_EQ(kUntypedValue, config->getType("k"));
}

TEST(PlainTextFileConfigParserTest, StringBufferRefusesInvalidUtf8) {
  PlainTextFileConfigParser parser(std::string("k=\xC3"));
  // The constructor stands outside the try, so the refusal has to come from parse(). Catching by
  // hand allows the code to be compared, not just the type.
  try {
    parser.parse();
    FAIL() << "no exception";
  } catch (const settings::Exception& e) {
    EXPECT_EQ(314, e.code());
  }
}

TEST(IsValidUtf8Test, Table) {
  struct Case {
    // A std::string with an explicit length, 10 for "nul\0inside", because a plain literal would
    // end at its NUL.
    std::string text;
    bool valid;
  } cases[] = {
      {"", true},
      {"plain ascii", true},
      {std::string("nul\0inside", 10), true},
      {"\xE2\x82\xAC", true},              // euro sign
      {"a\xC3\xA9z", true},                // e acute
      {"\xF0\x9F\x98\x80", true},          // four bytes
      {"\xF8\x88\x80\x80\x80", true},      // five bytes: accepted as they are
      {"\xFC\x84\x80\x80\x80\x80", true},  // six bytes
      {"\xC0\xAF", true},                  // overlong: accepted as it is
      {"\xC3", false},                     // lone lead byte at the end
      {"abc\xC3", false},
      {"\xE2\x82", false},   // cut short
      {"\x80", false},       // lone follow byte
      {"\xE2\x82z", false},  // follow byte missing
      {"\xFE", false},
      {"\xFF", false},
  };
  // The accepted rows show that only the pattern of lead and follow bytes counts: overlong and
  // five-byte forms pass, while a sequence cut short or a stray follow byte does not.
  for (const Case& c : cases) {
    EXPECT_EQ(c.valid, isValidUtf8(c.text)) << testing::PrintToString(c.text);
  }
}

// Stricter than isValidUtf8: the overlong and the five-byte sequences accepted in the table above
// are refused here.
TEST(Utf8ToUtf16Test, StrictForNames) {
  std::u16string out;
  EXPECT_TRUE(utf8ToUtf16("a\xE2\x82\xAC\xF0\x9F\x98\x80", out));
  // Eight bytes become four units, since the four-byte character needs the pair 0xD83D, 0xDE00.
  EXPECT_EQ((std::u16string{u'a', 0x20AC, 0xD83D, 0xDE00}), out);
  for (const char* text :
       {"\xC0\xAF", "\xED\xA0\x80", "\xF8\x88\x80\x80\x80", "\xF4\x90\x80\x80"}) {
    EXPECT_FALSE(utf8ToUtf16(text, out)) << testing::PrintToString(std::string(text));
  }
}

}  // namespace
}  // namespace settings_impl
