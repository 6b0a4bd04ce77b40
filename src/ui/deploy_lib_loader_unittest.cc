#include "ui/deploy_lib_loader.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <vector>

#include "platform/security.h"
#include "platform/tstrings_win.h"
#include "support/file_security.h"
#include "support/log_capture.h"
#include "support/scratch_registry.h"
#include "support/temp_dir.h"

namespace {

using test_support::ScopedLogCapture;

// A product home with the stand-in deploy library in its "bin" folder, and
// HKEY_LOCAL_MACHINE of this process (where the library reads its answers)
// pointed at a scratch key.
class DeployLibLoaderTest : public testing::Test {
 protected:
  void SetUp() override {
    bin_ = home_.path() + "\\bin";
    ASSERT_TRUE(CreateDirectoryW(tstrings::toUtf16(bin_).c_str(), nullptr));
  }
  // Must run before the loader is constructed. The FALSE lets the copy replace a deploy.dll that
  // is already there.
  void installDouble() {
    ASSERT_TRUE(CopyFileW(tstrings::toUtf16(QUOR_DEPLOY_DOUBLE).c_str(),
                          tstrings::toUtf16(bin_ + "\\deploy.dll").c_str(), FALSE));
  }
  // Creates the key if it is missing and overwrites an earlier value. The tests call it while a
  // loader is alive and expect the next query to follow, so an answer must take effect without
  // reloading the library.
  void answer(const char* name, DWORD value) {
    ASSERT_EQ(ERROR_SUCCESS, RegSetKeyValueA(machine_.machine(), "SOFTWARE\\QuorTestDouble\\Deploy",
                                             name, REG_DWORD, &value, sizeof value));
  }
  // A file that was never written gives an empty string, so a library that was not called shows up
  // as a failed search in the test rather than as a read error.
  std::string requests() {
    const std::string path = bin_ + "\\deploy.dll.requests";
    return test_support::fileExists(path) ? test_support::readFile(path) : std::string();
  }

  test_support::ScopedTempDir home_;
  std::string bin_;
  test_support::ScopedScratchMachine machine_;
};

TEST_F(DeployLibLoaderTest, LibraryThatCannotBeUsedIsAnErrorWithItsText) {
  const struct {
    const char* name;
    std::string home;
    const char* error;
  } cases[] = {
      {"no home", "", "quorHome is empty. Fail to load deploy lib"},
      {"no library", home_.path(), "Failed to load Deploy library"},
  };
  for (const auto& c : cases) {
    ScopedLogCapture log;
    try {
      DeployLibLoader loader(c.home);
      // Reached only when the constructor returns without throwing, which would otherwise pass
      // unnoticed.
      ADD_FAILURE() << c.name;
    } catch (const DeployLibLoader::DeployLibLoaderError& e) {
      EXPECT_STREQ(c.error, e.what()) << c.name;
    }
  }
  // A library without the entry point.
  wchar_t system[MAX_PATH];
  GetSystemDirectoryW(system, MAX_PATH);
  // The system's version.dll is a valid library that loads but does not export RegisterDeployEx.
  // Under the name deploy.dll it gets the constructor past loading and makes it fail at the lookup
  // of the entry point.
  ASSERT_TRUE(CopyFileW((std::wstring(system) + L"\\version.dll").c_str(),
                        tstrings::toUtf16(bin_ + "\\deploy.dll").c_str(), FALSE));
  ScopedLogCapture log;
  try {
    DeployLibLoader loader(home_.path());
    ADD_FAILURE() << "no entry point";
  } catch (const DeployLibLoader::DeployLibLoaderError& e) {
    EXPECT_STREQ("Failed to GetProcAddress(RegisterDeployEx)", e.what());
  }
  // The same failure must reach the log as well as the exception, together with the path that was
  // tried.
  EXPECT_TRUE(log.contains("Failed to GetProcAddress(RegisterDeployEx)"));
  EXPECT_TRUE(log.contains("DeployLib path is " + bin_ + "\\deploy.dll"));
}

// The runtime library beside a good deploy library is loaded only when it
// passes the deploy library's own check, as the deploy library must; else
// neither is loaded. (A file of another owner is the scenarios': this system
// gives a file's owner from the file system, not from what a program sets.)
TEST_F(DeployLibLoaderTest, ALibraryOthersCouldHaveWrittenIsRefused) {
  const std::string user = processUserSidText();
  const std::string everyone = "O:" + user + "D:(A;;FA;;;SY)(A;;FA;;;" + user + ")(A;;FA;;;WD)";
  wchar_t system[MAX_PATH];
  GetSystemDirectoryW(system, MAX_PATH);
  const std::string runtime = bin_ + "\\msvcr100.dll";
  const struct {
    const char* name;
    std::string path;
    const char* reason;
  } cases[] = {
      {"runtime library writable by everyone", runtime, "S-1-1-0 may write it"},
      {"deploy library writable by everyone", bin_ + "\\deploy.dll", "S-1-1-0 may write it"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    installDouble();
    ASSERT_TRUE(CopyFileW((std::wstring(system) + L"\\version.dll").c_str(),
                          tstrings::toUtf16(runtime).c_str(), FALSE));
    ASSERT_TRUE(test_support::setFileSecurity(
        c.path, everyone, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION));
    ScopedLogCapture log;
    try {
      DeployLibLoader loader(home_.path());
      ADD_FAILURE() << "loaded";
    } catch (const DeployLibLoader::DeployLibLoaderError& e) {
      EXPECT_STREQ("Failed to load Deploy library", e.what());
    }
    EXPECT_TRUE(log.contains("Failed to load Deploy library"));
    const std::vector<std::string> messages = log.messages();
    const bool named = std::any_of(messages.begin(), messages.end(), [&](const std::string& m) {
      return m.rfind(c.path + ": ", 0) == 0 && m.find(c.reason) != std::string::npos;
    });
    EXPECT_TRUE(named) << log.text();
    EXPECT_EQ(nullptr, GetModuleHandleW(tstrings::toUtf16(bin_ + "\\deploy.dll").c_str()));
    EXPECT_EQ(nullptr, GetModuleHandleW(tstrings::toUtf16(runtime).c_str()));
    EXPECT_EQ("", requests());
    ASSERT_TRUE(DeleteFileW(tstrings::toUtf16(runtime).c_str()));
    ASSERT_TRUE(DeleteFileW(tstrings::toUtf16(bin_ + "\\deploy.dll").c_str()));
  }
  // Trusted ones are loaded.
  installDouble();
  ASSERT_TRUE(CopyFileW((std::wstring(system) + L"\\version.dll").c_str(),
                        tstrings::toUtf16(runtime).c_str(), FALSE));
  DeployLibLoader loader(home_.path());
  EXPECT_NE(nullptr, GetModuleHandleW(tstrings::toUtf16(runtime).c_str()));
}

TEST_F(DeployLibLoaderTest, AnswersBecomeTheTypedResults) {
  installDouble();
  DeployLibLoader loader(home_.path());
  // Query 1: 1 enabled, 0 disabled, a failed call counts as enabled.
  answer("Answer1", 1);
  EXPECT_FALSE(loader.isQuorPluginDisabled());
  answer("Answer1", 0);
  EXPECT_TRUE(loader.isQuorPluginDisabled());
  // Answer1 is still 0 here, which by itself means disabled. The false expected after this block
  // therefore shows that the failed call's -1 is what counts.
  answer("Fail1", 1);
  {
    ScopedLogCapture log;
    EXPECT_EQ(-1, loader.QueryDeployForUserStatus(1, 0));
    EXPECT_TRUE(log.contains("RegisterDeployEx call failed"));
  }
  EXPECT_FALSE(loader.isQuorPluginDisabled());

  // Stored as 0xFFFFFFFF and read back as the signed answer -1, an error inside the library. Only
  // 1 means yes, so the result is false.
  answer("Answer2", static_cast<DWORD>(-1));
  EXPECT_FALSE(loader.isPreviousSecurityDecisionsExist());
  answer("Answer2", 1);
  {
    ScopedLogCapture log;
    EXPECT_TRUE(loader.isPreviousSecurityDecisionsExist());
    EXPECT_TRUE(log.contains("RegisterDeployEx: query userPreviousDecisionsExist"));
    EXPECT_TRUE(
        log.contains("RegisterDeployEx call returned query_res = 1 ( 1 - yes/ok, 0 - "
                     "no/(not found), -1 - error during execution)"));
    EXPECT_TRUE(log.contains("DeployLibLoader::isPreviousSecurityDecisionsExist() succeed"));
  }
  answer("Answer3", 1);
  EXPECT_TRUE(loader.doClearUserPreviousDecisions());
  // No Answer4 was set, so the reset must not report success merely because the clear before it
  // did.
  EXPECT_FALSE(loader.doResetUserPreviousDecisions());

  // What the library received: the days word is 30 for queries 2 and 3
  // only; the bytes of query 1 in full.
  const std::string seen = requests();
  // Eleven little-endian words: 2c000000 is the size 44, then 4, three reserved zeros and 2. The
  // seventh word is the flag of query 1, the other three flags are 0, and the last word is the
  // days.
  EXPECT_NE(std::string::npos, seen.find("query=1 days=0 bytes=2c000000"
                                         "04000000"
                                         "00000000"
                                         "00000000"
                                         "00000000"
                                         "02000000"
                                         "01000000"
                                         "00000000"
                                         "00000000"
                                         "00000000"
                                         "00000000\r\n"))
      << seen;
  // The space after the number ends the match, so days=300 would not pass for 30.
  EXPECT_NE(std::string::npos, seen.find("query=2 days=30 ")) << seen;
  EXPECT_NE(std::string::npos, seen.find("query=3 days=30 ")) << seen;
  EXPECT_NE(std::string::npos, seen.find("query=4 days=0 ")) << seen;
}

}  // namespace
