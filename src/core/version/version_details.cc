#include "core/version/version_details.h"

#include <climits>
#include <string_view>

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The rule of parseComponent without the exception, for the parsers, which
// treat a piece that is no number as the end of the numeric part.
bool tryParseComponent(std::string_view piece, int& value) {
  if (piece.empty() || !isDigit(piece[0])) return false;
  long long number = 0;
  for (char c : piece) {
    if (!isDigit(c)) return false;
    number = number * 10 + (c - '0');
    if (number > INT_MAX) return false;
  }
  value = static_cast<int>(number);
  return true;
}

using QuorVersionDetails::kBuild;
using QuorVersionDetails::kMicro;
using QuorVersionDetails::kUpdate;

// Sub-parsers of a product version's tail (what follows "major.minor.").
// Each returns how many characters of `tail` remain after what it accepted;
// accepting nothing returns tail.size().
using SubParser = std::size_t (*)(std::string_view tail, int* slots);

// The micro number: everything before the first "_" or "-".
std::size_t parseMicro(std::string_view tail, int* slots) {
  const std::string_view piece = tail.substr(0, tail.find_first_of("_-"));
  int value = 0;
  if (!tryParseComponent(piece, value)) return tail.size();
  slots[kMicro] = value;
  return tail.size() - piece.size();
}

// "_" and the update number, up to the next "-".
std::size_t parseUpdate(std::string_view tail, int* slots) {
  if (tail.empty() || tail[0] != '_') return tail.size();
  const std::string_view piece = tail.substr(1, tail.find('-', 1) - 1);
  int value = 0;
  if (!tryParseComponent(piece, value)) return tail.size();
  slots[kUpdate] = value;
  return tail.size() - 1 - piece.size();
}

// A segment that is meant as the build part: "-b" and a digit. It ends the
// qualifiers even when its number is not a valid build (-b00), so that such a
// version is refused rather than read without its build.
bool looksLikeBuild(std::string_view tail) {
  return tail.size() > 2 && tail[0] == '-' && tail[1] == 'b' && isDigit(tail[2]);
}

// Qualifiers such as "-ea": whole "-"-separated segments up to the build.
std::size_t parseQualifier(std::string_view tail, int*) {
  std::size_t at = 0;
  while (at < tail.size() && tail[at] == '-' && !looksLikeBuild(tail.substr(at))) {
    std::size_t next = tail.find('-', at + 1);
    if (next == std::string_view::npos) next = tail.size();
    if (next - at == 1) break;  // a lone "-" is no qualifier
    at = next;
  }
  return tail.size() - at;
}

// "-b" and a build number above 0, up to the next "-".
std::size_t parseBuild(std::string_view tail, int* slots) {
  if (tail.size() <= 2 || tail[0] != '-' || tail[1] != 'b') return tail.size();
  const std::string_view piece = tail.substr(2, tail.find('-', 2) - 2);
  int value = 0;
  if (!tryParseComponent(piece, value) || value <= 0) return tail.size();
  slots[kBuild] = value;
  return tail.size() - 2 - piece.size();
}

}  // namespace

namespace VersionDetails {

int parseComponent(const std::string& piece) {
  int value = 0;
  if (!tryParseComponent(piece, value)) {
    VEX_THROW_AS(std::runtime_error, "Failed to recognize version component in [" + piece + "]",
                 "VersionDetails::parseComponent");
  }
  return value;
}

std::size_t Parser(const std::string& text, std::size_t& count, int* slots) {
  if (count == 0) VEX_THROW(std::length_error, "Destination buffer can't be empty");
  // Pieces between dots, empty ones included; an empty text has none.
  std::size_t pieces = text.empty() ? 0 : 1;
  for (char c : text) pieces += c == '.' ? 1 : 0;
  const std::size_t taken = pieces < count ? pieces : count;

  std::size_t consumed = 0;
  std::size_t filled = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i < taken; ++i) {
    std::size_t end = text.find('.', start);
    if (end == std::string::npos) end = text.size();
    int value = 0;
    if (!tryParseComponent(std::string_view(text).substr(start, end - start), value)) break;
    slots[filled++] = value;
    consumed += end - start;
    if (i + 1 < taken) ++consumed;  // the dot that follows
    start = end + 1;
  }
  count = filled;
  if (consumed > text.size()) {
    VEX_THROW(std::runtime_error,
              "[" + std::to_string(consumed) + " < " + std::to_string(text.size()) + "] failed");
  }
  return text.size() - consumed;
}

}  // namespace VersionDetails

namespace QuorVersionDetails {

std::size_t Parser(const std::string& text, std::size_t& count, int* slots) {
  if (count < 5) VEX_THROW(std::length_error, "Insufficient size of destination buffer");
  int numbers[3] = {0, 0, 0};
  std::size_t n = 3;
  std::size_t remainder = VersionDetails::Parser(text, n, numbers);

  count = 0;
  for (std::size_t i = 0; i < 2 && i < n; ++i) {
    if (numbers[i] <= 0) {
      if (i == 0) return text.size();
      // Everything after the major number is unrecognised.
      std::size_t one = 1;
      int major = 0;
      return VersionDetails::Parser(text, one, &major);
    }
    slots[i] = numbers[i];
    ++count;
  }
  if (n == 3) {
    slots[kMicro] = numbers[2];
    ++count;
  }
  if (remainder == 0) return 0;
  if (n != 2) return remainder;  // e.g. a fourth dotted number

  // Major and minor were plain numbers; the third piece carries a suffix.
  struct Step {
    SubParser parse;
    bool required;
  };
  static const Step steps[] = {
      {parseMicro, true}, {parseUpdate, false}, {parseQualifier, false}, {parseBuild, false}};
  for (const Step& step : steps) {
    if (remainder == 0) return 0;
    const std::size_t left =
        step.parse(std::string_view(text).substr(text.size() - remainder), slots);
    if (left > remainder) {
      VEX_THROW(std::runtime_error,
                tstrings::format("[%d < %d] failed", static_cast<int>(remainder),
                                 static_cast<int>(left)));
    }
    if (left < remainder) {
      remainder = left;
      ++count;
    } else if (step.required) {
      return remainder;
    }
  }
  return remainder;
}

}  // namespace QuorVersionDetails

std::string toString(const QuorVersion& version) {
  using namespace QuorVersionDetails;
  std::string text = std::to_string(version[kMajor]);
  if (version[kMinor] >= 0) text += "." + std::to_string(version[kMinor]);
  if (version[kMicro] >= 0) text += "." + std::to_string(version[kMicro]);
  if (version[kUpdate] > 0) text += tstrings::format("_%02d", version[kUpdate]);
  if (version[kBuild] > 0) text += tstrings::format("-b%02d", version[kBuild]);
  return text;
}

std::string productDisplayName(const QuorVersion& version, int bitness) {
  using namespace QuorVersionDetails;
  const int family = version[kMinor];
  const int micro = version[kMicro];
  const int update = version[kUpdate];
  std::string name;
  if (family <= 4) {
    name = "Quor Classic Runtime v" + toString(version.truncatedTo(4));
  } else {
    if (family == 5) {
      name = "Qorm Runtime 5.0";
    } else if (family == 6) {
      name = micro == 0 && update <= 1 ? "Quor(TM) Runtime 6" : "Quor(TM) 6";
    } else if (family == 7 && micro == 0 && update <= 5) {
      name = "Quor(TM) 7";
    } else {
      name = "Quor " + std::to_string(family);
    }
    if (update > 0) name += " Update " + std::to_string(update);
  }
  if (bitness == 64) name += " (64-bit)";
  return name;
}
