// Versions as the launcher meets them: product versions such as 1.9.2_31-b07
// (installed, carried, or named in network documents) and four-part dotted
// versions such as the updater's 2.8.0.0. Both are parsed into numbers that
// compare slot by slot.
#pragma once

#include <array>
#include <cstddef>
#include <stdexcept>
#include <string>

#include "core/base/tstrings.h"
#include "core/base/vex_error.h"

namespace VersionDetails {

// A parser fills at most `count` slots, sets `count` to how many it filled,
// and returns how many characters at the end of `text` it left unrecognised.
using ParserFunction = std::size_t (*)(const std::string& text, std::size_t& count, int* slots);

// One number of a version: a non-empty run of decimal digits that fits a
// signed 32-bit number ("12", "007"). Throws VexError<std::runtime_error>
// "Failed to recognize version component in [<piece>]".
int parseComponent(const std::string& piece);

// Dotted numbers, at most `count` of them. A count of 0 throws
// VexError<std::length_error>.
std::size_t Parser(const std::string& text, std::size_t& count, int* slots);

// N slots filled by `parse`, of which the text must yield at least M.
template <std::size_t N, ParserFunction parse, std::size_t M>
class Base {
 public:
  static constexpr std::size_t kSlots = N;

  Base() { components_.fill(0); }
  explicit Base(const std::string& text) : Base() { init(text); }

  // Parses `text` into the slots and keeps it. Throws VexError<std::runtime_error>
  // when characters are left over or fewer than M slots were filled; the
  // value is then unchanged.
  void init(const std::string& text) {
    std::array<int, N> slots;
    slots.fill(0);
    std::size_t count = N;
    const std::size_t left = parse(text, count, slots.data());
    if (left != 0) {
      VEX_THROW(std::runtime_error, "Failed to parse [" + text + "] version string completely." +
                                        " Number of unrecognised characters is " +
                                        std::to_string(left));
    }
    if (count < M) {
      VEX_THROW(std::runtime_error,
                "Failed to parse [" + text + "] version string. The string is too short");
    }
    components_ = slots;
    text_ = text;
  }

  const std::array<int, N>& components() const { return components_; }
  int operator[](std::size_t index) const { return components_.at(index); }
  // The text the value was parsed from, unchanged.
  const std::string& text() const { return text_; }

  // A copy whose slots from index k on are -1 (below every full value of the
  // same leading numbers); the text is kept.
  Base truncatedTo(std::size_t k) const {
    VEX_ASSERT(k <= N);
    Base copy(*this);
    for (std::size_t i = k; i < N; ++i) copy.components_[i] = -1;
    return copy;
  }

  // Slot by slot from the first; the text takes no part.
  friend bool operator<(const Base& a, const Base& b) { return a.components_ < b.components_; }
  friend bool operator==(const Base& a, const Base& b) { return a.components_ == b.components_; }
  friend bool operator!=(const Base& a, const Base& b) { return !(a == b); }
  friend bool operator>(const Base& a, const Base& b) { return b < a; }
  friend bool operator<=(const Base& a, const Base& b) { return !(b < a); }
  friend bool operator>=(const Base& a, const Base& b) { return !(a < b); }

 private:
  std::array<int, N> components_;
  std::string text_;
};

// Four dotted numbers, all required: 2.8.0.0.
using Dotted = Base<4, Parser, 4>;

}  // namespace VersionDetails

namespace QuorVersionDetails {

// major.minor.micro[_update][-qualifier...][-bBUILD] with major and minor
// above 0 and a build above 0. Needs 5 slots: major, minor, micro, update,
// build; fewer throw VexError<std::length_error>.
std::size_t Parser(const std::string& text, std::size_t& count, int* slots);

enum Slot : std::size_t { kMajor = 0, kMinor = 1, kMicro = 2, kUpdate = 3, kBuild = 4 };

}  // namespace QuorVersionDetails

// A product version; its family is the minor number.
using QuorVersion = VersionDetails::Base<5, QuorVersionDetails::Parser, 3>;

// 1.9.2_03-b07; slots below 0 (a truncated copy) are left out: 1.9.
std::string toString(const QuorVersion& version);

// The product's name for a version, e.g. "Quor 9 Update 31 (64-bit)".
// `bitness` is 32 or 64.
std::string productDisplayName(const QuorVersion& version, int bitness);
