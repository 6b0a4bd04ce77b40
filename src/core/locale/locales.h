// The eleven user-interface languages of the launcher, and how one of them is
// chosen from the user's preferred languages or from a language identifier an
// administrator gives.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct LocaleDescriptor {
  uint16_t langId;       // the specific identifier reported and used for the transform
  const char* name;      // locale code, e.g. "de" or "pt_BR"
  const char* altName;   // shorter code, or null
  uint16_t matchIds[4];  // identifiers isSupported accepts; a 0 ends the list
};

class Locale {
 public:
  class LocaleObserver {
   public:
    virtual ~LocaleObserver() = default;
    // Returns false to stop the walk.
    virtual bool visit(const Locale& locale) = 0;
  };

  // Visits the supported locales in their fixed order until visit returns false.
  static void forEachSupported(LocaleObserver& observer);
  // The supported locales in their fixed order.
  static std::vector<Locale> all();

  // The locale whose langId equals `langId`; throws VexError<std::runtime_error>
  // "unsupported locale langId: <n>" otherwise. Values outside 0..65535 are
  // unsupported too (never wrapped).
  static Locale fromLangId(long langId);

  // The first locale matched by an identifier of `languages` (most preferred
  // first); when none matches, the first matched by an identifier's primary
  // language (its low ten bits); else "en".
  static Locale preferredOf(const std::vector<uint16_t>& languages);
  // The user's own list is read on Windows (platform/locale_win.h).

  static Locale english();

  const std::string name() const { return entry_->name; }
  // altName when the locale has one ("zh" for Simplified Chinese), else name.
  const std::string languageTag() const;
  uint16_t langId() const { return entry_->langId; }

  bool operator==(const Locale& other) const { return entry_ == other.entry_; }
  bool operator!=(const Locale& other) const { return entry_ != other.entry_; }

 private:
  explicit Locale(const LocaleDescriptor* entry) : entry_(entry) {}
  // True, with `found` set, when some locale's matchIds contain `id`.
  static bool isSupported(uint16_t id, Locale& found);

  template <class Matcher>
  friend class LocaleMatcher;

  const LocaleDescriptor* entry_;
};

namespace locale_detail {

// The pieces of the system's preferred-language list (UTF-8, split at NUL):
// each must be a whole hexadecimal 16-bit number, else VexError<std::runtime_error>
// "Cannot get langID: <piece>".
std::vector<uint16_t> parseLanguageIds(const std::string& joined);

// Appends `id` and, when it has a sublanguage, its primary language too.
void appendWithPrimary(std::vector<uint16_t>& list, uint16_t id);

}  // namespace locale_detail
