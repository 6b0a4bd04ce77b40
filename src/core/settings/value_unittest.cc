/*
 * Checks the three text conversions against tables of accepted and refused inputs, then the Value
 * class built on them. Each conversion runs inside codeOf, which gives 0 when it succeeds and the
 * settings error code when it throws, so both outcomes are compared as plain numbers.
 */
#include "core/settings/value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/settings/settings_error.h"
#include "core/settings/settings_test_util.h"

namespace settings_impl {
namespace {

TEST(TextToIntTest, Table) {
  // The lowest value is written as -2147483647 - 1 because 2147483648 does not fit an int literal.
  struct Case {
    const char* text;
    int value;
  } ok[] = {
      {"0", 0},
      {"42", 42},
      {"-42", -42},
      {"+7", 7},
      {"0x1F", 31},
      {"0X1f", 31},
      {"-0x10", -16},
      {"010", 8},
      {"-010", -8},
      {"08", 0},  // octal stops at the 8
      {"12abc", 12},
      {" \t\n\v12", 12},
      {"0x", 0},
      {"0xg", 0},
      {"+0x10", 0},  // a sign before the prefix reads in base 10
      {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1},
      {"0x7fffffff", 2147483647},
      {"-0x80000000", -2147483647 - 1},
      {"017777777777", 2147483647},
  };
  for (const Case& c : ok) {
    // No row expects -1, so a result that was never assigned would show.
    int value = -1;
    EXPECT_EQ(0, codeOf([&] { value = textToInt(c.text); })) << c.text;
    EXPECT_EQ(c.value, value) << c.text;
  }
  // First come texts without a digit where one is needed, including a blank after the sign and a
  // carriage return in front; then numbers beyond the limit, with 2147483648 written in all three
  // bases.
  for (const char* text :
       {"", " ", "abc", "-", "+", "- 5", "x10", "\r5", "2147483648", "-2147483649", "0x80000000",
        "0xffffffff", "99999999999999999999", "020000000000"}) {
    EXPECT_EQ(302, codeOf([&] { textToInt(text); })) << text;
  }
}

TEST(TextToDoubleTest, Table) {
  // Unlike integers, a leading "0" does not select base 8, so "010" is 10, and "0x10" stops at the
  // "x". "1e-400" is too small for a double and becomes 0.
  struct Case {
    const char* text;
    double value;
  } ok[] = {
      {"0", 0.0},    {"1.5", 1.5},        {"-2.25", -2.25}, {".5", 0.5},     {"5.", 5.0},
      {"1e3", 1000}, {"1E-2", 0.01},      {"2.5e+1", 25},   {"1e", 1.0},     {"7abc", 7.0},
      {"0x10", 0.0}, {" \t\n\v3.5", 3.5}, {"010", 10.0},    {"1e-400", 0.0},
  };
  for (const Case& c : ok) {
    double value = -1;
    EXPECT_EQ(0, codeOf([&] { value = textToDouble(c.text); })) << c.text;
    EXPECT_DOUBLE_EQ(c.value, value) << c.text;
  }
  // strtod alone would accept "inf" and "nan"; the digit scan before it refuses them.
  for (const char* text : {"", ".", "-", "e5", "inf", "nan", "abc", "1e400", "-1e400"}) {
    EXPECT_EQ(302, codeOf([&] { textToDouble(text); })) << text;
  }
}

TEST(TextToBoolTest, Table) {
  struct Case {
    const char* text;
    bool value;
  } ok[] = {
      {"yes", true}, {"Yes", true}, {"TRUE", true}, {"no", false},  {"False", false},
      {"1", true},   {"2", true},   {"0", false},   {"0x0", false}, {"-1", true},
  };
  for (const Case& c : ok) {
    // Starts as the opposite of the expected value, so a missing assignment fails the row.
    bool value = !c.value;
    EXPECT_EQ(0, codeOf([&] { value = textToBool(c.text); })) << c.text;
    EXPECT_EQ(c.value, value) << c.text;
  }
  // "y" and "on" are not among the known words, so they are tried as integers and fail for lack of
  // a digit.
  for (const char* text : {"maybe", "", "y", "on"}) {
    EXPECT_EQ(302, codeOf([&] { textToBool(text); })) << text;
  }
}

TEST(ValueTest, FromTextChecksUtf8AndType) {
  // 0xC3 opens a two-byte sequence that is cut off here. An untyped value has no conversion, so
  // only the encoding check can fail.
  EXPECT_EQ(302, codeOf([] { Value::fromText(kUntypedValue, "\xC3"); }));
  EXPECT_EQ(302, codeOf([] { Value::fromText(kIntegerValue, "x"); }));
  const Value number = Value::fromText(kIntegerValue, "0x1F");
  EXPECT_EQ(kIntegerValue, number.type());
  EXPECT_EQ(31, number.intNumber());
  EXPECT_EQ("0x1F", number.text());
  EXPECT_TRUE(Value::fromText(kBooleanValue, "Yes").boolNumber());
  EXPECT_DOUBLE_EQ(2.5, Value::fromText(kRealValue, "2.5").realNumber());
}

TEST(ValueTest, Equality) {
  // Texts byte-wise, numbers by value, never across types.
  EXPECT_TRUE(Value::fromText(kUntypedValue, "a").equals(Value::fromText(kUntypedValue, "a")));
  EXPECT_FALSE(Value::fromText(kUntypedValue, "a").equals(Value::fromText(kUntypedValue, "A")));
  // The texts are identical; the type alone makes them differ.
  EXPECT_FALSE(Value::fromText(kUntypedValue, "a").equals(Value::fromText(kTextValue, "a")));
  EXPECT_TRUE(Value::fromText(kIntegerValue, "0x10").equals(Value::fromText(kIntegerValue, "16")));
  // For numeric types the text is ignored, so a listed word equals the plain number.
  EXPECT_TRUE(Value::integer(1, "Enable").equals(Value::integer(1, "1")));
  // "yes" and "7" both reduce to true, and only that is compared.
  EXPECT_TRUE(Value::fromText(kBooleanValue, "yes").equals(Value::fromText(kBooleanValue, "7")));
  EXPECT_TRUE(Value::fromText(kRealValue, "0.5").equals(Value::fromText(kRealValue, "5e-1")));
  EXPECT_FALSE(Value::fromText(kRealValue, "1").equals(Value::fromText(kIntegerValue, "1")));
}

}  // namespace
}  // namespace settings_impl
