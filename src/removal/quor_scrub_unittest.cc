#include "removal/quor_scrub.h"

#include <gtest/gtest.h>
#include <windows.h>

#include "core/removal/product_code.h"
#include "installer/shared/installed_products.h"
#include "installer/shared/services_key.h"
#include "platform/reg_key.h"
#include "platform/sys_info.h"
#include "platform/tstrings_win.h"
#include "support/child_process.h"
#include "support/log_capture.h"
#include "support/scratch_registry.h"
#include "support/temp_dir.h"

namespace qscrub {
namespace {

const char kCode[] = "{26A24AE4-039D-4CA4-87B4-2F64180251F0}";
const char kUninstall[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

class QuorScrubTest : public testing::Test {
 protected:
  void SetUp() override {
    msiexec_ = dir_.path() + "\\msiexec.exe";
    ASSERT_TRUE(CopyFileW(tstrings::toUtf16(QUOR_RECORDARGS_PATH).c_str(),
                          tstrings::toUtf16(msiexec_).c_str(), FALSE));
  }
  void answer(int code) { test_support::writeFile(msiexec_ + ".exitcode", std::to_string(code)); }
  void registerProduct() {
    HKLM.open(std::string(kUninstall) + kCode, RegKey::Write).setString("DisplayName", "Quor");
  }
  bool registered() { return HKLM.exists(std::string(kUninstall) + kCode); }

  test_support::ScopedScratchMachine machine_;
  test_support::ScopedTempDir dir_;
  std::string msiexec_;
};

TEST_F(QuorScrubTest, TheRegistrationGoesOnlyWithTheProduct) {
  // 1605 is the row where the two results part: the uninstall counts as failed, yet the
  // registration goes, because the installer has nothing left to remove. 3010 is a success that
  // wants a restart.
  const struct {
    int answer;
    bool success;
    bool registrationStays;
  } cases[] = {{0, true, false},    {3010, true, false}, {1605, false, false},
               {1603, false, true}, {1618, false, true}, {1, false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    // Clears the record of the previous case's starts; otherwise the arguments compared below
    // would include them.
    DeleteFileW(tstrings::toUtf16(msiexec_ + ".starts").c_str());
    registerProduct();
    answer(c.answer);
    // No case answers this value, so an exit code left unwritten fails the comparison.
    int exitCode = 12345;
    EXPECT_EQ(c.success, uninstallProductCode(kCode, exitCode, msiexec_));
    EXPECT_EQ(c.answer, exitCode);
    EXPECT_EQ(c.registrationStays, registered());
    EXPECT_EQ(std::vector<std::string>{std::string("REBOOT=Suppress /x ") + kCode + " /qn"},
              test_support::recordedArguments(msiexec_));
  }
}

TEST_F(QuorScrubTest, AnMsiexecThatCannotStartIsRecordedAndTheRunGoesOn) {
  const std::string log = SysInfo::getTempDir() + "\\QuorScrub.log";
  // The note is appended, so text from an earlier run would break the exact comparison below.
  DeleteFileW(tstrings::toUtf16(log).c_str());
  registerProduct();
  int exitCode = 0;
  EXPECT_FALSE(uninstallProductCode(kCode, exitCode, dir_.path() + "\\missing\\msiexec.exe"));
  EXPECT_EQ(kMsiexecNotStarted, exitCode);
  EXPECT_TRUE(registered());
  EXPECT_EQ("Cannot execute msiexec.exe", test_support::readFile(log));
  DeleteFileW(tstrings::toUtf16(log).c_str());
}

TEST_F(QuorScrubTest, AnUninstallThatNeverEndsIsNoLongerWaitedFor) {
  HKLM32.open(services_key::kPath, RegKey::Write)
      .setDword("UninstallTimeoutMs", 2000);
  registerProduct();
  test_support::writeFile(msiexec_ + ".exitcode", "hang");
  test_support::ScopedLogCapture log;
  int exitCode = 0;
  const DWORD start = GetTickCount();
  EXPECT_FALSE(uninstallProductCode(kCode, exitCode, msiexec_));
  // The 10 seconds on top of the limit allow for a slow machine. The unsigned difference stays
  // right even if the tick count wraps.
  EXPECT_LT(GetTickCount() - start, 2000u + 10000u);
  // The version counts as not removed, with the system's time-out code.
  EXPECT_EQ(1460, exitCode);
  EXPECT_TRUE(registered());
  EXPECT_TRUE(log.text().find("has not ended after 2000 ms; it is no longer waited for") !=
              std::string::npos)
      << log.text();
  // The stand-in still runs: it is ended here, not by the launcher.
  EXPECT_EQ(1, test_support::endRecordedStarts(msiexec_));
  EXPECT_EQ(1u, test_support::recordedArguments(msiexec_).size());
}

TEST_F(QuorScrubTest, TheUpdatesCodesAreTriedOnlyWhenInstalled) {
  HKLM.open("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Installer", RegKey::Write)
      .setString("InstallerLocation", dir_.path() + "\\");
  // This version lies above 1.6.0_10, so a failed plain code is followed by the update codes,
  // counted down from 80 to 0.
  const std::string version = "1.7.0_80";
  HKLM32.open(std::string(kRuntimesKeyPath) + "\\" + version, RegKey::Write)
      .setString("JavaHome", "C:\\Quor");
  const std::string plain = QCleaner::getProductGUID(version, 32, false);
  // The code of one update as the fallback loop builds it; the last argument tells it from the
  // plain code.
  const auto ff = [](int update) {
    return QCleaner::getProductGUID("1.7.0_" + std::to_string(update), 32, true);
  };
  const auto run = [](const std::string& code) { return "REBOOT=Suppress /x " + code + " /qn"; };
  // The reported code follows the first answer other than 1605. With "1603 1605 1605" the plain
  // code's 1603 is kept over both later answers; with "1605 1603" the 1603 replaces the unknown
  // product; a success replaces whatever came before. The expected runs also fix the order, update
  // 80 before update 3, and show that codes without a registration are skipped.
  const struct {
    const char* name;
    std::vector<std::string> registered;  // besides the runtime key
    const char* answers;                  // msiexec's, start by start
    bool success;
    int exitCode;
    std::vector<std::string> runs;
  } cases[] = {
      {"a refusing version is asked once", {plain}, "1603", false, 1603, {run(plain)}},
      {"nothing known: the plain code's answer", {}, "1605", false, 1605, {run(plain)}},
      {"an installed update's code is tried",
       {ff(78)},
       "1605 0",
       true,
       0,
       {run(plain), run(ff(78))}},
      {"the first real failure is reported",
       {plain, ff(80), ff(3)},
       "1603 1605 1605",
       false,
       1603,
       {run(plain), run(ff(80)), run(ff(3))}},
      {"a real failure after an unknown product",
       {ff(12)},
       "1605 1603",
       false,
       1603,
       {run(plain), run(ff(12))}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DeleteFileW(tstrings::toUtf16(msiexec_ + ".starts").c_str());
    test_support::writeFile(msiexec_ + ".exitcode", c.answers);
    for (const std::string& code : c.registered) {
      // The 32-bit runtime's registration lives in the 32-bit view.
      HKLM32.open(std::string(kUninstall) + code, RegKey::Write).setString("DisplayName", "Quor");
    }
    int exitCode = 7;
    EXPECT_EQ(c.success, QuorScrub::uninstallQPKVersion(version, false, exitCode));
    EXPECT_EQ(c.exitCode, exitCode);
    EXPECT_EQ(c.runs, test_support::recordedArguments(msiexec_));
    for (const std::string& code : c.registered) {
      // The uninstall may have deleted the registration already, so a failure here does not
      // matter. One left behind would make the next case try additional codes.
      try {
        HKLM32.open(kUninstall, RegKey::Modify).deleteSubkey(code);
      } catch (const RegError&) {
      }
    }
  }
}

TEST_F(QuorScrubTest, AVersionWithoutItsRuntimeKeyFailsWithoutRunningAnything) {
  // Starts at 7 to show that the call itself resets the exit code to 0 before it looks for the
  // runtime key.
  int exitCode = 7;
  EXPECT_FALSE(QuorScrub::uninstallQPKVersion("1.7.0_51", true, exitCode));
  EXPECT_EQ(0, exitCode);
}

}  // namespace
}  // namespace qscrub
