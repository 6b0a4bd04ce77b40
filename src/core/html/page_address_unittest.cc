/*
 * Checks the escaping of module paths and the prefix test on addresses, including letter case,
 * near misses and empty input.
 */
#include "core/html/page_address.h"

#include <gtest/gtest.h>

namespace {

TEST(PageAddressTest, BaseUrlsEscapeWhatWouldChangeTheAddress) {
  // The bytes of a non-ASCII letter pass through unescaped. Its literal is split before "bung"
  // because the "b" would otherwise be read as another hex digit of \x9C.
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
  EXPECT_TRUE(page_address::isUnder("RES://c:%5CA%5CSETUP.EXE/host.js", base));
  // The two differ right after "setup.exe", a dot against a slash.
  EXPECT_FALSE(page_address::isUnder("res://C:%5Ca%5Csetup.exe.evil/x.html", base + "x"));
  EXPECT_FALSE(page_address::isUnder("res://C:%5Cb%5Csetup.exe/x.html", base));
  EXPECT_FALSE(page_address::isUnder("https://example.test/", base));
  EXPECT_FALSE(page_address::isUnder("anything", ""));
}

}  // namespace
