#include "installer/runner/au_settings_store.h"

#include <gtest/gtest.h>
#include <wincrypt.h>
#include <windows.h>

#include <cstring>

#include "installer/shared/policy_key.h"
#include "support/log_capture.h"
#include "support/scratch_registry.h"

namespace {

const char* const kPolicy = kPolicyKeyPath;
const char* const kChecker = kCheckerKeyPath;

class AuSettingsStoreTest : public testing::Test {
 protected:
  test_support::ScopedScratchMachine scratch_;
};

TEST_F(AuSettingsStoreTest, TheNewLayoutProtectsTheScheduleForTheMachine) {
  {
    au::Config config = au::MachineConfig(au::kLayoutFrom28);
    config.setSchedule({0x0208, 22, 5});
    config.setNotifyType(au::kNotifyBeforeDownload);
  }
  const RegKey checker = HKLM32.open(kChecker);
  EXPECT_EQ(1u, checker.queryDword("NotifyDownload"));
  EXPECT_EQ(0u, checker.queryDword("NotifyInstall"));
  // Base64 on one line of machine-protected data that opens to the 4 bytes.
  const std::string text = checker.queryString("UpdateSchedule");
  EXPECT_EQ(std::string::npos, text.find_first_of("\r\n"));
  DWORD size = 0;
  ASSERT_TRUE(
      CryptStringToBinaryA(text.c_str(), 0, CRYPT_STRING_BASE64, nullptr, &size, nullptr, nullptr));
  std::vector<BYTE> sealed(size);
  ASSERT_TRUE(CryptStringToBinaryA(text.c_str(), 0, CRYPT_STRING_BASE64, sealed.data(), &size,
                                   nullptr, nullptr));
  DATA_BLOB in{size, sealed.data()};
  DATA_BLOB out{};
  ASSERT_TRUE(CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, 0, &out));
  ASSERT_EQ(4u, out.cbData);
  uint32_t hour = 0;
  std::memcpy(&hour, out.pbData, 4);
  LocalFree(out.pbData);
  EXPECT_EQ(22u, hour);
  // Nothing in the policy key itself.
  EXPECT_THROW(HKLM32.open(kPolicy).queryDword("Frequency"), RegError);

  bool ok = false;
  EXPECT_EQ((au::Schedule{0x0208, 22, 5}), au::MachineConfig(au::kLayoutFrom28).getSchedule(&ok));
  EXPECT_TRUE(ok);
}

TEST_F(AuSettingsStoreTest, TheOldLayoutKeepsPlainValuesInThePolicyKey) {
  au::MachineConfig(au::kLayoutBefore28).setSchedule({0x4001, 3, 59});
  const RegKey policy = HKLM32.open(kPolicy);
  EXPECT_EQ(0x4001u, policy.queryDword("Frequency"));
  EXPECT_EQ(3u, policy.queryDword("UpdateSchedule"));
  EXPECT_EQ(59u, policy.queryDword("UpdateMin"));
  EXPECT_FALSE(HKLM32.exists(kChecker));
}

// Protected data that does not open here (from another machine), or opens
// to another size, is replaced by a fresh schedule.
TEST_F(AuSettingsStoreTest, ValuesThatDoNotOpenAreRescheduled) {
  au::MachineConfig(au::kLayoutFrom28).setSchedule({0x0101, 1, 1});
  au::RegistryStore store;
  struct Case {
    const char* name;
    std::string text;
    const char* logged;
  } cases[] = {
      {"another machine's", "AQAAANCMnd8BFdERjHoAwE/Cl+sBAAAAc2VjcmV0",
       "decryption failed, sysError="},
      {"eight bytes", store.toBase64(store.protect({1, 2, 3, 4, 5, 6, 7, 8})),
       "decrypted data has wrong size"},
      {"not Base64", "***", "string2binary (phase1) failed, sysError="},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HKLM32.open(kChecker, RegKey::Write).setString("Frequency", c.text);
    test_support::ScopedLogCapture log;
    bool ok = false;
    const au::Schedule fresh = au::MachineConfig(au::kLayoutFrom28).getSchedule(&ok);
    EXPECT_TRUE(ok);
    EXPECT_NE(std::string::npos, log.text().find(c.logged)) << log.text();
    EXPECT_NE(std::string::npos, log.text().find("getValue(DWORD) failed: "));
    EXPECT_EQ(fresh, au::MachineConfig(au::kLayoutFrom28).getSchedule(&ok));
  }
}

}  // namespace
