/*
 * Runs the reader on small documents built from strings and compares the result and every field of
 * the options. The main test is a table of documents and languages; the others cover the length
 * limit, missing elements, the composed addresses and the form of country codes. No test needs a
 * network or a file.
 */
#include "core/services/options_document.h"

#include <gtest/gtest.h>

namespace {

using services::OnlineOptions;
using services::readOptionsDocument;

// The suffix goes into the offline options, the country address and the banner base, so one short
// word tells which entry these three came from. The status is passed whole, because the cases need
// "0" there as well.
std::string entry(const char* version, const char* language, const char* status,
                  const char* suffix) {
  return std::string("<information version=\"") + version + "\" xml:lang=\"" + language +
         "\"><offline-options>off-" + suffix + "</offline-options><post-status>" + status +
         "</post-status><cntry-lookup>https://country.example/" + suffix +
         "</cntry-lookup><msi-url>https://banners.example/" + suffix + "</msi-url></information>";
}

// The declaration and the comment stand before the root, so every document built here also checks
// that the reader gets past them to the root element.
std::string document(const std::string& entries) {
  return "<?xml version=\"1.0\"?><!-- options --><quor-update>" + entries + "</quor-update>";
}

// The status address is expected separately from the suffix, since the two can come from different
// entries: a later entry with status "0" replaces the other values but leaves the earlier address.
struct Case {
  const char* name;
  std::string text;
  const char* languageTag;
  int result;
  const char* statusAddress;
  const char* countrySuffix;  // which entry's other values were taken; "" none
};

// Covers which entry wins, when the reading stops, what the result says about the last entry read,
// and texts that are refused as a whole.
TEST(OptionsDocumentTest, TakesTheEntryOfTheUsersLanguageOverEnglish) {
  // Shared by two cases: a German user reads both entries and ends with the second, while a French
  // user matches neither tag and keeps the English values.
  const std::string enThenDe = document(entry("1.0", "en", "https://m.example/en", "en") +
                                        entry("1.0", "de", "https://m.example/de", "de"));
  const Case cases[] = {
      {"German user", enThenDe, "de", 1, "https://m.example/de", "de"},
      {"French user", enThenDe, "fr", 1, "https://m.example/en", "en"},
      {"English user stops at nothing but en",
       document(entry("1.0", "en", "https://m.example/en", "en") +
                entry("1.0", "en", "https://m.example/en2", "en2")),
       "en", 1, "https://m.example/en", "en"},
      {"the user's language first ends the reading",
       document(entry("1.0", "de", "https://m.example/de", "de") +
                entry("1.0", "en", "https://m.example/en", "en")),
       "de", 1, "https://m.example/de", "de"},
      {"version 2.0 is skipped",
       document(entry("1.0", "en", "https://m.example/en", "en") +
                entry("2.0", "de", "https://m.example/de", "de")),
       "de", 1, "https://m.example/en", "en"},
      {"post-status 0 is no address", document(entry("1.0", "en", "0", "en")), "en", 0, "", "en"},
      {"a later entry without address resets the result",
       document(entry("1.0", "en", "https://m.example/en", "en") + entry("1.0", "de", "0", "de")),
       "de", 0, "https://m.example/en", "de"},
      {"Simplified Chinese by its tag", document(entry("1.0", "zh", "https://m.example/zh", "zh")),
       "zh", 1, "https://m.example/zh", "zh"},
      {"other languages only", document(entry("1.0", "ja", "https://m.example/ja", "ja")), "de", 0,
       "", ""},
      {"another root",
       "<quor-updates>" + entry("1.0", "en", "https://m.example/", "en") + "</quor-updates>", "en",
       0, "", ""},
      {"not XML", "post-status", "en", 0, "", ""},
      {"empty", "", "en", 0, "", ""},
  };
  for (const Case& c : cases) {
    // Fresh options for every case, so an expected "" means that no entry wrote the field, not
    // that a previous case left it so.
    OnlineOptions options;
    EXPECT_EQ(c.result, readOptionsDocument(c.text, c.languageTag, options)) << c.name;
    EXPECT_EQ(c.statusAddress, options.statusAddress) << c.name;
    // The three expected values are derived from the suffix; an empty one stands for fields that
    // were never written.
    const std::string suffix = c.countrySuffix;
    EXPECT_EQ(suffix.empty() ? "" : "https://country.example/" + suffix, options.countryAddress)
        << c.name;
    EXPECT_EQ(suffix.empty() ? "" : "https://banners.example/" + suffix, options.bannerBase)
        << c.name;
    EXPECT_EQ(suffix.empty() ? "" : "off-" + suffix, options.offlineOptions) << c.name;
  }
}

// Tests both sides of the limit: a text of exactly kMaxOptionText characters is kept, a longer one
// is dropped whole and not cut.
TEST(OptionsDocumentTest, ValuesTooLongForTheirFieldAreAbsent) {
  // The prefix has 18 characters, so 240 more give 258, over the limit of 255, and 237 more give
  // exactly 255. The assertions stop the test if the limit changes and these lengths no longer lie
  // on either side of it.
  const std::string longAddress = "https://m.example/" + std::string(240, 'a');
  ASSERT_GT(longAddress.size(), services::kMaxOptionText);
  const std::string fitting = "https://m.example/" + std::string(237, 'a');
  ASSERT_EQ(services::kMaxOptionText, fitting.size());
  OnlineOptions options;
  // The overlong status address counts as absent, which is why the result is 0 although the
  // element is there.
  EXPECT_EQ(
      0, readOptionsDocument(
             document("<information version=\"1.0\" xml:lang=\"en\"><post-status>" + longAddress +
                      "</post-status><msi-url>" + longAddress + "</msi-url></information>"),
             "en", options));
  EXPECT_EQ("", options.statusAddress);
  EXPECT_EQ("", options.bannerBase);
  // The same options are used again; this works because the first reading left statusAddress
  // empty.
  EXPECT_EQ(
      1, readOptionsDocument(document("<information version=\"1.0\" xml:lang=\"en\"><post-status>" +
                                      fitting + "</post-status></information>"),
                             "en", options));
  EXPECT_EQ(fitting, options.statusAddress);
}

// The entry names only a status address, so the country address set beforehand must survive. It
// also gives xml:lang before version, as attribute order must not matter, and has a comma in the
// address, which must be kept.
TEST(OptionsDocumentTest, MissingElementsLeaveValuesAsTheyWere) {
  OnlineOptions options;
  options.countryAddress = "before";
  EXPECT_EQ(
      1, readOptionsDocument(document("<information xml:lang=\"en\" version=\"1.0\"><post-status>"
                                      "https://m.example/a,b</post-status></information>"),
                             "en", options));
  EXPECT_EQ("https://m.example/a,b", options.statusAddress);
  EXPECT_EQ("before", options.countryAddress);
}

TEST(OptionsDocumentTest, Addresses) {
  EXPECT_EQ("https://dl.example/update/9.3.0/9.3.0_17-b21.xml",
            services::optionsDocumentAddress("dl.example", "9.3.0_17", "9.3.0_17-b21"));
  // The base comes without a closing slash, since bannerAddress adds one; the tag goes in
  // unchanged, underscore included.
  EXPECT_EQ("https://b.example/x/QuorBanner_pt_BR.jpg",
            services::bannerAddress("https://b.example/x", "pt_BR"));
}

// "@[" and "`{" are the characters just outside A-Z and a-z, to catch a range that is off by one.
// "\xc3\x84" is one letter in UTF-8 but two bytes, so it passes the size check and must fail on
// the ranges. The value with a NUL is built with its length, as a plain literal would end at "D".
TEST(OptionsDocumentTest, CountryCodesAreTwoCapitalLetters) {
  const struct {
    std::string value;
    bool code;
  } cases[] = {
      {"DE", true},
      {"ZA", true},
      {"DEU", false},
      {"D", false},
      {"", false},
      {"de", false},
      {"%n", false},
      {"<>", false},
      {"D\n", false},
      {"\r\n", false},
      {std::string("D\0", 2), false},
      {"\xc3\x84", false},
      {"@[", false},
      {"`{", false},
      {"1A", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.code, services::isCountryCode(c.value)) << c.value;
  }
}

}  // namespace
