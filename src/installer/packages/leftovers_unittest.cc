#include "installer/packages/leftovers.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <shlobj.h>

#include "core/base/build_constants.h"
#include "installer/shared/fake_machine_facts.h"
#include "platform/sys_error.h"
#include "platform/tstrings_win.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace {

using installer_test::FakeFacts;
using test_support::fileExists;
using test_support::readFile;
using test_support::ScopedLogCapture;
using test_support::ScopedTempDir;
using test_support::writeFile;

TEST(BaseImageCacheTest, StaleBaseImagesOfThisFamilyAreDeleted) {
  ScopedTempDir dir;
  FakeFacts facts;
  facts.folders[CSIDL_COMMON_APPDATA] = tstrings::toUtf16(dir.path());
  SysInfo::ScopedSystemFacts machine(facts);
  const std::string image = "baseimage" + std::to_string(build_constants::kFamilyNumber);
  const std::string cache32 = dir.path() + "\\Varkol\\Quor\\installcache";
  const std::string cache64 = dir.path() + "\\Varkol\\Quor\\installcache_x64";

  RemoveBaseImageCache();  // no cache at all: nothing to do

  for (const std::string& cache : {cache32, cache64}) {
    ASSERT_EQ(0, SHCreateDirectoryExW(nullptr, tstrings::toUtf16(cache).c_str(), nullptr));
    writeFile(cache + "\\" + image, "stale");
    writeFile(cache + "\\baseimage2", "other family");
  }
  RemoveBaseImageCache();
  EXPECT_FALSE(fileExists(cache32 + "\\" + image));
  EXPECT_FALSE(fileExists(cache64 + "\\" + image));
  EXPECT_TRUE(fileExists(cache32 + "\\baseimage2"));
  EXPECT_TRUE(fileExists(cache64 + "\\baseimage2"));

  // One that cannot be deleted ends the step with an error.
  writeFile(cache32 + "\\" + image, "stale");
  writeFile(cache64 + "\\" + image, "stale");
  HANDLE holder = CreateFileW(tstrings::toUtf16(cache32 + "\\" + image).c_str(), GENERIC_READ, 0,
                              nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, holder);
  {
    ScopedLogCapture log;
    try {
      RemoveBaseImageCache();
      ADD_FAILURE() << "no error";
    } catch (const SysError& e) {
      EXPECT_NE(std::string::npos, std::string(e.what()).find("DeleteFile failed")) << e.what();
      EXPECT_EQ(static_cast<DWORD>(ERROR_SHARING_VIOLATION), e.code());
    }
    EXPECT_TRUE(log.contains("DeleteFile(" + cache32 + "\\" + image + ") failed with " +
                             sysErrorText(ERROR_SHARING_VIOLATION)))
        << log.text();
  }
  CloseHandle(holder);
  EXPECT_TRUE(fileExists(cache64 + "\\" + image));
}

class LegacyLaunchersTest : public ::testing::Test {
 protected:
  static void copyVersioned(const std::string& version, const std::string& to) {
    std::string name = version;
    for (char& c : name) c = c == '.' ? '_' : c;
    const std::string from = std::string(QUOR_VERSIONED_DIR) + "/versioned_" + name + ".exe";
    ASSERT_TRUE(CopyFileW(tstrings::toUtf16(from).c_str(), tstrings::toUtf16(to).c_str(), FALSE))
        << from;
  }

  ScopedTempDir system32_;
  ScopedTempDir syswow64_;
};

TEST_F(LegacyLaunchersTest, CopiesFromVersion8Build20OnAreDeleted) {
  FakeFacts facts;
  facts.folders[CSIDL_SYSTEM] = tstrings::toUtf16(system32_.path());
  facts.wow64Directory = tstrings::toUtf16(syswow64_.path());
  SysInfo::ScopedSystemFacts machine(facts);

  copyVersioned("8.0.250.3", system32_.file("quor.exe"));
  copyVersioned("8.0.10.5", system32_.file("quorw.exe"));
  writeFile(system32_.file("quorws.exe"), "no version information");
  copyVersioned("9.0.0.1", syswow64_.file("quor.exe"));
  copyVersioned("7.0.900.1", syswow64_.file("quorw.exe"));
  copyVersioned("9.0.0.1", syswow64_.file("quorws.exe"));
  copyVersioned("9.0.0.1", system32_.file("other.exe"));

  ScopedLogCapture log;
  RemoveLegacySystemLaunchers();
  EXPECT_FALSE(fileExists(system32_.file("quor.exe")));   // 8.0.250.3
  EXPECT_TRUE(fileExists(system32_.file("quorw.exe")));   // 8.0.10.5
  EXPECT_TRUE(fileExists(system32_.file("quorws.exe")));  // no version: kept
  EXPECT_FALSE(fileExists(syswow64_.file("quor.exe")));   // 9.0.0.1
  EXPECT_TRUE(fileExists(syswow64_.file("quorw.exe")));   // 7.0.900.1
  EXPECT_FALSE(
      fileExists(syswow64_.file("quorws.exe")));  // 9.0.0.1: the unreadable one stopped nothing
  EXPECT_TRUE(fileExists(system32_.file("other.exe")));  // not a launcher copy
  EXPECT_TRUE(
      log.contains("Keeping " + system32_.file("quorws.exe") + ": its version cannot be read"))
      << log.text();
}

TEST_F(LegacyLaunchersTest, AThirtyTwoBitLauncherReachesTheRealSystemFolder) {
  // Under WOW64 the system folder's name leads to the 32-bit one; the real
  // one is "Sysnative" in the Windows folder.
  ScopedTempDir windows;
  const std::string sysnative = windows.path() + "\\Sysnative";
  ASSERT_TRUE(CreateDirectoryW(tstrings::toUtf16(sysnative).c_str(), nullptr));
  FakeFacts facts;
  facts.wow64 = TRUE;
  facts.folders[CSIDL_SYSTEM] = tstrings::toUtf16(system32_.path());
  facts.folders[CSIDL_WINDOWS] = tstrings::toUtf16(windows.path());
  facts.wow64Directory = tstrings::toUtf16(syswow64_.path());
  SysInfo::ScopedSystemFacts machine(facts);
  copyVersioned("9.0.0.1", sysnative + "\\quor.exe");
  copyVersioned("9.0.0.1", syswow64_.file("quorw.exe"));
  copyVersioned("9.0.0.1", system32_.file("quorws.exe"));  // what the name would reach
  RemoveLegacySystemLaunchers();
  EXPECT_FALSE(fileExists(sysnative + "\\quor.exe"));
  EXPECT_FALSE(fileExists(syswow64_.file("quorw.exe")));
  EXPECT_TRUE(fileExists(system32_.file("quorws.exe")));
}

TEST_F(LegacyLaunchersTest, ThirtyTwoBitWindowsHasOneSystemFolder) {
  FakeFacts facts;
  facts.architecture = PROCESSOR_ARCHITECTURE_INTEL;
  facts.folders[CSIDL_SYSTEM] = tstrings::toUtf16(system32_.path());
  facts.wow64Directory = tstrings::toUtf16(syswow64_.path());
  SysInfo::ScopedSystemFacts machine(facts);
  copyVersioned("9.0.0.1", system32_.file("quor.exe"));
  copyVersioned("9.0.0.1", syswow64_.file("quor.exe"));
  RemoveLegacySystemLaunchers();
  EXPECT_FALSE(fileExists(system32_.file("quor.exe")));
  EXPECT_TRUE(fileExists(syswow64_.file("quor.exe")));
}

}  // namespace
