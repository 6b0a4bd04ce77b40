#include "installer/install_state/install_flag.h"

#include <gtest/gtest.h>

#include <windows.h>

#include "installer/shared/fake_machine_facts.h"
#include "platform/tstrings_win.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace {

using installer_test::FakeFacts;
using test_support::fileExists;
using test_support::ScopedLogCapture;
using test_support::ScopedTempDir;
using test_support::writeFile;

// A machine whose user data folder is a fresh folder of the test's own.
class InstallFlagTest : public testing::Test {
 protected:
  InstallFlagTest() { facts_.localAppDataLow = tstrings::toUtf16(dir_.path()); }
  void TearDown() override { ReleaseInstallFlag(); }

  std::string flagPath() const { return dir_.path() + "\\Mox\\Quor\\QUOR_INSTALL_FLAG"; }

  ScopedTempDir dir_;
  FakeFacts facts_;
  SysInfo::ScopedSystemFacts machine_{facts_};
};

TEST_F(InstallFlagTest, PathIsBelowTheUserDataFolderWhoseFoldersItMakes) {
  std::string path;
  ASSERT_TRUE(GetInstallFlagPath(path));
  EXPECT_EQ(flagPath(), path);
  const DWORD attributes =
      GetFileAttributesW(tstrings::toUtf16(dir_.path() + "\\Mox\\Quor").c_str());
  ASSERT_NE(INVALID_FILE_ATTRIBUTES, attributes);
  EXPECT_TRUE(attributes & FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_FALSE(fileExists(path));
  ASSERT_TRUE(GetInstallFlagPath(path));  // the folders exist now
}

TEST_F(InstallFlagTest, HeldFlagIsInUseUntilReleasedWhichDeletesIt) {
  EXPECT_FALSE(IsInstallFlagInUse());
  ASSERT_TRUE(CreateInstallFlag());
  EXPECT_TRUE(IsInstallFlagHeld());
  EXPECT_TRUE(fileExists(flagPath()));
  EXPECT_TRUE(IsInstallFlagInUse());
  EXPECT_TRUE(fileExists(flagPath()));  // looking does not remove a held flag

  {
    ScopedLogCapture log;
    EXPECT_FALSE(CreateInstallFlag());  // it exists
    EXPECT_TRUE(log.contains("Fail to set installation flag, ErrorCode is 80")) << log.text();
  }
  EXPECT_TRUE(IsInstallFlagHeld());

  ReleaseInstallFlag();
  EXPECT_FALSE(IsInstallFlagHeld());
  EXPECT_FALSE(fileExists(flagPath()));
  EXPECT_FALSE(IsInstallFlagInUse());
  ReleaseInstallFlag();  // nothing held
}

TEST_F(InstallFlagTest, StaleFlagIsRemovedByTheFirstLook) {
  std::string path;
  ASSERT_TRUE(GetInstallFlagPath(path));
  writeFile(path, "left by a launcher that crashed");
  EXPECT_FALSE(IsInstallFlagInUse());
  EXPECT_FALSE(fileExists(path));
  EXPECT_TRUE(CreateInstallFlag());
}

TEST_F(InstallFlagTest, FlagOpenInAnotherProgramCountsAsInUse) {
  std::string path;
  ASSERT_TRUE(GetInstallFlagPath(path));
  writeFile(path, "");
  // A reader that does not allow deletion, as an installation in progress.
  HANDLE reader =
      CreateFileW(tstrings::toUtf16(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, reader);
  EXPECT_TRUE(IsInstallFlagInUse());
  EXPECT_FALSE(CreateInstallFlag());
  CloseHandle(reader);
  EXPECT_FALSE(IsInstallFlagInUse());
}

TEST_F(InstallFlagTest, UnusableFolderChainGivesNoFlag) {
  // "Mox" is a file: no folder can be made below it.
  writeFile(dir_.path() + "\\Mox", "not a folder");
  ScopedLogCapture log;
  std::string path = "untouched";
  EXPECT_FALSE(GetInstallFlagPath(path));
  EXPECT_EQ("untouched", path);
  EXPECT_TRUE(log.contains("Fail to create directory " + dir_.path() + "\\Mox, ErrorCode is 3"))
      << log.text();
  EXPECT_FALSE(IsInstallFlagInUse());
  EXPECT_TRUE(log.contains("Fail to get the file path for Quor install flag "));
  EXPECT_FALSE(CreateInstallFlag());
  EXPECT_FALSE(IsInstallFlagHeld());
}

TEST_F(InstallFlagTest, NoUserDataFolderGivesNoFlag) {
  facts_.knownFolderResult = E_FAIL;
  SysInfo::ScopedSystemFacts machine(facts_);
  ScopedLogCapture log;
  EXPECT_FALSE(IsInstallFlagInUse());
  EXPECT_FALSE(CreateInstallFlag());
  EXPECT_TRUE(log.contains("Fail to get the file path for Quor install flag "));
}

}  // namespace
