#include "platform/locale_win.h"

#include <gtest/gtest.h>

#include <string>

#include "core/locale/locales.h"
#include "support/log_capture.h"

namespace {

// Answers of a system whose preferred-language list is `list` (identifiers
// as the system writes them, each ended by NUL, then a final NUL).
class FakeLanguageFacts : public locale_win::LanguageFacts {
 public:
  bool vista = true;
  std::wstring list;
  int failCall = 0;        // 1: the size query fails, 2: the value query fails
  ULONG reportedSize = 0;  // 0: the list's own size
  LCID thread = 0x0407;
  LANGID user = 0x0407, system = 0x0407;

  bool hasThreadPreferredUILanguages() override { return vista; }
  BOOL threadPreferredUILanguages(DWORD flags, ULONG* count, wchar_t* buffer,
                                  ULONG* size) override {
    EXPECT_EQ(0x34u, flags);
    const ULONG needed = reportedSize ? reportedSize : static_cast<ULONG>(list.size());
    // The null buffer tells the size query from the value query, so failCall can break either one
    // alone.
    if ((buffer == nullptr && failCall == 1) || (buffer != nullptr && failCall == 2)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    *count = 1;
    // Copies no more than the room the caller announced. copy() adds no terminator; those in the
    // buffer come from the list.
    if (buffer != nullptr) list.copy(buffer, std::min<std::size_t>(*size, list.size()));
    *size = needed;
    return TRUE;
  }
  LCID threadLocale() override { return thread; }
  LANGID userDefaultUILanguage() override { return user; }
  LANGID systemDefaultUILanguage() override { return system; }
};

std::wstring systemList(std::initializer_list<const wchar_t*> ids) {
  std::wstring list;
  // Appending the character L'\0' stores a real NUL, where an L"\0" literal would append nothing.
  // "0407" and "0409" give 11 characters in all.
  for (auto id : ids) list += std::wstring(id) + L'\0';
  return list + L'\0';
}

TEST(PreferredLanguagesTest, SystemListIsTakenAsGiven) {
  test_support::ScopedLogCapture log;
  FakeLanguageFacts facts;
  facts.list = systemList({L"0407", L"0409"});
  // Declared after `facts`, so the pointer to the fake is withdrawn before the fake is destroyed.
  locale_win::ScopedLanguageFacts scoped(facts);
  EXPECT_EQ((std::vector<uint16_t>{0x0407, 0x0409}), locale_win::preferredLanguages());
  // Neither matches a row as it is; German's primary language does.
  EXPECT_EQ("de", locale_win::preferredLocale().name());
  EXPECT_TRUE(log.contains("PreferredUILanguages: Vista+"));

  facts.list = systemList({L"0C04", L"0409"});
  EXPECT_EQ("zh_TW", locale_win::preferredLocale().name());
  // The first identifier yields no locale here, so the choice moves on to the second, plain
  // French.
  facts.list = systemList({L"0419", L"000C"});
  EXPECT_EQ("fr", locale_win::preferredLocale().name());
}

TEST(PreferredLanguagesTest, TinyOrEmptyListsAreEmpty) {
  FakeLanguageFacts facts;
  locale_win::ScopedLanguageFacts scoped(facts);
  for (ULONG size : {1u, 0u}) {
    facts.list = std::wstring(1, L'\0');
    facts.reportedSize = size;
    EXPECT_TRUE(locale_win::preferredLanguages().empty()) << size;
    // An empty list is no error for the choice of locale: it ends at English.
    EXPECT_EQ("en", locale_win::preferredLocale().name());
  }
}

TEST(PreferredLanguagesTest, FailuresAndBadPiecesThrow) {
  FakeLanguageFacts facts;
  locale_win::ScopedLanguageFacts scoped(facts);
  facts.list = systemList({L"0409"});
  facts.failCall = 1;
  try {
    locale_win::preferredLanguages();
    FAIL();
  } catch (const std::runtime_error& e) {
    // 87 is the ERROR_INVALID_PARAMETER set by the fake. The expected text stops at the
    // parenthesis because the system's own wording follows.
    EXPECT_NE(std::string::npos,
              std::string(e.what()).find("at Locale::preferredLanguages(): "
                                         "GetThreadPreferredUILanguages (detect size) failed. "
                                         "System error [87](system error 87 ("))
        << e.what();
  }
  facts.failCall = 2;
  EXPECT_THROW(locale_win::preferredLanguages(), std::runtime_error);
  facts.failCall = 0;
  // One unreadable identifier rejects the whole list, even after a good one.
  facts.list = systemList({L"0409", L"zz"});
  try {
    locale_win::preferredLanguages();
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string::npos, std::string(e.what()).find("Cannot get langID: zz")) << e.what();
  }
}

TEST(PreferredLanguagesTest, FallbackBeforeVistaAddsPrimaryLanguages) {
  test_support::ScopedLogCapture log;
  FakeLanguageFacts facts;
  facts.vista = false;
  locale_win::ScopedLanguageFacts scoped(facts);
  // Each language is followed by its primary language, the low ten bits: 0x0407 gives 7 and the
  // closing 0x0409 gives 9. Repeats are kept.
  EXPECT_EQ((std::vector<uint16_t>{0x0407, 7, 0x0407, 7, 0x0407, 7, 0x0409, 9}),
            locale_win::preferredLanguages());
  EXPECT_EQ("de", locale_win::preferredLocale().name());
  EXPECT_EQ(1031, locale_win::preferredLocale().langId());
  EXPECT_TRUE(log.contains("PreferredUILanguages: XP fallback"));

  // The thread's language is listed first, so Japanese wins over the English of user and system.
  facts.thread = 0x0411;
  facts.user = facts.system = 0x0409;
  EXPECT_EQ("ja", locale_win::preferredLocale().name());
  // British English, 0x0809, has primary language 9 and so still leads to "en".
  facts.thread = facts.user = facts.system = 0x0809;
  EXPECT_EQ("en", locale_win::preferredLocale().name());
}

TEST(PreferredLanguagesTest, TheSystemsOwnListParses) {
  // Whatever Wine answers must be a list the launcher can read.
  std::vector<uint16_t> languages = locale_win::preferredLanguages();
  EXPECT_FALSE(languages.empty());
  // The result depends on the machine, so the test only requires that the call does not throw.
  locale_win::preferredLocale();
}

}  // namespace
