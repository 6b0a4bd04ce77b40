/*
 * Table-driven tests that fix how version texts are read, compared, cut, written back and turned
 * into product names. A table row pairs a text with either its numbers or the exact refusal
 * message, and parseError reduces both outcomes to one string, so a single loop can check accepted
 * and refused rows alike. QuorVersion has five slots, VersionDetails::Dotted four. Further tests
 * call the parsers directly, to check what they leave unread and how they treat the size of the
 * destination.
 */
#include "core/version/version_details.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

using Slots = std::array<int, 5>;

// The undecorated text of a parse error, or "" when the text parses.
template <class Version>
std::string parseError(const std::string& text) {
  try {
    Version version(text);
    return "";
  } catch (const VexError<std::runtime_error>& e) {
    // The qualified call bypasses virtual dispatch and gives the bare message; e.what() also names
    // the place of the throw, which would never equal the texts in the tables. Other exception
    // types are not caught and fail the test.
    return e.std::runtime_error::what();
  }
}

// `left` counts from where reading stopped to the end of the text. A dot already passed is not
// counted, so "1.9.x" leaves 1, but a number refused for being 0 is counted with its separator:
// "1.0.2" leaves ".0.2", 4 characters.
std::string incomplete(const std::string& text, std::size_t left) {
  return "Failed to parse [" + text + "] version string completely. " +
         "Number of unrecognised characters is " + std::to_string(left);
}

// Expected when nothing is left over but numbers are missing, as after the last dot of "1.9.". If
// characters are left as well, the message of incomplete() wins, as for "1.9.x".
std::string tooShort(const std::string& text) {
  return "Failed to parse [" + text + "] version string. The string is too short";
}

// An empty `error` marks a row as accepted. The slots of a refused row are never compared, so they
// stay {}.
struct ProductCase {
  std::string text;
  Slots slots;        // when accepted
  std::string error;  // when refused
};

TEST(QuorVersionTest, AcceptsAndRefusesProductVersions) {
  // A number is refused together with whatever is stuck to it: "1.9-b07" leaves "9-b07", 5
  // characters, and "1.9.2 " leaves "2 ". Missing numbers after the third become 0, and tags such
  // as "-ea" are accepted without taking a slot. "09" is read as 9, in base ten.
  const std::vector<ProductCase> cases = {
      {"1.9.2", {1, 9, 2, 0, 0}, ""},
      {"1.9.2_31", {1, 9, 2, 31, 0}, ""},
      {"1.9.2_31-b07", {1, 9, 2, 31, 7}, ""},
      {"1.9.2-b07", {1, 9, 2, 0, 7}, ""},
      {"1.9.2-ea", {1, 9, 2, 0, 0}, ""},
      {"1.9.2_31-ea-b07", {1, 9, 2, 31, 7}, ""},
      {"1.9.2_31-ea-fastdebug-b07", {1, 9, 2, 31, 7}, ""},
      {"1.9.2-beta", {1, 9, 2, 0, 0}, ""},
      {"9.3.0_17-b21", {9, 3, 0, 17, 21}, ""},
      {"1.9.2_05", {1, 9, 2, 5, 0}, ""},
      {"01.09.002", {1, 9, 2, 0, 0}, ""},
      {"2147483647.9.2", {2147483647, 9, 2, 0, 0}, ""},
      // Numbers that are not above 0 where they must be.
      {"1.0.2", {}, incomplete("1.0.2", 4)},
      {"0.9.2", {}, incomplete("0.9.2", 5)},
      {"1.9.2_31-b00", {}, incomplete("1.9.2_31-b00", 4)},
      {"1.9.2-b0", {}, incomplete("1.9.2-b0", 3)},
      // Too much, or something else, after the numbers.
      {"1.9.2.5", {}, incomplete("1.9.2.5", 2)},
      {"1.9.2_31-b07-x", {}, incomplete("1.9.2_31-b07-x", 2)},
      {"1.9-b07", {}, incomplete("1.9-b07", 5)},
      {"1.9.2_", {}, incomplete("1.9.2_", 1)},
      {"1.9.2_31-", {}, incomplete("1.9.2_31-", 1)},
      {"1.9.2--b07", {}, incomplete("1.9.2--b07", 5)},
      {"1.9.2_x", {}, incomplete("1.9.2_x", 2)},
      {"1.9.x", {}, incomplete("1.9.x", 1)},
      {"1.9.-b07", {}, incomplete("1.9.-b07", 4)},
      {" 1.9.2", {}, incomplete(" 1.9.2", 6)},
      {"1.9.2 ", {}, incomplete("1.9.2 ", 2)},
      {"+1.9.2", {}, incomplete("+1.9.2", 6)},
      {"1.-9.2", {}, incomplete("1.-9.2", 4)},
      {"2147483648.9.2", {}, incomplete("2147483648.9.2", 14)},
      // Fewer than three numbers.
      {"", {}, tooShort("")},
      {"1.9", {}, tooShort("1.9")},
      {"1.9.", {}, tooShort("1.9.")},
  };
  for (const ProductCase& c : cases) {
    SCOPED_TRACE("[" + c.text + "]");
    EXPECT_EQ(c.error, parseError<QuorVersion>(c.text));
    // A refused text would throw again from the constructor below, this time outside parseError.
    if (c.error.empty()) {
      QuorVersion version(c.text);
      EXPECT_EQ(c.slots, version.components());
      EXPECT_EQ(c.text, version.text());
    }
  }
}

struct DottedCase {
  std::string text;
  std::array<int, 4> slots;
  std::string error;
};

TEST(DottedVersionTest, AcceptsAndRefusesFourPartVersions) {
  // Unlike a product version, this form needs all four numbers and takes 0 in the later places.
  // "1..2.3" stops after the first dot and leaves ".2.3", 4 characters.
  const std::vector<DottedCase> cases = {
      {"2.8.0.0", {2, 8, 0, 0}, ""},
      {"10.0.007.1", {10, 0, 7, 1}, ""},
      {"1.2.3.4.", {}, incomplete("1.2.3.4.", 1)},
      {"1.2.3.4.5", {}, incomplete("1.2.3.4.5", 2)},
      {"1.2.3.x", {}, incomplete("1.2.3.x", 1)},
      {"1.2.3.4a", {}, incomplete("1.2.3.4a", 2)},
      {"1..2.3", {}, incomplete("1..2.3", 4)},
      {"1.2.3.", {}, tooShort("1.2.3.")},
      {"1.2.3", {}, tooShort("1.2.3")},
      {"", {}, tooShort("")},
  };
  for (const DottedCase& c : cases) {
    SCOPED_TRACE("[" + c.text + "]");
    EXPECT_EQ(c.error, parseError<VersionDetails::Dotted>(c.text));
    if (c.error.empty()) {
      EXPECT_EQ(c.slots, VersionDetails::Dotted(c.text).components());
    }
  }
}

TEST(DottedVersionTest, ParserReportsWhatItLeftAndFilled) {
  struct Case {
    std::string text;
    std::size_t count;
    std::size_t left;
    std::vector<int> filled;
  };
  const std::vector<Case> cases = {
      {"2.8.0.0", 4, 0, {2, 8, 0, 0}},
      {"1.2.3.4", 3, 2, {1, 2, 3}},
      {"1.2.x", 4, 1, {1, 2}},
      {"1.2.", 4, 0, {1, 2}},
      {"", 4, 0, {}},
      {"1..2", 4, 2, {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("[" + c.text + "]");
    int slots[4] = {0, 0, 0, 0};
    std::size_t count = c.count;
    EXPECT_EQ(c.left, VersionDetails::Parser(c.text, count, slots));
    // Must follow the call above, which has replaced `count` by the number filled.
    EXPECT_EQ(c.filled, std::vector<int>(slots, slots + count));
  }
}

TEST(VersionParserTest, RefusesTooSmallDestinations) {
  int slots[5] = {};
  std::size_t none = 0;
  EXPECT_THROW(VersionDetails::Parser("1.2", none, slots), VexError<std::length_error>);
  // Four is refused although "1.9.2" has only three numbers: what counts is the room offered, not
  // the room this text needs.
  std::size_t four = 4;
  try {
    QuorVersionDetails::Parser("1.9.2", four, slots);
    FAIL() << "no exception";
  } catch (const VexError<std::length_error>& e) {
    EXPECT_STREQ("Insufficient size of destination buffer", e.std::length_error::what());
  }
}

TEST(VersionParserTest, ComponentIsDigitsThatFitThirtyTwoBits) {
  EXPECT_EQ(12, VersionDetails::parseComponent("12"));
  EXPECT_EQ(7, VersionDetails::parseComponent("007"));
  // The largest 32-bit int; the table below has the next number, 2147483648, which must be refused
  // and not wrap to a negative value.
  EXPECT_EQ(2147483647, VersionDetails::parseComponent("2147483647"));
  for (const char* bad :
       {"", "12a", "+5", "-1", " 5", "5 ", "2147483648", "99999999999999999999"}) {
    SCOPED_TRACE(bad);
    try {
      VersionDetails::parseComponent(bad);
      FAIL() << "no exception";
    } catch (const VexError<std::runtime_error>& e) {
      EXPECT_EQ("Failed to recognize version component in [" + std::string(bad) + "]",
                e.std::runtime_error::what());
      // The virtual what() does carry the place of the throw, the part that parseError leaves out.
      EXPECT_NE(std::string::npos, std::string(e.what()).find("VersionDetails::parseComponent"));
    }
  }
}

TEST(QuorVersionTest, ComparesSlotBySlot) {
  struct Case {
    const char* lower;
    const char* higher;
  };
  // Slots compare as numbers, the first difference deciding: update 9 is below 10, and 1.9.3 beats
  // 1.9.2_99-b99 at the third slot. A missing "-b" part counts as 0, so it is below "-b01".
  const Case ordered[] = {
      {"1.9.2_31-b07", "1.9.2_31-b08"}, {"1.9.2_31", "1.9.2_31-b01"}, {"1.9.2_9", "1.9.2_10"},
      {"1.9.2_99-b99", "1.9.3"},        {"1.9.9", "1.10.0"},          {"2.1.0", "10.1.0"},
  };
  for (const Case& c : ordered) {
    SCOPED_TRACE(std::string(c.lower) + " < " + c.higher);
    QuorVersion a(c.lower), b(c.higher);
    EXPECT_TRUE(a < b);
    EXPECT_FALSE(b < a);
    EXPECT_NE(a, b);
    EXPECT_TRUE(b > a && a <= b && b >= a);
  }
  // Different texts, same slots: neither the "-ea" tag nor the zero in "_05" takes part in the
  // comparison.
  const Case equal[] = {{"1.9.2_31", "1.9.2_31-ea"}, {"1.9.2_5", "1.9.2_05"}, {"1.9.2", "1.9.2_0"}};
  for (const Case& c : equal) {
    SCOPED_TRACE(std::string(c.lower) + " == " + c.higher);
    QuorVersion a(c.lower), b(c.higher);
    EXPECT_EQ(a, b);
    EXPECT_FALSE(a < b || b < a);
  }
  EXPECT_TRUE(VersionDetails::Dotted("2.8.0.0") < VersionDetails::Dotted("2.10.0.0"));
  EXPECT_EQ(VersionDetails::Dotted("2.8.0.0"), VersionDetails::Dotted("2.8.00.0"));
}

TEST(QuorVersionTest, TruncationAndText) {
  struct Case {
    const char* text;
    std::size_t k;
    Slots slots;
    const char* written;
  };
  // Truncation keeps the first k slots and sets the others to -1, while text() still returns what
  // was parsed. toString() works from the slots: it stops at the cut, leaves out an update of 0,
  // and pads update and build to at least two digits, so "1.9.2_3-b7" becomes "1.9.2_03-b07".
  const Case cases[] = {
      {"1.9.2_31-b07", 5, {1, 9, 2, 31, 7}, "1.9.2_31-b07"},
      {"1.9.2_3-b7", 5, {1, 9, 2, 3, 7}, "1.9.2_03-b07"},
      {"1.9.2_31-b07", 4, {1, 9, 2, 31, -1}, "1.9.2_31"},
      {"1.9.2_31-b07", 3, {1, 9, 2, -1, -1}, "1.9.2"},
      {"1.9.2_31-b07", 2, {1, 9, -1, -1, -1}, "1.9"},
      {"1.9.2-b07", 5, {1, 9, 2, 0, 7}, "1.9.2-b07"},
      {"1.9.0_100-b123", 5, {1, 9, 0, 100, 123}, "1.9.0_100-b123"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " to " + std::to_string(c.k));
    QuorVersion version(c.text);
    QuorVersion cut = version.truncatedTo(c.k);
    EXPECT_EQ(c.slots, cut.components());
    EXPECT_EQ(c.text, cut.text());
    EXPECT_EQ(c.written, toString(cut));
  }
  // The family copy is below every full version of its family.
  QuorVersion family = QuorVersion("1.9.2_31-b07").truncatedTo(2);
  EXPECT_TRUE(family < QuorVersion("1.9.0"));
  EXPECT_TRUE(QuorVersion("1.8.9_99-b99") < family);
  // Both cuts hold {1, 9, -1, -1, -1}, so they are equal although their texts differ.
  EXPECT_EQ(QuorVersion("1.9.5").truncatedTo(2), family);
}

TEST(QuorVersionTest, ProductDisplayNames) {
  struct Case {
    const char* version;
    int bitness;
    const char* name;
  };
  // The rows sit on both sides of each change of wording: "Runtime" goes between 1.6.0_01 and
  // 1.6.0_02, "(TM)" between 1.7.0_05 and 1.7.0_06. The classic form keeps the padded "_05" where
  // later ones write "Update 5", and 9.3.0 gets the classic form too. Only a bitness of 64 adds a
  // suffix.
  const Case cases[] = {
      {"1.4.2_05-b04", 32, "Quor Classic Runtime v1.4.2_05"},
      {"1.4.2_05-b04", 64, "Quor Classic Runtime v1.4.2_05 (64-bit)"},
      {"1.3.1", 32, "Quor Classic Runtime v1.3.1"},
      {"1.5.0_22-b03", 32, "Qorm Runtime 5.0 Update 22"},
      {"1.5.0", 64, "Qorm Runtime 5.0 (64-bit)"},
      {"1.6.0", 32, "Quor(TM) Runtime 6"},
      {"1.6.0_01", 32, "Quor(TM) Runtime 6 Update 1"},
      {"1.6.0_02", 32, "Quor(TM) 6 Update 2"},
      {"1.6.1", 32, "Quor(TM) 6"},
      {"1.7.0_05", 32, "Quor(TM) 7 Update 5"},
      {"1.7.0_06", 32, "Quor 7 Update 6"},
      {"1.7.1", 32, "Quor 7"},
      {"1.8.0_251-b08", 64, "Quor 8 Update 251 (64-bit)"},
      {"1.9.2_31-b07", 64, "Quor 9 Update 31 (64-bit)"},
      {"9.3.0_17-b21", 32, "Quor Classic Runtime v9.3.0_17"},
      {"1.12.0", 32, "Quor 12"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    EXPECT_EQ(c.name, productDisplayName(QuorVersion(c.version), c.bitness));
  }
}

TEST(QuorVersionTest, FailedInitLeavesTheValueAlone) {
  // "1.9" yields two valid numbers before it is refused, so an init that wrote into the slots
  // while still parsing would fail here.
  QuorVersion version("1.9.2_31-b07");
  EXPECT_THROW(version.init("1.9"), std::runtime_error);
  EXPECT_EQ((Slots{1, 9, 2, 31, 7}), version.components());
  EXPECT_EQ("1.9.2_31-b07", version.text());
}

}  // namespace
