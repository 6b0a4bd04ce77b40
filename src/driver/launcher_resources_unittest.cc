// The string tables of the built launcher: every language has every message,
// with the same placeholders as English, and the texts survive the trip from
// the UTF-8 sources into the program's UTF-16 tables.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "core/locale/locales.h"
#include "platform/tstrings_win.h"
#include "resource_ids.h"
#include "support/launcher_module.h"

namespace {

// The table entry `id` in exactly the language `language`, or "" when absent.
std::wstring tableString(HMODULE module, unsigned id, LANGID language) {
  // Windows stores string resources in blocks of sixteen, and block numbers start at 1. Id 35, for
  // example, lies in block 35 / 16 + 1 = 3, at position 35 % 16 = 3.
  HRSRC block = FindResourceExW(module, reinterpret_cast<LPCWSTR>(RT_STRING),
                                MAKEINTRESOURCEW(id / 16 + 1), language);
  if (block == nullptr) return L"";
  const wchar_t* p = static_cast<const wchar_t*>(LockResource(LoadResource(module, block)));
  // An entry is a length word followed by that many UTF-16 units, with no terminator, so the step
  // to the next one is 1 + *p. An unused entry has length 0 and comes back as an empty string,
  // just like a missing block.
  for (unsigned i = 0; i < id % 16; ++i) p += 1 + *p;
  return std::wstring(p + 1, *p);
}

// The letters after each '%' of a text, in order ("ss" for two "%s").
std::wstring placeholders(const std::wstring& text) {
  std::wstring letters;
  for (auto pos = text.find(L'%'); pos != std::wstring::npos; pos = text.find(L'%', pos + 1)) {
    letters += pos + 1 < text.size() ? text[pos + 1] : L'?';
  }
  return letters;
}

using LauncherResourcesTest = test_support::LauncherModuleTest;

// Every string id of the one header of resource ids (written by the build
// from resources/resource_ids.h).
const struct {
  const char* name;
  unsigned id;
} kStrings[] = {
#include "resource_string_ids.inc"
};

TEST_F(LauncherResourcesTest, EveryLanguageHasEveryMessageWithEnglishPlaceholders) {
  for (const Locale& locale : Locale::all()) {
    const LANGID language = locale.langId();
    for (const auto& [name, id] : kStrings) {
      std::wstring english = tableString(module_, id, 1033);
      std::wstring text = tableString(module_, id, language);
      EXPECT_FALSE(text.empty()) << "language " << language << " " << name;
      EXPECT_EQ(placeholders(english), placeholders(text))
          << "language " << language << " " << name;
      // Only "%s" and "%d" placeholders: the texts are used as formats.
      EXPECT_EQ(std::wstring::npos, placeholders(text).find_first_not_of(L"sd"))
          << "language " << language << " " << name;
    }
  }
}

// Non-ASCII characters are expected as escaped UTF-8 bytes, so the check does not depend on how
// the compiler reads this source: C3 A4 is the a-umlaut.
TEST_F(LauncherResourcesTest, TextsKeepTheirCharactersAndLineBreaks) {
  EXPECT_EQ(
      "Unable to install Quor\n\nConfiguration file %s is malformed in line %s.\nCheck data and "
      "formatting of the file.",
      tstrings::toUtf8(tableString(module_, IDS_CONFIG_MALFORMED, 1033)));
  EXPECT_EQ("Quor-Installation l\xC3\xA4uft",
            tstrings::toUtf8(tableString(module_, IDS_IN_PROGRESS_CAPTION, 1031)));
  EXPECT_EQ("Quor \xE5\xAE\x89\xE8\xA3\x85\xE6\x9C\xAA\xE5\xAE\x8C\xE6\x88\x90",
            tstrings::toUtf8(tableString(module_, IDS_CONFIG_ERROR_TITLE, 2052)));
  EXPECT_EQ("IDS_ERROR_INVALID_PARAMETER",
            tstrings::toUtf8(tableString(module_, IDS_ERROR_INVALID_PARAMETER, 1041)));
}

}  // namespace
