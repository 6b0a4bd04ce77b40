// The string tables of the built launcher: every language has every message,
// with the same placeholders as English, and the texts survive the trip from
// the UTF-8 sources into the program's UTF-16 tables.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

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

// The search resumes two characters after a hit, so "%s in %s" counts as 2.
int placeholders(const std::wstring& text) {
  int count = 0;
  for (auto pos = text.find(L"%s"); pos != std::wstring::npos; pos = text.find(L"%s", pos + 2)) {
    ++count;
  }
  return count;
}

using LauncherResourcesTest = test_support::LauncherModuleTest;

// A message is checked in the languages below only if its id is listed here.
const unsigned kMessages[] = {
    IDS_UNSUPPORTED_CAPTION,        IDS_IN_PROGRESS_CAPTION,   IDS_IN_PROGRESS_TEXT,
    IDS_UNSUPPORTED_TEXT,           IDS_REINSTALL_STATIC_TEXT, IDS_NEWER_BUILD_TEXT,
    IDS_NEWER_BUILD_CAPTION,        IDS_REINSTALL_CAPTION,     IDS_CONFIG_ERROR_TITLE,
    IDS_CONFIG_PATH_TOO_LONG,       IDS_CONFIG_CANNOT_OPEN,    IDS_CONFIG_NOT_PLAIN_TEXT,
    IDS_CONFIG_INVALID_PATH,        IDS_CONFIG_PERMISSIONS,    IDS_CONFIG_MALFORMED,
    IDS_CONFIG_WRITE_FAILED,        IDS_CONFIG_READ_ERROR,     IDS_CONFIG_INTERNAL_ERROR,
    IDS_ERROR_RENAME_MESSAGE,       IDS_ERROR_REMOVE_MESSAGE,  IDS_ERROR_INVALID_PARAMETER,
    IDS_CONFIG_PATH_NOT_PLAIN_TEXT, IDS_CONFIG_TOO_LONG,       IDS_CONFIG_SWITCH_ERRORS,
};

// Windows language ids in decimal. 1033, US English, is the reference for the others; it is also
// checked itself for empty texts and stray percent signs.
const LANGID kLanguages[] = {1033, 2052, 1041, 1028, 1031, 1034, 1036, 1040, 1042, 1046, 1053};

TEST_F(LauncherResourcesTest, EveryLanguageHasEveryMessageWithEnglishPlaceholders) {
  for (LANGID language : kLanguages) {
    for (unsigned id : kMessages) {
      std::wstring english = tableString(module_, id, 1033);
      std::wstring text = tableString(module_, id, language);
      // Expectations, unlike assertions, let the loop go on, so one run reports all gaps.
      EXPECT_FALSE(text.empty()) << "language " << language << " id " << id;
      EXPECT_EQ(placeholders(english), placeholders(text))
          << "language " << language << " id " << id;
      // Only "%s" placeholders: the texts are used as formats.
      EXPECT_EQ(std::count(text.begin(), text.end(), L'%'), placeholders(text))
          << "language " << language << " id " << id;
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
