#include "platform/locale_win.h"

#include <algorithm>

#include "core/base/log.h"
#include "core/locale/locales.h"
#include "platform/dll.h"
#include "platform/sys_error.h"
#include "platform/tstrings_win.h"

namespace locale_win {
namespace {

using GetThreadPreferredUILanguagesFn = BOOL WINAPI(DWORD, PULONG, PZZWSTR, PULONG);

class WindowsLanguageFacts : public LanguageFacts {
 public:
  WindowsLanguageFacts()
      : kernel32_(Dll::fromSystemFolder("kernel32")),
        preferred_(kernel32_, "GetThreadPreferredUILanguages") {}
  bool hasThreadPreferredUILanguages() override { return static_cast<bool>(preferred_); }
  BOOL threadPreferredUILanguages(DWORD flags, ULONG* count, wchar_t* buffer,
                                  ULONG* size) override {
    return preferred_()(flags, count, buffer, size);
  }
  LCID threadLocale() override { return GetThreadLocale(); }
  LANGID userDefaultUILanguage() override { return GetUserDefaultUILanguage(); }
  LANGID systemDefaultUILanguage() override { return GetSystemDefaultUILanguage(); }

 private:
  // Must stay declared before preferred_, which is looked up in it during construction.
  Dll kernel32_;
  DllFunction<GetThreadPreferredUILanguagesFn> preferred_;
};

LanguageFacts*& currentFacts() {
  static LanguageFacts* facts = nullptr;
  return facts;
}

LanguageFacts& facts() {
  if (currentFacts() == nullptr) {
    // Built the first time no substitute is set, so a run with substituted facts does not need the
    // kernel32 lookup.
    static WindowsLanguageFacts windowsFacts;
    return windowsFacts;
  }
  return *currentFacts();
}

// MUI_LANGUAGE_ID | MUI_MERGE_SYSTEM_FALLBACK | MUI_MERGE_USER_FALLBACK
constexpr DWORD kPreferredFlags = 0x34;

// The error texts come from kernel32's message table, the module of the call.
const void* const kKernel32Api = SYS_API(GetUserDefaultUILanguage);

// Calls the function twice: with a null buffer to learn the size in characters, terminators
// included, then to fill the buffer.
std::vector<uint16_t> systemList(LanguageFacts& f) {
  ULONG count = 0;
  ULONG size = 0;
  if (!f.threadPreferredUILanguages(kPreferredFlags, &count, nullptr, &size)) {
    VEX_THROW_SYS_AS(kKernel32Api, "GetThreadPreferredUILanguages (detect size) failed",
                     GetLastError(), "Locale::preferredLanguages");
  }
  // The extra element keeps the buffer non-empty for size 0, so the second call is not mistaken
  // for another size query.
  std::vector<wchar_t> buffer(size + 1, L'\0');
  if (!f.threadPreferredUILanguages(kPreferredFlags, &count, buffer.data(), &size)) {
    VEX_THROW_SYS_AS(kKernel32Api, "GetThreadPreferredUILanguages (get values) failed",
                     GetLastError(), "Locale::preferredLanguages");
  }
  // The list ends with the last identifier's terminator and the list's own;
  // a reported size below 2 is an empty list, never an underflow.
  if (size < 2) return {};
  // "0407" and "0409" with their NULs and the final one make size 11; length 9 keeps the NUL
  // between them and drops the last two. The minimum keeps the read inside the buffer if the
  // second call reports a larger size.
  const std::size_t length = std::min<std::size_t>(size - 2, buffer.size());
  return locale_detail::parseLanguageIds(tstrings::toUtf8(buffer.data(), length));
}

std::vector<uint16_t> fallbackList(LanguageFacts& f) {
  std::vector<uint16_t> list;
  // The low word of a locale identifier is its language: 0x00010407 gives 0x0407.
  locale_detail::appendWithPrimary(list, static_cast<uint16_t>(f.threadLocale() & 0xFFFF));
  locale_detail::appendWithPrimary(list, f.userDefaultUILanguage());
  locale_detail::appendWithPrimary(list, f.systemDefaultUILanguage());
  // US English comes last, so the list is never empty and the user's own languages go first.
  locale_detail::appendWithPrimary(list, 1033);
  return list;
}

}  // namespace

// Keeps a pointer to `facts`, which must outlive this object. Saving the previous pointer lets
// scopes nest, provided they end in reverse order.
ScopedLanguageFacts::ScopedLanguageFacts(LanguageFacts& facts) : previous_(currentFacts()) {
  currentFacts() = &facts;
}

ScopedLanguageFacts::~ScopedLanguageFacts() { currentFacts() = previous_; }

std::vector<uint16_t> preferredLanguages() {
  LanguageFacts& languages = facts();
  if (languages.hasThreadPreferredUILanguages()) {
    QLOGF_AS(Info, "Locale::preferredLanguages", "%s", "PreferredUILanguages: Vista+");
    return systemList(languages);
  }
  QLOGF_AS(Info, "Locale::preferredLanguages", "%s", "PreferredUILanguages: XP fallback");
  return fallbackList(languages);
}

Locale preferredLocale() { return Locale::preferredOf(preferredLanguages()); }

}  // namespace locale_win
