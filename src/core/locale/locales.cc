/*
 * Holds the table of supported languages and the ways to pick a row from it. Both lookups walk the
 * table through forEachSupported with a LocaleMatcher, which stops at the first fit: fromLangId
 * compares the one reported identifier, while preferredOf compares the matchIds lists. A Locale is
 * only a pointer to a row, so copies are cheap and equality means the same row. The functions at
 * the end turn the system's list of hexadecimal identifiers into numbers that preferredOf can
 * take.
 */
#include "core/locale/locales.h"

#include "core/base/vex_error.h"

namespace {

// The order matters: english() takes the first row, and the walks report rows in this order. Most
// rows list a primary language, such as 7 for "de", but 4 belongs to "zh_CN" alone, so "zh_TW" has
// to list its specific identifiers. "pt_BR" lists only 1046, which keeps other Portuguese
// identifiers out.
const LocaleDescriptor kLocales[] = {
    {1033, "en", nullptr, {9, 0, 0, 0}},  {2052, "zh_CN", "zh", {2052, 4100, 4, 0}},
    {1041, "ja", nullptr, {17, 0, 0, 0}}, {1028, "zh_TW", nullptr, {1028, 3076, 5124, 31748}},
    {1031, "de", nullptr, {7, 0, 0, 0}},  {1034, "es", nullptr, {10, 0, 0, 0}},
    {1036, "fr", nullptr, {12, 0, 0, 0}}, {1040, "it", nullptr, {16, 0, 0, 0}},
    {1042, "ko", nullptr, {18, 0, 0, 0}}, {1046, "pt_BR", nullptr, {1046, 0, 0, 0}},
    {1053, "sv", nullptr, {29, 0, 0, 0}},
};

}  // namespace

// Finds the first row a Matcher accepts; keeps "en" when none does.
template <class Matcher>
class LocaleMatcher : public Locale::LocaleObserver {
 public:
  explicit LocaleMatcher(uint16_t id) : id_(id) {}
  bool visit(const Locale& locale) override {
    // Reading the private entry_ relies on Locale's friend declaration, which names the global
    // template; inside an unnamed namespace this class would lose that access.
    if (Matcher::matches(*locale.entry_, id_)) {
      found_ = true;
      locale_ = locale;
      return false;
    }
    return true;
  }
  bool found() const { return found_; }
  const Locale& locale() const { return locale_; }

 private:
  uint16_t id_;
  bool found_ = false;
  Locale locale_ = Locale::english();
};

namespace {

struct ByLangId {
  static bool matches(const LocaleDescriptor& entry, uint16_t id) { return entry.langId == id; }
};

struct ByMatchIds {
  static bool matches(const LocaleDescriptor& entry, uint16_t id) {
    for (uint16_t match : entry.matchIds) {
      // 0 is the end mark and is tested first, so an `id` of 0 never matches the unused places.
      if (match == 0) return false;
      if (match == id) return true;
    }
    return false;
  }
};

}  // namespace

void Locale::forEachSupported(LocaleObserver& observer) {
  for (const auto& entry : kLocales) {
    if (!observer.visit(Locale(&entry))) return;
  }
}

std::vector<Locale> Locale::all() {
  std::vector<Locale> locales;
  for (const auto& entry : kLocales) locales.push_back(Locale(&entry));
  return locales;
}

Locale Locale::english() { return Locale(&kLocales[0]); }

Locale Locale::fromLangId(long langId) {
  // The range is checked before the cast, which would otherwise turn 66567 (65536 + 1031) into
  // 1031 and accept it as "de".
  if (langId >= 0 && langId <= 0xFFFF) {
    LocaleMatcher<ByLangId> matcher(static_cast<uint16_t>(langId));
    forEachSupported(matcher);
    if (matcher.found()) return matcher.locale();
  }
  VEX_THROW_AS(std::runtime_error, "unsupported locale langId: " + std::to_string(langId),
               "Locale::fromLangId");
}

bool Locale::isSupported(uint16_t id, Locale& found) {
  LocaleMatcher<ByMatchIds> matcher(id);
  forEachSupported(matcher);
  // `found` keeps its old value when nothing matches.
  if (matcher.found()) found = matcher.locale();
  return matcher.found();
}

Locale Locale::preferredOf(const std::vector<uint16_t>& languages) {
  Locale result = english();
  // The whole list is tried for exact matches before any primary language: {0x0407, 0x0C04} gives
  // "zh_TW", although German comes first.
  for (uint16_t id : languages) {
    if (isSupported(id, result)) return result;
  }
  // Current systems list specific identifiers only (German is 0x0407), while
  // most rows match their primary language: try that next, in the same order.
  for (uint16_t id : languages) {
    // The low ten bits are the primary language: 0x0407 becomes 7, which the "de" row lists.
    if (isSupported(static_cast<uint16_t>(id & 0x3FF), result)) return result;
  }
  return english();
}

const std::string Locale::languageTag() const {
  return entry_->altName != nullptr ? entry_->altName : entry_->name;
}

namespace locale_detail {

namespace {

// A language identifier in hexadecimal: digits only (an optional 0x before
// them), nothing else around them, at most 0xFFFF.
bool parseHexId(const std::string& text, uint16_t& value) {
  std::size_t at = 0;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) at = 2;
  // Refuses the empty piece. A bare "0x" is too short for the prefix rule and fails at its "x"
  // instead.
  if (at == text.size()) return false;
  unsigned long number = 0;
  for (; at < text.size(); ++at) {
    const char c = text[at];
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      return false;
    }
    number = number * 16 + static_cast<unsigned long>(digit);
    // Checked after each digit, so `number` cannot overflow however long the text is; leading
    // zeros are harmless.
    if (number > 0xFFFF) return false;
  }
  value = static_cast<uint16_t>(number);
  return true;
}

}  // namespace

std::vector<uint16_t> parseLanguageIds(const std::string& joined) {
  std::vector<uint16_t> ids;
  if (joined.empty()) return ids;
  std::string::size_type start = 0;
  for (;;) {
    auto end = joined.find('\0', start);
    // The last piece runs to the end of the text. A NUL at the very end therefore leaves an empty
    // last piece, which is refused.
    std::string piece = joined.substr(start, end == std::string::npos ? end : end - start);
    uint16_t value = 0;
    if (!parseHexId(piece, value)) {
      VEX_THROW_AS(std::runtime_error, "Cannot get langID: " + piece, "Locale::preferredLanguages");
    }
    ids.push_back(value);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return ids;
}

void appendWithPrimary(std::vector<uint16_t>& list, uint16_t id) {
  list.push_back(id);
  const uint16_t primary = id & 0x3FF;
  // 0x0407 adds 0x0407 and 7, while 9 is its own primary language and is added once. Repeats
  // already in the list are kept.
  if (primary != id) list.push_back(primary);
}

}  // namespace locale_detail
