/*
 * Pins down which paths are accepted, their canonical spelling and the code each refused path
 * gives. Most checks go through canonicalOf, which folds result and error code into one string, so
 * a table row needs only a path and an expected text. Relative names depend on where the test
 * runs, so their expected values are built from the current directory.
 */
#include "core/settings/file_name.h"

#include <gtest/gtest.h>

#include <string>

#include "core/settings/settings_error.h"
#include "core/settings/settings_files.h"

namespace settings_impl {
namespace {

// The canonical text, or "code N".
std::string canonicalOf(const std::string& path) {
  // Codes from the constructor and from canonical() come out alike; exceptions of other types pass
  // through and fail the test.
  try {
    return FileName(path).canonical().path();
  } catch (const settings::Exception& e) {
    return "code " + std::to_string(e.code());
  }
}

TEST(FileNameTest, CanonicalNamesOfPathsWithDrive) {
  // The path is a std::string because one row holds a NUL, kept by its explicit length of 6. "C:x"
  // is refused since its single component is no drive yet contains a colon.
  struct Case {
    std::string path;
    std::string expected;
  } cases[] = {
      {"C:\\ProgramData\\Varkol\\Quor\\quor.settings.cfg",
       "C:/ProgramData/Varkol/Quor/quor.settings.cfg"},
      {"c:/a/b", "c:/a/b"},
      {"C:\\a\\\\b\\", "C:/a/b"},
      {"C:\\.\\a\\.\\b", "C:/a/b"},
      {"C:\\a\\..\\b", "C:/b"},
      {"C:\\a\\b\\..\\..\\c", "C:/c"},
      {"C:\\a\\..", "C:"},
      {"C:", "C:"},
      {"C:\\a b\\n\xC3\xA9.cfg", "C:/a b/n\xC3\xA9.cfg"},
      {"C:\\...\\x", "C:/.../x"},
      // ".." never climbs above the drive, and never strips it.
      {"C:\\..", "code 311"},
      {"C:\\..\\Windows", "code 311"},
      {"C:\\a\\..\\..\\b", "code 311"},
      // Device names, in any letter case and with an extension.
      {"C:\\CON", "code 311"},
      {"C:\\con", "code 311"},
      {"C:\\dir\\nul.txt", "code 311"},
      {"C:\\Lpt9\\x", "code 311"},
      {"C:\\COM1", "code 311"},
      {"C:\\aux .cfg", "code 311"},
      {"C:\\COM0", "C:/COM0"},
      {"C:\\CONSOLE", "C:/CONSOLE"},
      {"C:\\x.con", "C:/x.con"},
      // Forbidden characters.
      {"C:\\a<b", "code 311"},
      {"C:\\a>b", "code 311"},
      {"C:\\a:b", "code 311"},
      {"C:\\a\"b", "code 311"},
      {"C:\\a|b", "code 311"},
      {"C:\\a?b", "code 311"},
      {"C:\\a*b", "code 311"},
      {"C:\\a\tb", "code 311"},
      {std::string("C:\\a\0b", 6), "code 311"},
      {"C:x", "code 311"},
      {"dir\\C:\\x", "code 311"},
      {"\\C:\\x", "code 311"},
      // Nothing left, and network paths.
      {"", "code 311"},
      {"\\\\", "code 311"},
      {".\\.", "code 311"},
      {"\\\\server\\share\\x.cfg", "code 311"},
      // Text that is no UTF-8, or no character.
      {"C:\\\xC3", "code 312"},
      {"C:\\\xC0\xAF", "code 312"},
      {"C:\\\xED\xA0\x80", "code 312"},
  };
  for (const Case& c : cases) {
    // PrintToString makes control characters and broken UTF-8 readable in the failure message.
    EXPECT_EQ(c.expected, canonicalOf(c.path)) << testing::PrintToString(c.path);
  }
}

TEST(FileNameTest, LengthLimit) {
  // These 3 bytes plus 256 letters make 259, the longest path accepted; one letter more gives 310.
  // The path with ".." is 3 + 128 + 4 + 125 = 260 bytes and is refused although its canonical form
  // would be far shorter.
  const std::string base = "C:\\";
  EXPECT_EQ(259u, (base + std::string(256, 'a')).size());
  EXPECT_EQ("C:/" + std::string(256, 'a'), canonicalOf(base + std::string(256, 'a')));
  EXPECT_EQ("code 310", canonicalOf(base + std::string(257, 'a')));
  // The limit counts bytes, and applies before anything else but UTF-8.
  EXPECT_EQ("code 310",
            canonicalOf(base + std::string(128, 'a') + "\\..\\" + std::string(125, 'b')));
  std::string euros;
  // 86 characters of 3 bytes each, with the prefix, make 261 bytes but only 89 characters.
  for (int i = 0; i < 86; ++i) euros += "\xE2\x82\xAC";
  EXPECT_EQ("code 310", canonicalOf(base + euros));
  // Too long as well, but the UTF-8 check runs first and decides the code.
  EXPECT_EQ("code 312", canonicalOf(base + std::string(300, 'a') + "\xC3"));
}

TEST(FileNameTest, RelativeAndRootedNamesFollowTheCurrentDirectory) {
  const FileName current = FileName(files::currentDirectory()).canonical();
  const std::string& here = current.path();
  EXPECT_EQ(here + "/x.cfg", canonicalOf("x.cfg"));
  EXPECT_EQ(here + "/sub/x.cfg", canonicalOf(".\\sub\\.\\x.cfg"));
  // Needs a current directory at least one folder deep, since ".." directly below a bare drive
  // gives 311.
  const std::string parent = here.substr(0, here.rfind('/'));
  EXPECT_EQ(parent + "/x.cfg", canonicalOf("..\\x.cfg"));
  if (current.hasDrive()) {
    // "\dir" is on the current directory's drive.
    EXPECT_EQ(current.components()[0] + "/dir/x.cfg", canonicalOf("\\dir\\x.cfg"));
  } else {
    EXPECT_EQ("/dir/x.cfg", canonicalOf("/dir/x.cfg"));
    // Nothing stands between the root and "..", so there is no component to remove.
    EXPECT_EQ("code 311", canonicalOf("/.."));
  }
}

TEST(FileNameTest, CanonicalIsStable) {
  const FileName name = FileName("C:\\a\\..\\b\\.\\c").canonical();
  EXPECT_TRUE(name.isCanonical());
  EXPECT_TRUE(name.hasDrive());
  EXPECT_EQ(name.path(), name.canonical().path());
  EXPECT_EQ(u"C:/b/c", name.widePath());
  // Already in its simplest spelling, yet not marked: the flag is set by canonical(), not deduced
  // from the text.
  EXPECT_FALSE(FileName("C:\\b\\c").isCanonical());
}

TEST(FileNameTest, ParentDirectoriesNeedACanonicalName) {
  // The check comes before any folder is created, so the test leaves nothing on the disk.
  EXPECT_THROW(createParentDirectories(FileName("C:\\x\\y")), std::logic_error);
}

}  // namespace
}  // namespace settings_impl
