#include "installer/existing_install.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/base/build_constants.h"
#include "installer/fake_machine_facts.h"
#include "installer/msiexec.h"
#include "platform/tstrings_win.h"
#include "support/log_capture.h"
#include "support/scratch_registry.h"
#include "support/temp_dir.h"

namespace {

// Points HKEY_LOCAL_MACHINE of this process at a scratch key, so that the
// product key of these tests is their own (other test programs of the shared
// prefix use the real one at the same time).
class ProductKeyTest : public testing::Test {
 protected:
  void SetUp() override {
    machine_ = scratch_.machine();
    // The redirection is in force: what goes to HKLM lands in the scratch key.
    HKEY probe = nullptr;
    // Written through HKEY_LOCAL_MACHINE and looked up through machine_, which can match only if
    // both lead to the same place. A fatal failure in SetUp keeps the test body from running, so
    // the tests do not go on to change the real key.
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyA(HKEY_LOCAL_MACHINE, "QuorProbe", &probe));
    RegCloseKey(probe);
    ASSERT_TRUE(hasKey("QuorProbe"));
  }
  void setString(const char* name, const char* value, DWORD type = REG_SZ) {
    setStringIn("SOFTWARE\\QuorSoft", name, value, type);
  }
  void setStringIn(const std::string& key, const char* name, const char* value,
                   DWORD type = REG_SZ) {
    // The length includes the terminating zero, which GetProductValue requires. A missing key is
    // created along the way, so tests need not make the product key first.
    ASSERT_EQ(ERROR_SUCCESS, RegSetKeyValueA(machine_, key.c_str(), name, type, value,
                                             static_cast<DWORD>(strlen(value) + 1)));
  }
  void createKey(const std::string& path) {
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyA(machine_, path.c_str(), &key));
    RegCloseKey(key);
  }
  void setDword(const char* name, DWORD value) {
    ASSERT_EQ(ERROR_SUCCESS, RegSetKeyValueA(machine_, "SOFTWARE\\QuorSoft", name, REG_DWORD,
                                             &value, sizeof value));
  }
  bool hasValue(const char* name) {
    // No buffer is passed and any type is accepted, so this asks just whether the value exists.
    return RegGetValueA(machine_, "SOFTWARE\\QuorSoft", name, RRF_RT_ANY, nullptr, nullptr,
                        nullptr) == ERROR_SUCCESS;
  }
  bool hasKey(const char* path) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(machine_, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
  }

  test_support::ScopedScratchMachine scratch_;
  // Borrowed from scratch_; the fixture does not close it.
  HKEY machine_ = nullptr;
};

TEST_F(ProductKeyTest, ProductValueIsANonEmptyText) {
  std::string value = "untouched";
  EXPECT_FALSE(GetProductValue("InstallStatus", value));  // no product key
  setString("InstallStatus", "reinstall");
  // Stored as a lone terminating zero, which is a value that exists but holds no text.
  setString("Empty", "");
  setString("Expand", "%TEMP%", REG_EXPAND_SZ);
  setDword("Number", 7);
  EXPECT_FALSE(GetProductValue("Missing", value));
  EXPECT_FALSE(GetProductValue("Empty", value));
  EXPECT_FALSE(GetProductValue("Number", value));
  // One check covers the four failed calls above: none of them may have written to the argument.
  EXPECT_EQ("untouched", value);
  EXPECT_TRUE(GetProductValue("InstallStatus", value));
  EXPECT_EQ("reinstall", value);
  EXPECT_TRUE(GetProductValue("Expand", value));
  // The variable must not be expanded, although the type is REG_EXPAND_SZ.
  EXPECT_EQ("%TEMP%", value);
}

TEST_F(ProductKeyTest, ClearingTheStatusRemovesAnEmptyProductKey) {
  // Without a product key there is nothing to open, which is the one case that returns false.
  EXPECT_FALSE(ClearInstallStatus());
  setString("InstallStatus", "reinstall");
  EXPECT_TRUE(ClearInstallStatus());
  // InstallStatus was the key's sole content, so the key goes with it.
  EXPECT_FALSE(hasKey("SOFTWARE\\QuorSoft"));

  setString("InstallStatus", "reinstall");
  // A second value must keep the product key alive when the status is cleared.
  setString("InstallerXmlURL", "https://example.invalid/x.xml");
  EXPECT_TRUE(ClearInstallStatus());
  EXPECT_FALSE(hasValue("InstallStatus"));
  EXPECT_TRUE(hasValue("InstallerXmlURL"));

  RegDeleteKeyValueA(machine_, "SOFTWARE\\QuorSoft", "InstallerXmlURL");
  HKEY sub = nullptr;
  RegCreateKeyA(machine_, "SOFTWARE\\QuorSoft\\Quor Runtime Environment", &sub);
  RegCloseKey(sub);
  // The status is already gone, yet the result is true because the product key could be opened.
  EXPECT_TRUE(ClearInstallStatus());
  EXPECT_TRUE(hasKey("SOFTWARE\\QuorSoft"));  // it still has a subkey
}

TEST_F(ProductKeyTest, StatusValuesAreReadAndCleared) {
  test_support::ScopedLogCapture log;
  // The missing key is a success for clearing, but an error for the read that follows.
  EXPECT_EQ(0, ClearMSIStatus());
  EXPECT_TRUE(log.contains("Could not find HKEY_LOCAL_MACHINE, SOFTWARE\\QuorSoft registry key."));

  // The start values are distinct and are not stored anywhere, so an argument that was left alone
  // can be told from one that was read.
  DWORD error = 11, extended = 12;
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, GetMSIStatus(error, extended));
  EXPECT_TRUE(log.contains("Could not open the registry key."));
  EXPECT_EQ(11u, error);

  setDword("MSIStatusError", 1603);
  // The first value arrives even though the call fails: the code belongs to the second value,
  // which does not exist yet.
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
  // Unlike ClearInstallStatus, removing the marker leaves an empty product key in place.
  EXPECT_TRUE(hasKey("SOFTWARE\\QuorSoft"));
}

// The product's version keys, its uninstall registration and msiexec as a
// recording stand-in named by InstallerLocation, all in the scratch machine.
class ReinstallTest : public ProductKeyTest {
 protected:
  // The last part must equal the version this build is compiled with, as the code under test
  // derives the key from that constant.
  static constexpr const char* kVersionKey =
      "SOFTWARE\\QuorSoft\\Quor Runtime Environment\\9.3.0_17";
  // The two codes differ in the digits 64 and 32 near the end, so the recorded arguments show
  // which architecture was looked for.
  static constexpr const char* kCode64 = "{7E3B91C5-62AD-4F08-9B1E-3A86493017F0}";
  static constexpr const char* kCode32 = "{7E3B91C5-62AD-4F08-9B1E-3A83293017F0}";

  void SetUp() override {
    ProductKeyTest::SetUp();
    msiexec_ = installer_.file("msiexec.exe");
    ASSERT_TRUE(CopyFileW(tstrings::toUtf16(QUOR_RECORDARGS_PATH).c_str(),
                          tstrings::toUtf16(msiexec_).c_str(), FALSE));
    setStringIn("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Installer", "InstallerLocation",
                (installer_.path() + "\\").c_str());
  }

  // This build's version as its package registers it.
  void installVersion(const char* buildNumber, bool isStatic, bool registered,
                      const char* code = kCode64) {
    // Creating the subkey also creates the version key above it, so the version counts as
    // installed even when no build number is written.
    createKey(std::string(kVersionKey) + "\\MSI");
    if (buildNumber != nullptr) setStringIn(kVersionKey, "BuildNumber", buildNumber);
    setStringIn(std::string(kVersionKey) + "\\MSI", "FullVersion", "9.3.0_17-b21");
    setStringIn(std::string(kVersionKey) + "\\MSI", "MODE", isStatic ? "S" : "");
    if (registered) {
      // This registration is separate from the version key, which allows a version that is present
      // but unknown to the installer.
      createKey(std::string("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\") + code);
    }
  }
  void msiexecAnswers(int code) {
    test_support::writeFile(msiexec_ + ".exitcode", std::to_string(code));
  }
  // The arguments msiexec was started with, one entry per start.
  std::vector<std::string> msiexecStarts() { return test_support::recordedArguments(msiexec_); }

  test_support::ScopedTempDir installer_;
  std::string msiexec_;
};

TEST_F(ReinstallTest, TableOfInstalledBuilds) {
  // The first fields describe the machine, staticRun and silent are the arguments of the call, and
  // the rest is what must come out. msiexecCode matters only in rows where msiexec is started.
  struct Case {
    const char* name;
    bool installed;
    const char* buildNumber;  // nullptr: no value
    bool isStatic;
    bool registered;
    int msiexecCode;
    bool staticRun, silent;
    ReinstallCheck expected;
    const char* msiexecArgs;  // nullptr: not started
    std::vector<std::string> logged;
  };
  const std::string code = kCode64;
  // The rows follow the decision from step to step, with 21 as this build's number. The odd build
  // numbers show the parsing: "b22" counts as 0 and is replaced, " 22nd" counts as 22 and is kept,
  // and the huge one is held at 2147483647 instead of wrapping to something small. A null argument
  // string means the decision must fall before msiexec is reached.
  const Case cases[] = {
      {"not installed",
       false,
       "21",
       false,
       true,
       0,
       false,
       true,
       ReinstallCheck::Proceed,
       nullptr,
       {"Error Opening registry key SOFTWARE\\QuorSoft\\Quor Runtime Environment: 2",
        "No same version QPK exists"}},
      {"same build, silent",
       true,
       "21",
       false,
       true,
       0,
       false,
       true,
       ReinstallCheck::Proceed,
       "/x {7E3B91C5-62AD-4F08-9B1E-3A86493017F0} /qn",
       {"QPK with same version 9.3.0_17 exists on the system",
        "Existing build: 21 is same/older than current build: 21"}},
      {"older build, interactive",
       true,
       "20",
       false,
       true,
       0,
       false,
       false,
       ReinstallCheck::Proceed,
       "/x {7E3B91C5-62AD-4F08-9B1E-3A86493017F0} /qb!",
       {"Existing build: 20 is same/older than current build: 21"}},
      {"newer build",
       true,
       "22",
       false,
       true,
       0,
       false,
       true,
       ReinstallCheck::NewerBuildInstalled,
       nullptr,
       {"Existing build: 22 is newer than current build: 21"}},
      {"no build number",
       true,
       nullptr,
       false,
       true,
       0,
       false,
       false,
       ReinstallCheck::NewerBuildInstalled,
       nullptr,
       {"QuorKey.QueryValue(BuildNumber, Value); failed: 2"}},
      {"build number without digits reads as 0",
       true,
       "b22",
       false,
       true,
       0,
       false,
       true,
       ReinstallCheck::Proceed,
       "/x {7E3B91C5-62AD-4F08-9B1E-3A86493017F0} /qn",
       {"Existing build: 0 is same/older than current build: 21"}},
      {"build number read as atoi reads it",
       true,
       " 22nd",
       false,
       true,
       0,
       false,
       true,
       ReinstallCheck::NewerBuildInstalled,
       nullptr,
       {"Existing build: 22 is newer than current build: 21"}},
      {"huge build number",
       true,
       "99999999999999999999",
       false,
       true,
       0,
       false,
       true,
       ReinstallCheck::NewerBuildInstalled,
       nullptr,
       {"Existing build: 2147483647 is newer than current build: 21"}},
      {"static installed, run not static",
       true,
       "21",
       true,
       true,
       0,
       false,
       true,
       ReinstallCheck::Refused,
       nullptr,
       {}},
      {"static installed, static run",
       true,
       "21",
       true,
       true,
       0,
       true,
       true,
       ReinstallCheck::Proceed,
       "/x {7E3B91C5-62AD-4F08-9B1E-3A86493017F0} /qn",
       {}},
      {"not installed for the installer",
       true,
       "21",
       false,
       false,
       0,
       false,
       true,
       ReinstallCheck::Proceed,
       nullptr,
       {"GUID not found" + code + ":"}},
      {"uninstall fails: the run goes on",
       true,
       "21",
       false,
       true,
       1603,
       false,
       true,
       ReinstallCheck::Proceed,
       "/x {7E3B91C5-62AD-4F08-9B1E-3A86493017F0} /qn",
       {"uninstall 9.3.0_17 of " + code + " failed.  ErrorCode: 1603",
        "Uninstall existing QPK failed" + code + ":1603"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The rows share one scratch machine, so the product key and the registrations of the row
    // before are removed first.
    test_support::deleteRegistryTree(machine_, "SOFTWARE\\QuorSoft", 0);
    test_support::deleteRegistryTree(machine_,
                                     "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall", 0);
    DeleteFileW(tstrings::toUtf16(msiexec_ + ".starts").c_str());
    if (c.installed) installVersion(c.buildNumber, c.isStatic, c.registered);
    msiexecAnswers(c.msiexecCode);

    test_support::ScopedLogCapture log;
    EXPECT_EQ(c.expected, CheckReinstallCase(c.staticRun, c.silent));
    const std::vector<std::string> starts = msiexecStarts();
    if (c.msiexecArgs == nullptr) {
      // The message is evaluated only when the check fails, so front() is not called on an empty
      // vector.
      EXPECT_TRUE(starts.empty()) << starts.front();
    } else {
      // Fatal, because the next line reads the first entry. It also ends the remaining rows.
      ASSERT_EQ(1u, starts.size());
      // A silent run must pass /qn and an interactive one /qb!.
      EXPECT_EQ(c.msiexecArgs, starts[0]);
      EXPECT_TRUE(log.contains("Executor.exec(): \"" + msiexec_ + "\" " + c.msiexecArgs))
          << log.text();
    }
    for (const std::string& line : c.logged) {
      EXPECT_NE(std::string::npos, log.text().find(line)) << line << log.text();
    }
  }
}

TEST_F(ReinstallTest, ShippedLauncherLooksForThe32BitProduct) {
  // Registered under the 32-bit code alone, so looking for the 64-bit product would find nothing
  // and start no msiexec.
  installVersion("21", false, true, kCode32);
  // Describes a 32-bit process on 64-bit Windows, which makes the launcher's own architecture 32.
  SysInfo::BitnessFacts wow64(PROCESSOR_ARCHITECTURE_AMD64, TRUE);
  SysInfo::ScopedSystemFacts machine(wow64);
  EXPECT_EQ(ReinstallCheck::Proceed, CheckReinstallCase(false, true));
  const std::vector<std::string> starts = msiexecStarts();
  ASSERT_EQ(1u, starts.size());
  EXPECT_EQ(std::string("/x ") + kCode32 + " /qn", starts[0]);
}

TEST_F(ReinstallTest, MsiexecThatCannotBeStarted) {
  installVersion("21", false, true);
  DeleteFileW(tstrings::toUtf16(msiexec_).c_str());
  test_support::ScopedLogCapture log;
  // The path is known but the file is gone, so the system's error 2, file not found, is passed on
  // as the result.
  EXPECT_EQ(2, UninstallExistingQpk("9.3.0_17", 64, true, true));
  EXPECT_TRUE(
      log.contains("uninstall 9.3.0_17 of " + std::string(kCode64) + " failed.  ErrorCode: 2"));

  RegDeleteKeyValueA(machine_, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Installer",
                     "InstallerLocation");
  // With the location removed there is no path to start at all, which gives 1627 instead of 2.
  EXPECT_EQ(1627, RunMsiexecUninstall(kCode64, "9.3.0_17", true));
}

TEST_F(ReinstallTest, MsiexecPath) {
  std::string path = "untouched";
  ASSERT_TRUE(GetMsiexecPath(path));
  EXPECT_EQ(msiexec_, path);  // the value's trailing separator is not doubled

  // Windows Server 2003: the system folder, whatever the value says.
  installer_test::FakeFacts server;
  // Version 5.2 belongs to both Windows Server 2003 and Windows XP x64, so the product type is
  // what separates the two blocks below.
  server.major = 5;
  server.minor = 2;
  server.productType = VER_NT_SERVER;
  server.folders[CSIDL_SYSTEM] = L"C:\\WINDOWS\\system32";
  {
    SysInfo::ScopedSystemFacts machine(server);
    ASSERT_TRUE(GetMsiexecPath(path));
    // The folder comes from the faked system folder, although InstallerLocation is still set.
    EXPECT_EQ("C:\\WINDOWS\\system32\\msiexec.exe", path);
  }
  server.productType = VER_NT_WORKSTATION;  // Windows XP x64 reads the value
  {
    SysInfo::ScopedSystemFacts machine(server);
    ASSERT_TRUE(GetMsiexecPath(path));
    EXPECT_EQ(msiexec_, path);
  }

  RegDeleteKeyValueA(machine_, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Installer",
                     "InstallerLocation");
  path = "untouched";
  EXPECT_FALSE(GetMsiexecPath(path));
  // A failed lookup must leave the caller's string alone.
  EXPECT_EQ("untouched", path);
}

TEST_F(ReinstallTest, FamilyUpgradeComparesTheNewestInstalledFamily) {
  // The build under test is 9.3.0_17, so its family is 9.3. The 10.1 row shows that numbers are
  // compared and not text, where "10.1" would sort before "9.3" and pass for an older family. With
  // nothing installed there is nothing to upgrade.
  struct Case {
    std::vector<const char*> installed;
    bool upgrade;
  } cases[] = {
      {{}, false},
      {{"1.8.0_191"}, true},
      {{"9.2.0_05"}, true},
      {{"9.3.0_16"}, false},
      {{"9.3.0_17"}, false},
      {{"1.8.0_191", "9.3.0_16"}, false},  // the newest counts
      {{"10.1.0_01"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.installed));
    // Versions left from the row before would otherwise take part in the search for the newest.
    test_support::deleteRegistryTree(machine_, "SOFTWARE\\QuorSoft", 0);
    for (const char* version : c.installed) {
      // A version key with a home folder is enough for the version to be found here; no build
      // number or installer registration is needed.
      setStringIn(std::string("SOFTWARE\\QuorSoft\\Quor Runtime Environment\\") + version,
                  "QuorHome", "C:\\Quor");
    }
    test_support::ScopedLogCapture log;
    EXPECT_EQ(c.upgrade, IsThisAFamilyUpgrade());
    // The log is checked both ways: the message must also be absent when there is no upgrade.
    EXPECT_EQ(c.upgrade, log.contains("This is a Family Upgrade install"));
  }
}

}  // namespace
