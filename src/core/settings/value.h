// One entry's value: a type code, a number for the numeric types, and the
// text it was made from (always kept: it is what is written back).
#pragma once

#include <string>

namespace settings_impl {

enum ValueType : int {
  kUntypedValue = 100,  // no validator, or a key the validator accepts without rule
  kTextValue = 101,
  kIntegerValue = 102,
  kBooleanValue = 103,
  kRealValue = 104,
};

// Conversions of value text; each throws ExceptionCode<302> when the text
// does not convert.
//
// Integer: leading spaces, tabs, line feeds and vertical tabs are skipped;
// "0x"/"-0x" selects base 16, else "0"/"-0" base 8, else base 10 (with an
// optional sign). Reading stops at the first character that does not fit
// ("12abc" is 12, "08" is 0); no digit at all, or a number outside 32 bits,
// fails.
int textToInt(const std::string& text);
// Real: the same skipping, then a decimal number with optional fraction and
// exponent; reading stops likewise ("0x10" is 0). Overflow fails.
double textToDouble(const std::string& text);
// Truth value: "yes"/"true" and "no"/"false" in any letter case, else an
// integer that is true when not 0.
bool textToBool(const std::string& text);

class Value {
 public:
  // Checks the text with isValidUtf8 and converts it for the numeric types;
  // ExceptionCode<302> when either fails.
  static Value fromText(int type, const std::string& text);
  // An integer value with the text given for it (fixed values).
  static Value integer(int number, const std::string& text);

  int type() const { return type_; }
  const std::string& text() const { return text_; }
  int intNumber() const { return int_; }
  bool boolNumber() const { return bool_; }
  double realNumber() const { return real_; }

  // Same type and equal: texts byte-wise for 100 and 101, numbers by value.
  bool equals(const Value& other) const;

 private:
  Value(int type, std::string text) : type_(type), text_(std::move(text)) {}

  int type_;
  std::string text_;
  int int_ = 0;
  bool bool_ = false;
  double real_ = 0.0;
};

}  // namespace settings_impl
