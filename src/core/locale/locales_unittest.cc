/*
 * Checks the language table and the ways to choose from it: by exact identifier, by walking it,
 * and by a list of preferences. The last two tests cover the helpers that prepare such a list,
 * from text to numbers and from an identifier to its primary language. The expected names and
 * their order repeat the table in locales.cc, so a change there has to be made here too.
 */
#include "core/locale/locales.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

TEST(LocaleTest, FromLangIdAcceptsOnlyTheTableIdentifiers) {
  // 9 and 7 are refused although the "en" and "de" rows match them for preferredOf, because
  // fromLangId compares langId alone. The last row would be 1031 if the value were cut to 16 bits.
  struct Case {
    long id;
    const char* name;  // null: refused
  } cases[] = {
      {1033, "en"},    {2052, "zh_CN"}, {1041, "ja"},
      {1028, "zh_TW"}, {1031, "de"},    {1034, "es"},
      {1036, "fr"},    {1040, "it"},    {1042, "ko"},
      {1046, "pt_BR"}, {1053, "sv"},    {9, nullptr},
      {7, nullptr},    {2057, nullptr}, {2070, nullptr},
      {0, nullptr},    {-1, nullptr},   {65536 + 1031, nullptr},
  };
  for (const auto& c : cases) {
    if (c.name) {
      EXPECT_EQ(c.name, Locale::fromLangId(c.id).name()) << c.id;
      EXPECT_EQ(c.id, Locale::fromLangId(c.id).langId());
      continue;
    }
    try {
      Locale::fromLangId(c.id);
      // Reached only when nothing was thrown; without it an accepted identifier would pass
      // unnoticed.
      ADD_FAILURE() << c.id << " accepted";
    } catch (const std::runtime_error& e) {
      std::string what = e.what();
      EXPECT_NE(std::string::npos,
                what.find(") at Locale::fromLangId(): unsupported locale langId: " +
                          std::to_string(c.id)))
          << what;
      // The message has to begin with the bare file name, with no directory before it.
      EXPECT_EQ(0u, what.find("locales.cc(")) << what;
    }
  }
}

TEST(LocaleTest, LanguageTagIsTheShortCodeWhereThereIsOne) {
  EXPECT_EQ("zh", Locale::fromLangId(2052).languageTag());
  EXPECT_EQ("zh_CN", Locale::fromLangId(2052).name());
  // Identifiers of rows without a shorter code, for which the tag falls back to the name.
  for (long id : {1033, 1041, 1028, 1031, 1046, 1053}) {
    EXPECT_EQ(Locale::fromLangId(id).name(), Locale::fromLangId(id).languageTag());
  }
}

TEST(LocaleTest, WalkVisitsTheTableInOrderUntilStopped) {
  struct Collect : Locale::LocaleObserver {
    std::vector<std::string> names;
    // More than the table has rows, so by default the walk reaches its end.
    std::size_t stopAfter = 100;
    bool visit(const Locale& l) override {
      names.push_back(l.name());
      return names.size() < stopAfter;
    }
  } all, three;
  Locale::forEachSupported(all);
  EXPECT_EQ((std::vector<std::string>{"en", "zh_CN", "ja", "zh_TW", "de", "es", "fr", "it", "ko",
                                      "pt_BR", "sv"}),
            all.names);
  // visit returns false as it stores the third name (3 < 3 fails), so that row is still counted
  // and the fourth is never visited.
  three.stopAfter = 3;
  Locale::forEachSupported(three);
  EXPECT_EQ(3u, three.names.size());
}

TEST(LocaleTest, PreferredOfTakesTheFirstSupportedIdentifierThenPrimaryLanguage) {
  // The Chinese rows show why exact identifiers go first: 0x0C04 is listed by "zh_TW", but its
  // primary language 4 would give "zh_CN". 0x0816 reduces to 0x16, which no row lists, so the
  // result is "en".
  struct Case {
    std::vector<uint16_t> languages;
    const char* expected;
  } cases[] = {
      // German thread locale on the fallback path: 0x0407 matches nothing, 7 matches.
      {{0x0407, 7, 0x0407, 7, 0x0407, 7, 0x0409, 9}, "de"},
      {{0x0809, 9}, "en"},
      {{0x0C04}, "zh_TW"},
      {{0x1404, 0x0409}, "zh_TW"},
      {{0x7C04}, "zh_TW"},
      {{0x1004}, "zh_CN"},
      {{4}, "zh_CN"},
      {{0x0816}, "en"},  // Portuguese (Portugal) is not Brazilian
      {{0x0416}, "pt_BR"},
      // A current system lists specific identifiers only: when none matches a
      // row, their primary languages are tried in the same order.
      {{0x0407}, "de"},
      {{0x040C}, "fr"},
      {{0x0411, 0x0409}, "ja"},
      {{0x0809, 0x0407}, "en"},
      {{0x0419, 0x0407}, "de"},  // Russian has no row, German does
      {{0x0419, 0x0422}, "en"},
      {{0x0407, 0x0C04}, "zh_TW"},  // an exact match wins over a primary one
      {{0x0411, 17}, "ja"},
      {{0x0419, 0x000C}, "fr"},
      {{}, "en"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.expected, Locale::preferredOf(c.languages).name()) << c.languages.size();
  }
}

TEST(LanguageIdListTest, Table) {
  using locale_detail::parseLanguageIds;
  EXPECT_EQ((std::vector<uint16_t>{0x0409}), parseLanguageIds("0409"));
  // The length is passed because a plain literal would end at the NUL: 4 + 1 + 4 = 9. The literal
  // is split since "\0" followed by "04" would be read as one octal escape.
  EXPECT_EQ((std::vector<uint16_t>{0x0407, 0x0409}), parseLanguageIds(std::string("0407\0"
                                                                                  "0409",
                                                                                  9)));
  EXPECT_EQ((std::vector<uint16_t>{0xFFFF}), parseLanguageIds("ffff"));
  EXPECT_TRUE(parseLanguageIds("").empty());
  // "10000" is one above the 16-bit limit; the others hold a character that is no hex digit, and
  // blanks are not skipped.
  for (const char* bad : {"zz", "10000", "04 09", " 409", "409x"}) {
    try {
      parseLanguageIds(bad);
      ADD_FAILURE() << bad << " accepted";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string::npos,
                std::string(e.what()).find("Cannot get langID: " + std::string(bad)))
          << e.what();
    }
  }
  // An empty piece between two identifiers.
  EXPECT_THROW(parseLanguageIds(std::string("0407\0\0"
                                            "0409",
                                            10)),
               std::runtime_error);
}

// 9 has no sublanguage and goes in once, yet it appears again as the primary language of 0x0409:
// the helper does not look for repeats.
TEST(LanguageIdListTest, FallbackAddsThePrimaryLanguage) {
  std::vector<uint16_t> list;
  locale_detail::appendWithPrimary(list, 0x0407);
  locale_detail::appendWithPrimary(list, 9);
  locale_detail::appendWithPrimary(list, 0x0409);
  EXPECT_EQ((std::vector<uint16_t>{0x0407, 7, 9, 0x0409, 9}), list);
}

}  // namespace
