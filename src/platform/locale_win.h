// Where the user's preferred languages come from on Windows; tests put in
// the answers of another system.
#pragma once

#include <windows.h>

#include <vector>

#include "core/locale/locales.h"

namespace locale_win {

// The user's preferred languages, most preferred first (the system's list on
// Vista and later, the fallback list before); may throw.
std::vector<uint16_t> preferredLanguages();
// Locale::preferredOf(preferredLanguages()).
Locale preferredLocale();

class LanguageFacts {
 public:
  virtual ~LanguageFacts() = default;
  // False when kernel32 has no GetThreadPreferredUILanguages (before Vista).
  virtual bool hasThreadPreferredUILanguages() = 0;
  // GetThreadPreferredUILanguages, with its last error on failure.
  virtual BOOL threadPreferredUILanguages(DWORD flags, ULONG* count, wchar_t* buffer,
                                          ULONG* size) = 0;
  virtual LCID threadLocale() = 0;
  virtual LANGID userDefaultUILanguage() = 0;
  virtual LANGID systemDefaultUILanguage() = 0;
};

// Makes preferredLanguages ask `facts` while it lives.
class ScopedLanguageFacts {
 public:
  explicit ScopedLanguageFacts(LanguageFacts& facts);
  ~ScopedLanguageFacts();
  ScopedLanguageFacts(const ScopedLanguageFacts&) = delete;
  ScopedLanguageFacts& operator=(const ScopedLanguageFacts&) = delete;

 private:
  LanguageFacts* previous_;
};

}  // namespace locale_win
