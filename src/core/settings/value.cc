/*
 * Converts entry text to integers, reals and truth values, and builds Value objects that carry
 * both the result and the original text. Value::fromText checks the encoding first, then picks the
 * conversion by type code. The number readers share one preparation step and stop at the first
 * character that does not fit, so trailing text is ignored; text that yields no number, or one out
 * of range, ends in code 302.
 */
#include "core/settings/value.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "core/base/tstrings.h"
#include "core/settings/settings_error.h"
#include "core/settings/utf8.h"

namespace settings_impl {
namespace {

// Lowering here lets the callers test prefix, hexadecimal digits and exponent in one letter case
// only. A carriage return is not skipped, so "\r5" does not convert.
std::string preparedNumberText(const std::string& text) {
  std::size_t begin = 0;
  while (begin < text.size() && (text[begin] == ' ' || text[begin] == '\t' || text[begin] == '\n' ||
                                 text[begin] == '\v')) {
    ++begin;
  }
  return tstrings::toLower(text.substr(begin));
}

bool startsWith(const std::string& text, const char* prefix) {
  return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

int digitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  // Larger than either base, so such a character ends the reading loop.
  return 99;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

int textToInt(const std::string& original) {
  const std::string text = preparedNumberText(original);
  unsigned base = 10;
  // The hexadecimal prefixes must be tested first, since they also start with "0" or "-0".
  if (startsWith(text, "0x") || startsWith(text, "-0x")) {
    base = 16;
  } else if (startsWith(text, "0") || startsWith(text, "-0")) {
    base = 8;
  }
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
    negative = text[i] == '-';
    ++i;
  }
  std::uint64_t magnitude = 0;
  bool anyDigit = false;
  if (base == 16) {
    // The "0" of the prefix is a digit by itself: "0x" and "0xg" read as 0.
    anyDigit = true;
    // The sign is already behind i, so this lands on the first digit after the prefix: index 3 in
    // "-0x10".
    i += 2;
  }
  // The negative range reaches one further, which lets "-2147483648" through.
  const std::uint64_t limit = negative ? 0x80000000u : 0x7FFFFFFFu;
  for (; i < text.size(); ++i) {
    const int digit = digitValue(text[i]);
    if (digit >= static_cast<int>(base)) break;
    anyDigit = true;
    magnitude = magnitude * base + static_cast<unsigned>(digit);
    // Tested after every digit, so the magnitude stays small enough that the next multiplication
    // cannot overflow 64 bits.
    if (magnitude > limit) SETTINGS_THROW_CODE(302);
  }
  if (!anyDigit) SETTINGS_THROW_CODE(302);
  // Negated in 64 bits because 0x80000000 has no positive int counterpart.
  if (negative) return static_cast<int>(-static_cast<std::int64_t>(magnitude));
  return static_cast<int>(magnitude);
}

double textToDouble(const std::string& original) {
  const std::string text = preparedNumberText(original);
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  std::size_t digits = 0;
  while (i < text.size() && isDigit(text[i])) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && isDigit(text[i])) ++i, ++digits;
  }
  // One digit on either side of the point is enough: ".5" and "5." pass, "." does not.
  if (digits == 0) SETTINGS_THROW_CODE(302);
  if (i < text.size() && text[i] == 'e') {
    std::size_t j = i + 1;
    if (j < text.size() && (text[j] == '-' || text[j] == '+')) ++j;
    // The exponent counts only if a digit follows; otherwise i stays before the "e" and "1e" reads
    // as 1.
    if (j < text.size() && isDigit(text[j])) {
      while (j < text.size() && isDigit(text[j])) ++j;
      i = j;
    }
  }
  // Only digits, sign, point and exponent reach strtod, so neither a
  // hexadecimal form nor "inf"/"nan" can.
  const std::string number = text.substr(0, i);
  const double result = std::strtod(number.c_str(), nullptr);
  // Only overflow is refused; a number too small to represent, such as "1e-400", passes as 0.
  if (std::isinf(result)) SETTINGS_THROW_CODE(302);
  return result;
}

bool textToBool(const std::string& original) {
  const std::string text = tstrings::toLower(original);
  if (text == "yes" || text == "true") return true;
  if (text == "no" || text == "false") return false;
  // The words must match the whole text, while numbers may have leading blanks: " 1" is true but "
  // yes" fails.
  return textToInt(text) != 0;
}

Value Value::fromText(int type, const std::string& text) {
  if (!isValidUtf8(text)) SETTINGS_THROW_CODE(302);
  Value value(type, text);
  switch (type) {
    case kUntypedValue:
    case kTextValue:
      break;
    case kIntegerValue:
      value.int_ = textToInt(text);
      break;
    case kBooleanValue:
      value.bool_ = textToBool(text);
      break;
    case kRealValue:
      value.real_ = textToDouble(text);
      break;
    default:
      // A wrong type code is a caller's mistake, not bad input, hence a logic_error instead of
      // code 302.
      VEX_THROW(std::logic_error, "unknown value type " + std::to_string(type));
  }
  return value;
}

Value Value::integer(int number, const std::string& text) {
  // Nothing is checked here; text and number need not agree, as in a fixed value "Enable" that
  // stands for 1.
  Value value(kIntegerValue, text);
  value.int_ = number;
  return value;
}

bool Value::equals(const Value& other) const {
  if (type_ != other.type_) return false;
  switch (type_) {
    case kIntegerValue:
      return int_ == other.int_;
    case kBooleanValue:
      return bool_ == other.bool_;
    case kRealValue:
      return real_ == other.real_;
    default:
      return text_ == other.text_;
  }
}

}  // namespace settings_impl
