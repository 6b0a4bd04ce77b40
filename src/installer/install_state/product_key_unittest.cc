#include "installer/install_state/product_key.h"

#include <gtest/gtest.h>

#include <string>

#include "installer/install_state/product_key_fixture.h"
#include "installer/shared/installed_products.h"
#include "support/log_capture.h"

namespace {

using installer_test::ProductKeyTest;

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
  EXPECT_FALSE(hasKey(productKey()));

  setString("InstallStatus", "reinstall");
  setString("InstallerXmlURL", "https://example.invalid/x.xml");
  EXPECT_TRUE(ClearInstallStatus());
  EXPECT_FALSE(hasValue("InstallStatus"));
  EXPECT_TRUE(hasValue("InstallerXmlURL"));

  RegDeleteKeyValueA(machine_, kProductKeyPath, "InstallerXmlURL");
  HKEY sub = nullptr;
  RegCreateKeyA(machine_, kRuntimesKeyPath, &sub);
  RegCloseKey(sub);
  EXPECT_TRUE(ClearInstallStatus());
  EXPECT_TRUE(hasKey(productKey()));  // it still has a subkey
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
  EXPECT_TRUE(hasKey(productKey("SilentInstall")));
  EXPECT_EQ(0, SetSilentInstallMarker());  // already there
  RemoveSilentInstallMarker();
  EXPECT_FALSE(hasKey(productKey("SilentInstall")));
  EXPECT_TRUE(hasKey(productKey()));
}

TEST_F(ProductKeyTest, InstallStatusIsReadAtMost511Characters) {
  EXPECT_EQ(std::nullopt, ReadInstallStatus());
  setString("InstallStatus", "reinstall");
  EXPECT_EQ(std::optional<std::string>("reinstall"), ReadInstallStatus());
  const std::string longStatus(600, 'r');
  setString("InstallStatus", longStatus.c_str());
  EXPECT_EQ(std::optional<std::string>(longStatus.substr(0, 511)), ReadInstallStatus());
}

TEST_F(ProductKeyTest, DeclineIsWrittenWhereThePingReadsIt) {
  RecordDecline();  // creates the key
  EXPECT_EQ("decline", textOf("InstallStatus"));
  EXPECT_EQ(std::optional<std::string>("decline"), ReadInstallStatus());
  EXPECT_TRUE(ClearInstallStatus());
  EXPECT_FALSE(hasKey(productKey()));
}

TEST_F(ProductKeyTest, RestartRequestsAreTextValuesReadOnceAndDeletedWhereFound) {
  test_support::ScopedLogCapture log;
  roles::RestartRequests none = ReadRestartRequests();
  EXPECT_FALSE(none.any());

  setString("IERESTART", "1");
  setDword("FIREFOXRESTART", 1);  // not a text: no request
  roles::RestartRequests requests = ReadRestartRequests();
  EXPECT_TRUE(requests.internetExplorer);
  EXPECT_FALSE(requests.firefox);
  EXPECT_NE(0u, requests.internetExplorerView);

  setString("FIREFOXRESTART", "");
  requests = ReadRestartRequests();
  EXPECT_TRUE(requests.internetExplorer);
  EXPECT_TRUE(requests.firefox);
  DeleteRestartRequests(requests);
  EXPECT_FALSE(hasValue("IERESTART"));
  EXPECT_FALSE(hasValue("FIREFOXRESTART"));

  // Only what was found is deleted: a request that came later stays.
  setString("IERESTART", "1");
  DeleteRestartRequests(none);
  EXPECT_TRUE(hasValue("IERESTART"));
}

}  // namespace
