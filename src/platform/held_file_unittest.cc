#include "platform/held_file.h"

#include <gtest/gtest.h>

#include <windows.h>

#include "platform/tstrings_win.h"
#include "support/file_sharing.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace {

using test_support::fileExists;
using test_support::openError;
using test_support::readFile;
using test_support::ScopedLogCapture;
using test_support::ScopedTempDir;
using test_support::writeFile;

TEST(HeldFileTest, HeldFileCanBeReadButNotChangedReplacedOrDeleted) {
  ScopedTempDir dir;
  const std::string path = dir.file("package.msi");
  HeldFile held;
  std::string step;
  ASSERT_EQ(0u, WriteHeldFile("payload", 7, path, std::string(), held, step));
  ASSERT_TRUE(held.isHeld());

  EXPECT_EQ(static_cast<DWORD>(ERROR_SUCCESS), openError(path, GENERIC_READ, FILE_SHARE_READ));
  EXPECT_EQ(static_cast<DWORD>(ERROR_SHARING_VIOLATION),
            openError(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE));
  EXPECT_EQ(static_cast<DWORD>(ERROR_SHARING_VIOLATION),
            openError(path, DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE));
  EXPECT_FALSE(DeleteFileW(tstrings::toUtf16(path).c_str()));
  EXPECT_FALSE(
      MoveFileW(tstrings::toUtf16(path).c_str(), tstrings::toUtf16(dir.file("moved.msi")).c_str()));

  // Writing it again while it is held would be refused: the holder lets go
  // first.
  ASSERT_EQ(0u, WriteHeldFile("second", 6, path, std::string(), held, step));
  EXPECT_EQ("second", readFile(path));

  held.release();
  EXPECT_FALSE(held.isHeld());
  EXPECT_TRUE(DeleteFileW(tstrings::toUtf16(path).c_str()));
}

TEST(HeldFileTest, ADiscardedFileLosesItsNameAndLeavesNothingBehind) {
  ScopedTempDir dir;
  const std::string path = dir.file("package.msi");
  HeldFile held;
  std::string step;
  ASSERT_EQ(0u, WriteHeldFile("payload", 7, path, std::string(), held, step));
  ScopedLogCapture log;
  held.discard();
  EXPECT_FALSE(held.isHeld());
  EXPECT_EQ(0u, held.heldFolders());
  EXPECT_FALSE(test_support::fileExists(path));
  EXPECT_TRUE(log.contains("Removed " + path));
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileW(tstrings::toUtf16(dir.file("*")).c_str(), &found);
  int entries = 0;
  if (search != INVALID_HANDLE_VALUE) {
    do {
      if (found.cFileName[0] != L'.') ++entries;
    } while (FindNextFileW(search, &found));
    FindClose(search);
  }
  EXPECT_EQ(0, entries);
  held.discard();  // nothing held: nothing to do
}

TEST(HeldFileTest, TheFoldersOfThePathCannotBeRenamedWhileTheFileIsHeld) {
  ScopedTempDir dir;
  const std::string trusted = dir.file("data");
  const std::string working = trusted + "\\Mox\\Quor";
  ASSERT_TRUE(CreateDirectoryW(tstrings::toUtf16(trusted).c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryW(tstrings::toUtf16(trusted + "\\Mox").c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryW(tstrings::toUtf16(working).c_str(), nullptr));
  const std::string path = working + "\\package.msi";
  HeldFile held;
  std::string step;
  ASSERT_EQ(0u, WriteHeldFile("payload", 7, path, trusted, held, step));
  EXPECT_EQ(3u, held.heldFolders());

  auto rename = [](const std::string& from) {
    return MoveFileW(tstrings::toUtf16(from).c_str(), tstrings::toUtf16(from + ".moved").c_str());
  };
  for (const std::string& folder : {working, trusted + "\\Mox", trusted}) {
    EXPECT_FALSE(rename(folder)) << folder;
    EXPECT_FALSE(RemoveDirectoryW(tstrings::toUtf16(folder).c_str())) << folder;
  }
  // Files can still be made beside the package; the folders stay.
  writeFile(working + "\\other.txt", "x");
  EXPECT_EQ("payload", readFile(path));

  held.release();
  EXPECT_EQ(0u, held.heldFolders());
  EXPECT_TRUE(rename(working));
}

TEST(HeldFileTest, ALinkAtThePathIsRemovedNotWrittenThrough) {
  ScopedTempDir dir;
  const std::string path = dir.file("package.msi");
  const std::string target = dir.file("someone else's file.dll");
  writeFile(target, "precious");
  ASSERT_TRUE(
      CreateHardLinkW(tstrings::toUtf16(path).c_str(), tstrings::toUtf16(target).c_str(), nullptr));
  HeldFile held;
  std::string step;
  ASSERT_EQ(0u, WriteHeldFile("payload", 7, path, std::string(), held, step));
  EXPECT_EQ("precious", readFile(target));
  EXPECT_EQ("payload", readFile(path));
  BY_HANDLE_FILE_INFORMATION information{};
  ASSERT_TRUE(GetFileInformationByHandle(held.handle(), &information));
  EXPECT_EQ(1u, information.nNumberOfLinks);

  // A second name made for the file before it is held is refused.
  held.release();
  const std::string alias = dir.file("alias.msi");
  ASSERT_TRUE(
      CreateHardLinkW(tstrings::toUtf16(alias).c_str(), tstrings::toUtf16(path).c_str(), nullptr));
  ScopedLogCapture log;
  EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_CORRUPT),
            HoldVerifiedFile(path, "payload", 7, held, step));
  EXPECT_EQ("Installer : Wrapper.VerifyFile ", step);
  EXPECT_TRUE(log.contains(path + " has 2 names, not one")) << log.text();
}

TEST(HeldFileTest, FileErrorsNameTheirStepAndCode) {
  ScopedTempDir dir;
  const std::string path = dir.file("package.msi");
  writeFile(path, "old");
  HANDLE other = CreateFileW(tstrings::toUtf16(path).c_str(), GENERIC_READ, 0, nullptr,
                             OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, other);
  writeFile(dir.file("file"), "a file");
  ASSERT_TRUE(CreateDirectoryW(tstrings::toUtf16(dir.file("folder")).c_str(), nullptr));
  struct Case {
    std::string path;
    DWORD code;
    const char* step;
  } cases[] = {
      {path, ERROR_SHARING_VIOLATION, "Installer : Wrapper.CreateFile "},
      {dir.file("missing\\package.msi"), ERROR_PATH_NOT_FOUND, "Installer : Wrapper.CreateFile "},
      // A file where a folder of the path should be.
      {dir.file("file\\package.msi"), ERROR_PATH_NOT_FOUND, "Installer : Wrapper.CreateFile "},
      // A folder where the package should be.
      {dir.file("folder"), ERROR_ACCESS_DENIED, "Installer : Wrapper.CreateFile "},
      {"", ERROR_PATH_NOT_FOUND, "Installer : Wrapper.CreateFile "},
      {dir.path() + "\\" + std::string(300, 'n'), ERROR_FILENAME_EXCED_RANGE,
       "Installer : Wrapper.CreateFile "},
  };
  for (const Case& c : cases) {
    HeldFile held;
    std::string step;
    EXPECT_EQ(c.code, WriteHeldFile("new", 3, c.path, std::string(), held, step)) << c.path;
    EXPECT_EQ(c.step, step);
    EXPECT_FALSE(held.isHeld());
  }
  CloseHandle(other);
  EXPECT_EQ("old", readFile(path));
}

TEST(HeldFileTest, AFileThatDiffersFromWhatWasWrittenIsRefused) {
  ScopedTempDir dir;
  const std::string path = dir.file("package.msi");
  const char* abc = "abc";
  struct Case {
    const char* content;  // someone changed the file after it was written
    const char* logged;
  } cases[] = {
      {"abd", " differs from what was written at byte 0"},
      {"abcd", " differs from what was written: 4 bytes instead of 3"},
      {"", " differs from what was written: 0 bytes instead of 3"},
  };
  for (const Case& c : cases) {
    writeFile(path, c.content);
    ScopedLogCapture log;
    HeldFile held;
    std::string step;
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_CORRUPT), HoldVerifiedFile(path, abc, 3, held, step));
    EXPECT_EQ("Installer : Wrapper.VerifyFile ", step);
    EXPECT_FALSE(held.isHeld());
    EXPECT_TRUE(log.text().find(path + c.logged) != std::string::npos) << log.text();
  }

  writeFile(path, "abc");
  HeldFile held;
  std::string step;
  EXPECT_EQ(0u, HoldVerifiedFile(path, abc, 3, held, step));
  EXPECT_TRUE(held.isHeld());
  held.release();

  EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND),
            HoldVerifiedFile(dir.file("gone.msi"), abc, 3, held, step));
  EXPECT_EQ("Installer : Wrapper.OpenFile ", step);
}

TEST(HeldFileTest, EveryByteIsCompared) {
  // A change past the first block of the comparison, in the last byte.
  ScopedTempDir dir;
  const std::string path = dir.file("package.msi");
  std::string expected(3 * 1024 * 1024 + 17, 'p');
  std::string changed = expected;
  changed.back() = 'q';
  writeFile(path, changed);
  ScopedLogCapture log;
  HeldFile held;
  std::string step;
  EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_CORRUPT),
            HoldVerifiedFile(path, expected.data(), expected.size(), held, step));
  EXPECT_FALSE(held.isHeld());
  EXPECT_TRUE(log.contains(path + " differs from what was written at byte 3145728")) << log.text();
  writeFile(path, expected);
  EXPECT_EQ(0u, HoldVerifiedFile(path, expected.data(), expected.size(), held, step));
  EXPECT_TRUE(held.isHeld());
}

}  // namespace
