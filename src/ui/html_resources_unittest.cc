// The HTML pages of the out-of-date version removal are reached through
// res:// addresses, which name a resource of type RT_HTML by the file name a
// page uses: every page, every file the pages load and every page's texts in
// every language must be carried under that name, in any case.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "core/locale/locales.h"
#include "platform/tstrings_win.h"
#include "support/launcher_module.h"

namespace ui {
namespace {

constexpr WORD kHtmlType = 23;  // RT_HTML

const char* const kPages[] = {"quorscrub", "quorscrub_versions", "quorscrub_progress",
                              "quorscrub_complete", "quorscrub_drs"};
const char* const kCompanions[] = {"runtime.js",        "host.js",           "l10n.js",
                                   "layout.js",         "rtutils.js",        "common.css",
                                   "masthead_left.png", "masthead_fill.png", "warning32.png",
                                   "info.png",          "loader.gif"};

// Every file name the pages reach, with how its content starts.
struct CarriedFile {
  std::string name;
  std::string start;
};

std::string startOf(const std::string& name) {
  const std::string extension = name.substr(name.rfind('.'));
  if (extension == ".html") return "<!DOCTYPE html>";
  if (extension == ".wxl") return "<?xml version=\"1.0\" encoding=\"utf-8\"?>";
  if (extension == ".png") return "\x89PNG\r\n\x1a\n";
  if (extension == ".gif") return "GIF89a";
  return "";  // scripts and the style sheet: any text
}

std::vector<CarriedFile> carriedFiles() {
  std::vector<CarriedFile> files;
  auto add = [&files](const std::string& name) { files.push_back({name, startOf(name)}); };
  for (const char* page : kPages) add(std::string(page) + ".html");
  for (const char* companion : kCompanions) add(companion);
  for (const char* page : kPages) {
    for (const Locale& locale : Locale::all())
      add(std::string(page) + "_" + locale.name() + ".wxl");
  }
  return files;
}

std::string upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

using HtmlResourcesTest = test_support::LauncherModuleTest;

TEST_F(HtmlResourcesTest, EveryFileOfThePagesIsCarriedUnderItsName) {
  const std::vector<CarriedFile> files = carriedFiles();
  ASSERT_EQ(5u + 11u + 55u, files.size());
  for (const CarriedFile& file : files) {
    SCOPED_TRACE(file.name);
    const std::wstring name = tstrings::toUtf16(upper(file.name));
    const HRSRC found = FindResourceW(module_, name.c_str(), MAKEINTRESOURCEW(kHtmlType));
    ASSERT_NE(nullptr, found);
    // The browser control asks by the name in the page, lower case here.
    EXPECT_EQ(found, FindResourceW(module_, tstrings::toUtf16(file.name).c_str(),
                                   MAKEINTRESOURCEW(kHtmlType)));
    const DWORD size = SizeofResource(module_, found);
    ASSERT_GT(size, file.start.size());
    const auto* data = static_cast<const char*>(LockResource(LoadResource(module_, found)));
    ASSERT_NE(nullptr, data);
    EXPECT_EQ(file.start, std::string(data, file.start.size()));
  }
}

}  // namespace
}  // namespace ui
