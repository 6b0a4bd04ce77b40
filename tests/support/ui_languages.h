// The user-interface languages of the launcher, as the tests walk them: the
// locales of core/locale in their order, each with the language of the
// launcher's resources that serves it (its string table, templates and
// pages are marked with that language). Test code only.
#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/locale/locales.h"

namespace test_support {

struct UiLanguage {
  Locale locale;
  uint16_t resourceLanguage;
};

// Throws std::logic_error for a locale of core/locale whose resources are
// not named here: a new language needs its resources first.
inline std::vector<UiLanguage> uiLanguages() {
  const struct {
    const char* name;
    uint16_t resources;
  } kResources[] = {
      {"en", 0x0409}, {"zh_CN", 0x0804}, {"ja", 0x0411}, {"zh_TW", 0x0404},
      {"de", 0x0007}, {"es", 0x000A},    {"fr", 0x000C}, {"it", 0x0010},
      {"ko", 0x0412}, {"pt_BR", 0x0416}, {"sv", 0x001D},
  };
  std::vector<UiLanguage> languages;
  for (const Locale& locale : Locale::all()) {
    const auto* found = std::find_if(std::begin(kResources), std::end(kResources),
                                     [&](const auto& r) { return locale.name() == r.name; });
    if (found == std::end(kResources)) {
      throw std::logic_error("no resource language for locale " + locale.name());
    }
    languages.push_back({locale, found->resources});
  }
  return languages;
}

}  // namespace test_support
