#include "removal/quor_scrub.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>

#include "installer/shared/service_settings.h"
#include "platform/reg_key.h"
#include "platform/sys_info.h"
#include "platform/tstrings_win.h"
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
  const struct {
    int answer;
    bool success;
    bool registrationStays;
  } cases[] = {{0, true, false},    {3010, true, false}, {1605, false, false},
               {1603, false, true}, {1618, false, true}, {1, false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    DeleteFileW(tstrings::toUtf16(msiexec_ + ".starts").c_str());
    registerProduct();
    answer(c.answer);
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
  HKLM32.open(service_settings::kServicesKeyPath, RegKey::Write)
      .setDword("UninstallTimeoutMs", 2000);
  registerProduct();
  test_support::writeFile(msiexec_ + ".exitcode", "hang");
  test_support::ScopedLogCapture log;
  int exitCode = 0;
  const DWORD start = GetTickCount();
  EXPECT_FALSE(uninstallProductCode(kCode, exitCode, msiexec_));
  EXPECT_LT(GetTickCount() - start, 2000u + 10000u);
  // The version counts as not removed, with the system's time-out code.
  EXPECT_EQ(1460, exitCode);
  EXPECT_TRUE(registered());
  EXPECT_TRUE(log.text().find("has not ended after 2000 ms; it is no longer waited for") !=
              std::string::npos)
      << log.text();
  // The stand-in still runs: it is ended here, not by the launcher.
  ASSERT_EQ(1u, test_support::recordedArguments(msiexec_).size());
  const std::string pid = test_support::readFile(msiexec_ + ".starts").substr(4);
  const HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE,
                                     static_cast<DWORD>(std::strtoul(pid.c_str(), nullptr, 10)));
  ASSERT_NE(nullptr, process);
  TerminateProcess(process, 0);
  WaitForSingleObject(process, 10000);
  CloseHandle(process);
}

TEST_F(QuorScrubTest, AVersionWithoutItsRuntimeKeyFailsWithoutRunningAnything) {
  int exitCode = 7;
  EXPECT_FALSE(QuorScrub::uninstallQPKVersion("1.7.0_51", true, exitCode));
  EXPECT_EQ(0, exitCode);
}

}  // namespace
}  // namespace qscrub
