#include "installer/existing_install.h"

#include <gtest/gtest.h>

#include "support/log_capture.h"
#include "support/scratch_registry.h"

namespace {

// Points HKEY_LOCAL_MACHINE of this process at a scratch key, so that the
// product key of these tests is their own (other test programs of the shared
// prefix use the real one at the same time).
class ProductKeyTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(scratch_.root(), scratch_.path().c_str(), 0,
                                           KEY_ALL_ACCESS, &machine_));
    ASSERT_EQ(ERROR_SUCCESS, RegOverridePredefKey(HKEY_LOCAL_MACHINE, machine_));
    // The redirection is in force: what goes to HKLM lands in the scratch key.
    HKEY probe = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyA(HKEY_LOCAL_MACHINE, "QuorProbe", &probe));
    RegCloseKey(probe);
    ASSERT_TRUE(hasKey("QuorProbe"));
  }
  void TearDown() override {
    RegOverridePredefKey(HKEY_LOCAL_MACHINE, nullptr);
    RegCloseKey(machine_);
  }

  void setString(const char* name, const char* value, DWORD type = REG_SZ) {
    ASSERT_EQ(ERROR_SUCCESS,
              RegSetKeyValueA(machine_, "SOFTWARE\\QuorSoft", name, type, value,
                              static_cast<DWORD>(strlen(value) + 1)));
  }
  void setDword(const char* name, DWORD value) {
    ASSERT_EQ(ERROR_SUCCESS, RegSetKeyValueA(machine_, "SOFTWARE\\QuorSoft", name, REG_DWORD,
                                             &value, sizeof value));
  }
  bool hasValue(const char* name) {
    return RegGetValueA(machine_, "SOFTWARE\\QuorSoft", name, RRF_RT_ANY, nullptr, nullptr,
                        nullptr) == ERROR_SUCCESS;
  }
  bool hasKey(const char* path) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(machine_, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
  }

  test_support::ScratchRegistryKey scratch_;
  HKEY machine_ = nullptr;
};

TEST_F(ProductKeyTest, ProductValueIsANonEmptyText) {
  std::string value = "untouched";
  EXPECT_FALSE(GetProductValue("InstallStatus", value));  // no product key
  setString("InstallStatus", "reinstall");
  setString("Empty", "");
  setString("Expand", "%TEMP%", REG_EXPAND_SZ);
  setDword("Number", 7);
  EXPECT_FALSE(GetProductValue("Missing", value));
  EXPECT_FALSE(GetProductValue("Empty", value));
  EXPECT_FALSE(GetProductValue("Number", value));
  EXPECT_EQ("untouched", value);
  EXPECT_TRUE(GetProductValue("InstallStatus", value));
  EXPECT_EQ("reinstall", value);
  EXPECT_TRUE(GetProductValue("Expand", value));
  EXPECT_EQ("%TEMP%", value);
}

TEST_F(ProductKeyTest, ClearingTheStatusRemovesAnEmptyProductKey) {
  EXPECT_FALSE(ClearInstallStatus());
  setString("InstallStatus", "reinstall");
  EXPECT_TRUE(ClearInstallStatus());
  EXPECT_FALSE(hasKey("SOFTWARE\\QuorSoft"));

  setString("InstallStatus", "reinstall");
  setString("InstallerXmlURL", "https://example.invalid/x.xml");
  EXPECT_TRUE(ClearInstallStatus());
  EXPECT_FALSE(hasValue("InstallStatus"));
  EXPECT_TRUE(hasValue("InstallerXmlURL"));

  RegDeleteKeyValueA(machine_, "SOFTWARE\\QuorSoft", "InstallerXmlURL");
  HKEY sub = nullptr;
  RegCreateKeyA(machine_, "SOFTWARE\\QuorSoft\\Quor Runtime Environment", &sub);
  RegCloseKey(sub);
  EXPECT_TRUE(ClearInstallStatus());
  EXPECT_TRUE(hasKey("SOFTWARE\\QuorSoft"));  // it still has a subkey
}

TEST_F(ProductKeyTest, StatusValuesAreReadAndCleared) {
  test_support::ScopedLogCapture log;
  EXPECT_EQ(0, ClearMSIStatus());
  EXPECT_TRUE(log.contains("Could not find HKEY_LOCAL_MACHINE, SOFTWARE\\QuorSoft registry key."));

  DWORD error = 11, extended = 12;
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, GetMSIStatus(error, extended));
  EXPECT_TRUE(log.contains("Could not open the registry key."));
  EXPECT_EQ(11u, error);

  setDword("MSIStatusError", 1603);
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, GetMSIStatus(error, extended));
  EXPECT_EQ(1603u, error);
  EXPECT_EQ(12u, extended);
  EXPECT_TRUE(log.contains("Could not get MSIStatusExtendedError registry value."));

  setDword("MSIStatusExtendedError", 77);
  EXPECT_EQ(0, GetMSIStatus(error, extended));
  EXPECT_EQ(77u, extended);

  EXPECT_EQ(0, ClearMSIStatus());
  EXPECT_FALSE(hasValue("MSIStatusError"));
  EXPECT_FALSE(hasValue("MSIStatusExtendedError"));
  EXPECT_EQ(0, ClearMSIStatus());  // nothing left to clear

  setString("MSIStatusError", "a text longer than four bytes");  // read reports more data
  EXPECT_EQ(0, ClearMSIStatus());
  EXPECT_FALSE(hasValue("MSIStatusError"));
}

TEST_F(ProductKeyTest, SilentInstallMarker) {
  RemoveSilentInstallMarker();  // nothing to remove
  EXPECT_EQ(0, SetSilentInstallMarker());
  EXPECT_TRUE(hasKey("SOFTWARE\\QuorSoft\\SilentInstall"));
  EXPECT_EQ(0, SetSilentInstallMarker());  // already there
  RemoveSilentInstallMarker();
  EXPECT_FALSE(hasKey("SOFTWARE\\QuorSoft\\SilentInstall"));
  EXPECT_TRUE(hasKey("SOFTWARE\\QuorSoft"));
}

}  // namespace
