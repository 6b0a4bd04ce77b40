#include "platform/file_utils.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <vector>

#include "platform/reg_key.h"
#include "platform/sys_error.h"
#include "platform/sys_info.h"
#include "platform/tstrings_win.h"
#include "platform/win_handles.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace {

using test_support::readFile;
using test_support::ScopedLogCapture;
using test_support::ScopedTempDir;
using test_support::writeFile;

std::string besideTheTests(const std::string& name) {
  const std::string self = SysInfo::getProcessModulePath();
  // The + 1 keeps the backslash. If there were none, npos + 1 would wrap to 0 and leave the bare
  // name.
  return self.substr(0, self.find_last_of('\\') + 1) + name;
}

TEST(FileUtilsTest, Paths) {
  struct Combine {
    const char* folder;
    const char* name;
    const char* path;
  };
  // The joining separator is a backslash, but separators inside the parts stay as they are: C:/x/
  // and y/z give C:/x\y/z. The name loses one leading separator at most, so two of them leave one
  // behind.
  const Combine combined[] = {
      {"C:\\x", "y", "C:\\x\\y"},       {"", "y", "y"},
      {"C:\\x\\\\", "/y", "C:\\x\\y"},  {"C:\\a\\", "\\b.txt", "C:\\a\\b.txt"},
      {"C:\\x", "", "C:\\x"},           {"C:/x/", "y/z", "C:/x\\y/z"},
      {"C:\\x", "\\\\y", "C:\\x\\\\y"}, {"\\", "y", "\\y"},
  };
  for (const Combine& c : combined) {
    EXPECT_EQ(c.path, FileUtils::combine(c.folder, c.name)) << c.folder << " + " << c.name;
  }

  // Mixed separators at the end go together, and a text of separators only becomes empty.
  const std::pair<const char*, const char*> stripped[] = {
      {"C:\\a\\/", "C:\\a"}, {"\\\\/", ""}, {"", ""}, {"a", "a"}, {"C:\\a\\b", "C:\\a\\b"}};
  for (const auto& c : stripped) EXPECT_EQ(c.second, FileUtils::stripTrailingSeparators(c.first));

  const std::pair<const char*, const char*> names[] = {
      {"C:\\a\\b.txt", "b.txt"}, {"C:/a/b", "b"}, {"b", "b"}, {"C:\\a\\", ""}, {"a/b\\c", "c"}};
  for (const auto& c : names) EXPECT_EQ(c.second, FileUtils::fileName(c.first));

  EXPECT_TRUE(FileUtils::isSeparator('/'));
  EXPECT_TRUE(FileUtils::isSeparator('\\'));
  EXPECT_FALSE(FileUtils::isSeparator(':'));
}

TEST(FileUtilsTest, ExistsForFilesAndFolders) {
  ScopedTempDir dir;
  // The name goes beyond ASCII, so its UTF-8 bytes must be converted to UTF-16 to reach the right
  // file.
  writeFile(dir.file(u8"d\u00e9j\u00e0.txt"), "x");
  EXPECT_TRUE(FileUtils::exists(dir.path()));
  EXPECT_TRUE(FileUtils::exists(dir.file(u8"d\u00e9j\u00e0.txt")));
  EXPECT_FALSE(FileUtils::exists(dir.file("missing.txt")));
}

TEST(FileUtilsTest, TempFilesAreNewAndNeverReused) {
  ScopedTempDir dir;
  // Occupy the next 99 numbers: the file must be made after them, and none
  // of them may be opened.
  const DWORD start = GetTickCount();
  // 99 and not 100, because createTempFile makes 100 tries from its own tick count. If the tick
  // has not moved since start, the 99 files use up all tries but the last, which finds start + 99
  // free.
  for (DWORD i = 0; i < 99; ++i) {
    writeFile(dir.path() + "\\vex" + std::to_string(start + i) + ".html", "keep");
  }
  const std::string path = FileUtils::createTempFile("vex", dir.path() + "\\", "html");
  const std::string name = FileUtils::fileName(path);
  EXPECT_EQ(dir.path() + "\\" + name, path);
  ASSERT_EQ(0u, name.find("vex"));
  // Cuts off the 3 characters of vex and the 5 of .html: vex12345.html has 13 characters, which
  // leaves 5 digits.
  const unsigned long number = std::stoul(name.substr(3, name.size() - 3 - 5));
  // Holds for a later tick as well: a tick within the occupied range runs on to start + 99, and
  // one past it is larger anyway.
  EXPECT_GE(number, static_cast<unsigned long>(start) + 99);
  EXPECT_EQ(".html", name.substr(name.size() - 5));
  EXPECT_EQ("", readFile(path));
  for (DWORD i = 0; i < 99; ++i) {
    EXPECT_EQ("keep", readFile(dir.path() + "\\vex" + std::to_string(start + i) + ".html"));
  }
  // The first temp file still exists, so its name cannot be given out again. The folder comes
  // without its trailing backslash this time.
  EXPECT_NE(path, FileUtils::createTempFile("vex", dir.path(), "html"));

  try {
    // Every try fails in the same way here, so the code reported is that of the missing folder and
    // not of a name in use.
    FileUtils::createTempFile("vex", dir.file("no-such-folder"), "html");
    FAIL() << "no exception";
  } catch (const SysError& e) {
    EXPECT_NE(std::string::npos,
              std::string(e.what()).find("FileUtils::createTempFile(): cannot create temp file"))
        << e.what();
    EXPECT_EQ(static_cast<DWORD>(ERROR_PATH_NOT_FOUND), e.code());
  }
}

TEST(FileUtilsTest, DeleteFileReportsFailures) {
  ScopedTempDir dir;
  const std::string path = dir.file("a.txt");
  writeFile(path, "a");
  FileUtils::deleteFile(path);
  EXPECT_FALSE(FileUtils::exists(path));

  // The capture starts after the successful deletion, so the records below belong to the two
  // failing calls.
  ScopedLogCapture log;
  try {
    FileUtils::deleteFile(path);
    FAIL() << "no exception";
  } catch (const SysError& e) {
    EXPECT_NE(std::string::npos,
              std::string(e.what()).find("FileUtils::deleteFile(): DeleteFile failed"))
        << e.what();
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), e.code());
  }
  EXPECT_FALSE(FileUtils::tryDeleteFile(path));
  auto records = log.records();
  // One record from the direct call and one from tryDeleteFile, which hides the exception but not
  // the log entry.
  ASSERT_EQ(2u, records.size());
  EXPECT_EQ("ERROR", records[0].level);
  EXPECT_EQ("FileUtils::deleteFile", records[0].function);
  EXPECT_EQ("DeleteFile(" + path + ") failed with " + sysErrorText(ERROR_FILE_NOT_FOUND),
            records[0].message);
}

// The deletions Windows does at the next restart, kept for the test's time.
class PendingRenames {
 public:
  PendingRenames() {
    try {
      // When the value cannot be read, the exception leaves existed_ false, and the destructor
      // then removes the value instead of restoring it.
      saved_ = key().queryValue(kValue);
      existed_ = true;
    } catch (const std::runtime_error&) {
    }
  }
  // Also runs when an ASSERT leaves the test early, so the machine's list is restored on a failed
  // test too. The type and bytes go back just as they were read.
  ~PendingRenames() {
    if (existed_) {
      RegSetValueExW(key().handle(), L"PendingFileRenameOperations", 0, saved_.type,
                     saved_.data.data(), static_cast<DWORD>(saved_.data.size()));
    } else {
      RegDeleteValueW(key().handle(), L"PendingFileRenameOperations");
    }
  }
  // The value's strings (a REG_MULTI_SZ), as UTF-8.
  std::vector<std::string> entries() const {
    const RegKey::Value value = key().queryValue(kValue);
    std::vector<std::string> result;
    const wchar_t* text = reinterpret_cast<const wchar_t*>(value.data.data());
    const std::size_t count = value.data.size() / sizeof(wchar_t);
    // An empty string is an entry here and not the end of the list, because a pending deletion is
    // a path followed by an empty new name. A path and three terminators give the path and two
    // empty strings.
    for (std::size_t i = 0; i < count;) {
      std::size_t end = i;
      while (end < count && text[end] != L'\0') ++end;
      result.push_back(tstrings::toUtf8(text + i, end - i));
      i = end + 1;
    }
    return result;
  }

 private:
  static constexpr const char* kValue = "PendingFileRenameOperations";
  // Opens the key anew for each use. The temporary lives to the end of the full expression, which
  // covers the registry call that uses its handle.
  static RegKey key() {
    return HKLM.open("System\\CurrentControlSet\\Control\\Session Manager", RegKey::Write);
  }
  RegKey::Value saved_;
  bool existed_ = false;
};

TEST(FileUtilsTest, PersistentFileIsDeletedNowOrAtRestart) {
  ScopedTempDir dir;
  const std::string missing = dir.file("missing.txt");
  const std::string free = dir.file("free.txt");
  const std::string held = dir.file("held.txt");
  writeFile(free, "f");
  writeFile(held, "h");
  ScopedLogCapture log;
  FileUtils::deletePersistentFile(missing);  // nothing to do
  FileUtils::deletePersistentFile(free);
  EXPECT_FALSE(FileUtils::exists(free));
  // Neither the missing file nor the free one may leave a record: the first is noticed before a
  // deletion is tried, the second is deleted at the first attempt.
  EXPECT_TRUE(log.records().empty());

  // Must be made before the held file is scheduled, or the saved list would already contain the
  // test's entry.
  PendingRenames pending;
  {
    // Open without delete sharing: DeleteFile fails with a sharing violation.
    AutoHandle holder(CreateFileW(tstrings::toUtf16(held).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                  nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(isValidHandle(holder.get()));
    FileUtils::deletePersistentFile(held);
  }
  EXPECT_TRUE(FileUtils::exists(held));
  const std::vector<std::string> entries = pending.entries();
  auto entry = std::find(entries.begin(), entries.end(), "\\??\\" + held);
  // These two checks must stop the test before entry + 1 is read below.
  ASSERT_NE(entries.end(), entry);
  ASSERT_NE(entries.end(), entry + 1);
  EXPECT_EQ("", *(entry + 1));  // a deletion: no new name

  auto records = log.records();
  // The order shows the path taken: the failed immediate deletion first, then the note about the
  // restart.
  ASSERT_EQ(2u, records.size());
  EXPECT_EQ("DeleteFile(" + held + ") failed with " + sysErrorText(ERROR_SHARING_VIOLATION),
            records[0].message);
  EXPECT_EQ("INFO", records[1].level);
  EXPECT_EQ("FileUtils::deletePersistentFile", records[1].function);
  EXPECT_EQ("cannot delete file " + held + ", schedule deletion on reboot", records[1].message);
}

TEST(FileUtilsTest, VersionsOfProgramFiles) {
  const std::pair<const char*, FileUtils::FileVersion> cases[] = {
      {"versioned_8_0_250_3.exe", {8, 0, 250, 3}},
      {"versioned_9_0_0_1.exe", {9, 0, 0, 1}},
      {"versioned_8_0_10_5.exe", {8, 0, 10, 5}},
      {"versioned_7_0_900_1.exe", {7, 0, 900, 1}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.second, FileUtils::getFileVersion(besideTheTests(c.first))) << c.first;
  }
  // The test program's own version resource: all 16 bits of each number.
  EXPECT_EQ((FileUtils::FileVersion{1, 2, 65535, 4}),
            FileUtils::getFileVersion(SysInfo::getProcessModulePath()));
}

TEST(FileUtilsTest, VersionOfAFileWithoutOneFails) {
  ScopedTempDir dir;
  const std::string text = dir.file("plain.txt");
  writeFile(text, "no version here");
  const std::string missing = dir.file("missing.exe");
  ScopedLogCapture log;
  // The order matters, since the records are checked by index below: the missing file first, then
  // the text file.
  for (const std::string& path : {missing, text}) {
    try {
      FileUtils::getFileVersion(path);
      FAIL() << path;
    } catch (const SysError& e) {
      EXPECT_NE(std::string::npos, std::string(e.what()).find("FileUtils::getFileVersion(): "
                                                              "getFileVersion(" +
                                                              path + ") failed"))
          << e.what();
      // The two files fail with different codes, so just a nonzero one is asked for. The log check
      // below pins the code of the missing file.
      EXPECT_NE(0u, e.code());
    }
  }
  auto records = log.records();
  ASSERT_EQ(2u, records.size());
  EXPECT_EQ("FileUtils::getFileVersion", records[0].function);
  EXPECT_EQ("GetFileVersionInfoSize for \"" + missing + "\" failed with " +
                sysErrorText(ERROR_FILE_NOT_FOUND),
            records[0].message);
  // Compares the beginning only, which leaves open what code the system gives for a file without a
  // version resource.
  EXPECT_EQ(0u, records[1].message.find("GetFileVersionInfoSize for \"" + text + "\" failed with "))
      << records[1].message;
}

TEST(PathLimitTest, PathLimitCountsCharactersAsTheSystemDoes) {
  EXPECT_TRUE(FitsPathLimit(std::string(259, 'a')));
  EXPECT_FALSE(FitsPathLimit(std::string(260, 'a')));
  // Two bytes of UTF-8 are one character.
  std::string accented;
  for (int i = 0; i < 259; ++i) accented += u8"\u00e9";
  EXPECT_TRUE(FitsPathLimit(accented));
}

}  // namespace
