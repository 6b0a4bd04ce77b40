/*
 * Checks the address functions from the bottom up: how a module path becomes a base address, which
 * addresses count as lying under such a base, and what the canonical form of an address is. The
 * longest table takes its base from resBaseUrl itself, so it also shows that the two halves agree
 * on escaping. Non-ASCII text is mostly written as byte escapes, which fixes the UTF-8 bytes
 * compared.
 */
#include "core/html/page_address.h"

#include <gtest/gtest.h>

namespace {

TEST(PageAddressTest, BaseUrlsEscapeWhatWouldChangeTheAddress) {
  // In the expected text the literal is split after \x9C because a hexadecimal escape takes every
  // hex digit that follows, and the "b" of "bung" is one. An empty path still gives the scheme and
  // the closing slash.
  const struct {
    const char* path;
    const char* url;
  } cases[] = {
      {"C:\\Setup Files\\setup.exe", "res://C:%5CSetup%20Files%5Csetup.exe/"},
      {"C:\\a\\quor-setup.exe", "res://C:%5Ca%5Cquor-setup.exe/"},
      {"C:\\100%\\#1?x.exe", "res://C:%5C100%25%5C%231%3Fx.exe/"},
      {"C:\\Übung\\setup.exe",
       "res://C:%5C\xC3\x9C"
       "bung%5Csetup.exe/"},
      {"", "res:///"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.url, page_address::resBaseUrl(c.path)) << c.path;
}

TEST(PageAddressTest, WhatIsUnderTheBase) {
  const std::string base = "res://C:%5Ca%5Csetup.exe/";
  EXPECT_TRUE(page_address::isUnder(base + "quorscrub.html", base));
  // Scheme, drive, folder and file all differ in case from the base, and folding makes them equal.
  EXPECT_TRUE(page_address::isUnder("RES://c:%5CA%5CSETUP.EXE/host.js", base));
  // The addresses part right after "setup.exe", where one goes on with "." and the base with "/".
  EXPECT_FALSE(page_address::isUnder("res://C:%5Ca%5Csetup.exe.evil/x.html", base + "x"));
  EXPECT_FALSE(page_address::isUnder("res://C:%5Cb%5Csetup.exe/x.html", base));
  EXPECT_FALSE(page_address::isUnder("https://example.test/", base));
  EXPECT_FALSE(page_address::isUnder("anything", ""));
}

TEST(PageAddressTest, TheFormsABrowserReportsAreTheOwnPages) {
  // The launcher under a user's folder with a space, a "#" and non-ASCII
  // letters in its path, as the program builds its base.
  const std::string path =
      "C:\\Users\\J\xC3\xBCrgen \xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD\\#1\\quor-setup.exe";
  const std::string base = page_address::resBaseUrl(path);
  // The rows below are built from or compared with this base, so a wrong one ends the test here
  // instead of failing row after row.
  ASSERT_EQ(
      "res://"
      "C:%5CUsers%5CJ\xC3\xBCrgen%20\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD%5C%231%5Cquor-setup.exe/",
      base);
  // The refused rows fail in two ways. Some differ from the base within its length: "%25231" keeps
  // its "%25" and so never equals the folder's "%231". Others match the whole base but leave a bad
  // name: "2%2Fquorscrub.html" decodes to a name with a slash, and "%2E%2E" to "..".
  const struct {
    std::string url;
    bool own;
  } cases[] = {
      {base + "quorscrub.html", true},
      {base, true},
      // Separators as the control reports them.
      {"res://C:\\Users\\J\xC3\xBCrgen \xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD\\%231\\quor-setup.exe/"
       "quorscrub.html",
       true},
      {"res://C:/Users/J\xC3\xBCrgen%20\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD/%231/quor-setup.exe/"
       "host.js",
       true},
      {"res://"
       "C:%5cUsers%5cJ\xC3\xBCrgen%20\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD%5c%231%5cquor-setup.exe/"
       "x.wxl",
       true},
      // Non-ASCII letters escaped as UTF-8, in either case.
      {"res://C:%5CUsers%5CJ%C3%BCrgen%20%D0%98%D0%B2%D0%B0%D0%BD%5C%231%5Cquor-setup.exe/"
       "quorscrub.html",
       true},
      {"RES://"
       "c:%5cusers%5cj\xC3\x9CRGEN%20\xD0\xB8\xD0\x92\xD0\x90\xD0\x9D%5C%231%5CQUOR-SETUP.EXE/"
       "QUORSCRUB_DRS.HTML",
       true},
      {base + "quorscrub.html?x=1#top", true},
      // Another module, another place, another scheme.
      {"res://C:%5CUsers%5CJ\xC3\xBCrgen%20\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD%5C%231%5Cother.exe/"
       "quorscrub.html",
       false},
      {"res://"
       "C:%5CUsers%5CJ\xC3\xBCrgen%20\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD%5C%231%5Cquor-setup.exe.evil/"
       "quorscrub.html",
       false},
      {"res://C:%5CUsers%5CJurgen%20\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD%5C%231%5Cquor-setup.exe/"
       "x.html",
       false},
      // "#" as syntax is not the folder's "#".
      {"res://C:%5CUsers%5CJ\xC3\xBCrgen%20\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD%5C#1%5Cquor-setup.exe/"
       "x.html",
       false},
      {"res://"
       "C:%5CUsers%5CJ\xC3\xBCrgen%20\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD%5C%25231%5Cquor-setup.exe/"
       "x.html",
       false},
      // Another page: a resource below another type, a path out of the file.
      {base + "23/quorscrub.html", false},
      {base + "2%2Fquorscrub.html", false},
      {base + "..", false},
      {base + "%2E%2E", false},
      {base + "..%5C..%5Cevil.exe/quorscrub.html", false},
      {base + "x.html%2F..%2F..%2Fevil.exe", false},
      {"javascript:alert(1)//" + base, false},
      {"http://example.test/" + base, false},
      {"http://example.test/quorscrub.html", false},
      {"about:blank", false},
      {"", false},
  };
  for (const auto& c : cases) {
    // Prints the address, since the rows carry no names of their own.
    EXPECT_EQ(c.own, page_address::isUnder(c.url, base)) << c.url;
  }
}

TEST(PageAddressTest, CanonicalForms) {
  // The row of capitals takes letters from separate branches of the folding: 0x141 goes to 0x142,
  // 0x178 to 0xFF, 0x3A3 to 0x3C3, 0x401 to 0x451 and 0x42F to 0x44F. The row with 0xFF and a lone
  // 0xC3 shows that bytes which are no complete sequence come through unchanged.
  const struct {
    const char* url;
    const char* canonical;
  } cases[] = {
      {"RES://C:%5CA%5cB\\c.EXE/", "res://c:/a/b/c.exe/"},
      {"a%20b%2Fc", "a b/c"},
      {"%25%23%3F%3f", "%25%23%3f%3f"},
      {"%2541", "%2541"},
      {"%", "%"},
      {"%4", "%4"},
      {"%zz", "%zz"},
      {"#?", "#?"},
      {"\xC3\x9C\xC3\x96\xC5\x81\xC5\xB8\xCE\xA3\xD0\x81\xD0\xAF",
       "\xC3\xBC\xC3\xB6\xC5\x82\xC3\xBF\xCF\x83\xD1\x91\xD1\x8F"},
      {"%C3%9C", "\xC3\xBC"},
      {"\xE6\x97\xA5\xE6\x9C\xAC", "\xE6\x97\xA5\xE6\x9C\xAC"},
      {"\xFF\xC3", "\xFF\xC3"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.canonical, page_address::canonical(c.url)) << c.url;
}

}  // namespace
