#include "installer/reporting/install_metrics.h"

#include <gtest/gtest.h>
#include <windows.h>

#include "core/base/build_constants.h"
#include "support/log_capture.h"
#include "support/scratch_registry.h"

namespace {

const char kCounters[] = "Software\\QpkMetrics";

class InstallMetricsTest : public testing::Test {
 protected:
  void SetUp() override { machine_ = scratch_.machine(); }
  void setDword(const char* name, DWORD value) {
    ASSERT_EQ(ERROR_SUCCESS,
              RegSetKeyValueA(machine_, kCounters, name, REG_DWORD, &value, sizeof value));
  }
  void setString(const char* name, const char* value) {
    ASSERT_EQ(ERROR_SUCCESS, RegSetKeyValueA(machine_, kCounters, name, REG_SZ, value,
                                             static_cast<DWORD>(strlen(value) + 1)));
  }
  bool has(const char* name) {
    return RegGetValueA(machine_, kCounters, name, RRF_RT_ANY, nullptr, nullptr, nullptr) ==
           ERROR_SUCCESS;
  }

  test_support::ScopedScratchMachine scratch_;
  HKEY machine_ = nullptr;
};

TEST_F(InstallMetricsTest, RunsAreCountedInTheRegistry) {
  std::string counted, updates, attempts;
  // Two failures of this version, then a success.
  EXPECT_EQ(0, GetUpdatedQpkMetrics(counted, 1603, updates, attempts));
  EXPECT_EQ(0, GetUpdatedQpkMetrics(counted, 1603, updates, attempts));
  EXPECT_EQ("ZZ", counted);
  EXPECT_EQ("2", attempts);
  EXPECT_EQ(build_constants::kFullVersion, HKLM32.open(kCounters).queryString("NewQpkVersion"));

  test_support::ScopedLogCapture log;
  EXPECT_EQ(0, GetUpdatedQpkMetrics(counted, 0, updates, attempts));
  EXPECT_EQ("false", counted);
  EXPECT_EQ("3", attempts);
  EXPECT_EQ("0", updates);
  EXPECT_FALSE(has("InstallAttempts"));
  EXPECT_FALSE(has("NewQpkVersion"));
  EXPECT_EQ(1u, HKLM32.open(kCounters).queryDword("MachineCount"));
  EXPECT_EQ(build_constants::kFullVersion, HKLM32.open(kCounters).queryString("QpkVersion"));
  EXPECT_NE(std::string::npos,
            log.text().find("GetUpdatedQpkMetrics() - MachineCounted: false, InstallAttempts: 3, "
                            "UpdateCount: 0"));

  EXPECT_EQ(0, GetUpdatedQpkMetrics(counted, 0, updates, attempts));
  EXPECT_EQ("true", counted);
  EXPECT_EQ("0", updates);
}

TEST_F(InstallMetricsTest, ValuesOfTheWrongTypeAreLoggedAndNotCounted) {
  setString("MachineCount", "1");
  test_support::ScopedLogCapture log;
  std::string counted, updates, attempts;
  EXPECT_EQ(0, GetUpdatedQpkMetrics(counted, 0, updates, attempts));
  EXPECT_EQ("XX", counted);
  EXPECT_NE(std::string::npos, log.text().find("GetQpkMetrics() - RegQueryValueEx(MachineCount)"));
}

TEST_F(InstallMetricsTest, TheOfferedCountIsTakenOnce) {
  setDword("OfferedSPCnt", 3);
  EXPECT_EQ(3, TakeOfferedSPCount());
  EXPECT_EQ(-1, TakeOfferedSPCount());
  setString("OfferedSPCnt", "3");
  EXPECT_EQ(-2, TakeOfferedSPCount());
}

TEST_F(InstallMetricsTest, DeployStatusAndRemoval) {
  EXPECT_EQ("YY", ReadDeployStatus());
  setDword("MachineCount", 1);
  EXPECT_EQ("YY", ReadDeployStatus());
  setString("RegDeployStatus", "D2");
  EXPECT_EQ("D2", ReadDeployStatus());

  test_support::ScopedLogCapture log;
  EXPECT_EQ(ERROR_SUCCESS, RemoveQpkMetrics());
  EXPECT_TRUE(log.contains("RemoveQpkMetrics() - QpkMetrics key successfully removed\n") ||
              log.text().find("QpkMetrics key successfully removed") != std::string::npos);
  EXPECT_FALSE(HKLM32.exists(kCounters));
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, RemoveQpkMetrics());
  EXPECT_NE(std::string::npos, log.text().find("RemoveQpkMetrics() - RegDeleteKeyEx(): Error:2"));
}

TEST_F(InstallMetricsTest, ReadingWithoutAKeyOpensTheCountersKey) {
  std::string text;
  DWORD number = 7;
  test_support::ScopedLogCapture log;
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, GetQpkMetrics(nullptr, "UpdateCount", number));
  EXPECT_EQ(7u, number);
  EXPECT_NE(std::string::npos,
            log.text().find("GetQpkMetrics() - RegOpenKeyEx(UpdateCount): Error:2"));
  setDword("UpdateCount", 4);
  EXPECT_EQ(ERROR_SUCCESS, GetQpkMetrics(nullptr, "UpdateCount", number));
  EXPECT_EQ(4u, number);
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, GetQpkMetrics(nullptr, "QpkVersion", text));
}

}  // namespace
