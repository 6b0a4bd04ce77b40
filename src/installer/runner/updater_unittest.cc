#include "installer/runner/updater.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <shlobj.h>

#include <vector>

#include "core/base/build_constants.h"
#include "core/base/exit_codes.h"
#include "installer/install_state/product_key.h"
#include "installer/runner/au_settings_store.h"
#include "installer/shared/fake_machine_facts.h"
#include "installer/shared/policy_key.h"
#include "installer/shared/services_key.h"
#include "platform/reg_key.h"
#include "platform/tstrings_win.h"
#include "support/child_process.h"
#include "support/launcher_module.h"
#include "support/log_capture.h"
#include "support/scratch_registry.h"
#include "support/temp_dir.h"

namespace {

const char* const kPolicyKey = kPolicyKeyPath;

bool logHas(const test_support::ScopedLogCapture& log, const std::string& text) {
  return log.text().find(text) != std::string::npos;
}

// A machine of the test's own: its registry (a scratch HKEY_LOCAL_MACHINE),
// msiexec.exe named by InstallerLocation and the registration program in
// the common files folder, both recording stand-ins, and the user's data
// folder.
class UpdaterTest : public test_support::LauncherModuleTest {
 protected:
  // Members are constructed before SetUp runs, so the scratch registry and the faked facts are
  // already in place when the keys and folders are filled here.
  void SetUp() override {
    LauncherModuleTest::SetUp();
    machine_ = scratch_.machine();
    msiexec_ = installerDir_.file("msiexec.exe");
    copyRecorder(msiexec_);
    // GetMsiexecPath depends on this value: without it InstallAutoUpdate ends with
    // kUpdaterToolFailed before anything is started.
    setString("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Installer", "InstallerLocation",
              installerDir_.path() + "\\");
    // Both common files folders lead to the same directory, so the registration program is found
    // whichever of the two is asked for.
    facts_.folders[CSIDL_PROGRAM_FILES_COMMONX86] = tstrings::toUtf16(commonFiles_.path());
    facts_.folders[CSIDL_PROGRAM_FILES_COMMON] = tstrings::toUtf16(commonFiles_.path());
    facts_.localAppDataLow = tstrings::toUtf16(userData_.path());
    registration_ = commonFiles_.path() + "\\Quor\\Quor Update\\qaureg.exe";
    // Two calls, since CreateDirectoryW makes one level at a time; the recorder can be copied to
    // registration_ only once both exist.
    CreateDirectoryW(tstrings::toUtf16(commonFiles_.path() + "\\Quor").c_str(), nullptr);
    CreateDirectoryW(tstrings::toUtf16(commonFiles_.path() + "\\Quor\\Quor Update").c_str(),
                     nullptr);
    copyRecorder(registration_);
  }

  // ASSERT_TRUE leaves just this helper when the copy fails: the failure is recorded, but the
  // calling SetUp goes on.
  static void copyRecorder(const std::string& as) {
    ASSERT_TRUE(CopyFileW(tstrings::toUtf16(QUOR_RECORDARGS_PATH).c_str(),
                          tstrings::toUtf16(as).c_str(), FALSE));
  }
  void setString(const std::string& key, const char* name, const std::string& value) {
    // The size includes the terminating zero, as REG_SZ data should.
    ASSERT_EQ(ERROR_SUCCESS, RegSetKeyValueA(machine_, key.c_str(), name, REG_SZ, value.c_str(),
                                             static_cast<DWORD>(value.size() + 1)));
  }
  void setDword(const std::string& key, const char* name, DWORD value) {
    ASSERT_EQ(ERROR_SUCCESS,
              RegSetKeyValueA(machine_, key.c_str(), name, REG_DWORD, &value, sizeof value));
  }
  void installedUpdater(const std::string& version) {
    setString(kUpdaterKeyPath, "AUVersion", version);
  }
  static void answers(const std::string& program, int code) {
    test_support::writeFile(program + ".exitcode", std::to_string(code));
  }
  // What msiexec was started with after its own path.
  std::string install(const char* form) const { return "/i \"" + package_ + "\" " + form + " /qn"; }
  static std::string uninstall() { return std::string("/x ") + kUpdaterProductCode + " /qn"; }
  std::string registration() const {
    return std::string("-r qpk ") + build_constants::kFullVersion;
  }

  test_support::ScopedScratchMachine scratch_;
  HKEY machine_ = nullptr;
  test_support::ScopedTempDir installerDir_, commonFiles_, userData_;
  installer_test::FakeFacts facts_;
  // Declared after facts_, which it refers to: members are destroyed in reverse order, so facts_
  // outlives it.
  SysInfo::ScopedSystemFacts scopedFacts_{facts_};
  std::string msiexec_, registration_;
  std::string package_ = "C:\\Users\\u\\AppData\\LocalLow\\Varkol\\Quor\\AU\\au.msi";
};

TEST_F(UpdaterTest, InstallsAndRegistersAsTheConfigurationSays) {
  struct Case {
    const char* name;
    const char* installed;  // AUVersion, or null
    bool oem, enabled;
    int msiexecAnswer, registrationAnswer;
    int expected;
    const char* form;  // the install's properties, or null when nothing is installed
    bool uninstalls, registers;
    const char* logged;
  };
  // clang-format off
  const Case cases[] = {
      {"fresh machine", nullptr, false, true, 0, 0, exit_code::kUpdaterInstalled,
       "ALLUSERS=1", false, true, "Auto Update is enabled"},
      {"disabled", nullptr, false, false, 0, 0, exit_code::kUpdaterInstalled,
       "DISABLE=1 ALLUSERS=1", false, true, "Auto Update is disabled via configuration settings"},
      {"OEM whatever the switch", nullptr, true, false, 0, 0, exit_code::kUpdaterInstalled,
       "ALLUSERS=1 OEMUPDATE=1", false, true, nullptr},
      {"same version", build_constants::kUpdaterVersion, false, true, 0, 0,
       exit_code::kUpdaterNotNewer, nullptr, false, false,
       "AU is not upgradable - Installed version >= the bundled version."},
      {"newer version", "9.0.0.0", false, true, 0, 0, exit_code::kUpdaterNotNewer,
       nullptr, false, false, nullptr},
      {"older version", "2.8.0.0", false, true, 0, 0, exit_code::kUpdaterInstalled,
       "ALLUSERS=1", true, true, nullptr},
      {"package fails", nullptr, false, true, 1603, 0, 1603,
       "ALLUSERS=1", false, false, "Auto Update install failed"},
      {"registration fails", nullptr, false, true, 0, 2, exit_code::kUpdaterToolFailed,
       "ALLUSERS=1", false, true, nullptr},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test_support::deleteRegistryTree(machine_, kProductKeyPath, 0);
    // Starts recorded for the previous row would otherwise be compared with this row's
    // expectations.
    DeleteFileW(tstrings::toUtf16(msiexec_ + ".starts").c_str());
    DeleteFileW(tstrings::toUtf16(registration_ + ".starts").c_str());
    if (c.installed != nullptr) installedUpdater(c.installed);
    answers(msiexec_, c.msiexecAnswer);
    answers(registration_, c.registrationAnswer);

    test_support::ScopedLogCapture log;
    EXPECT_EQ(c.expected, InstallAutoUpdate(c.oem, package_, c.enabled));
    // The order matters: the removal of the old updater has to be recorded before the installation
    // of the new one. For "older version" that makes two entries, for "same version" none.
    std::vector<std::string> expected;
    if (c.uninstalls) expected.push_back(uninstall());
    if (c.form != nullptr) expected.push_back(install(c.form));
    EXPECT_EQ(expected, test_support::recordedArguments(msiexec_));
    // A failed package must not be followed by a registration, whereas a failing registration
    // program is still recorded as started.
    EXPECT_EQ(c.registers ? std::vector<std::string>{registration()} : std::vector<std::string>{},
              test_support::recordedArguments(registration_));
    if (c.logged != nullptr) {
      EXPECT_TRUE(logHas(log, c.logged)) << log.text();
    }
  }
}

// Lets one of the two programs hang in turn and checks that InstallAutoUpdate gives up on it,
// while the program itself goes on running.
TEST_F(UpdaterTest, AProgramThatNeverEndsIsNoLongerWaitedFor) {
  // Shortens the updater's time limit to half a second. It is set once before the loop and governs
  // the wait for msiexec as well as the one for the registration program.
  HKLM32.open(services_key::kPath, RegKey::Write).setDword("UpdaterTimeoutMs", 500);
  struct Case {
    const char* name;
    bool msiexecHangs, registrationHangs;
    int expected;
    const char* logged;
  } cases[] = {
      {"the package's installation", true, false, static_cast<int>(ERROR_TIMEOUT),
       "Auto Update install failed"},
      {"the registration", false, true, exit_code::kUpdaterToolFailed, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DeleteFileW(tstrings::toUtf16(msiexec_ + ".starts").c_str());
    DeleteFileW(tstrings::toUtf16(registration_ + ".starts").c_str());
    test_support::writeFile(msiexec_ + ".exitcode", c.msiexecHangs ? "hang" : "0");
    test_support::writeFile(registration_ + ".exitcode", c.registrationHangs ? "hang" : "0");
    test_support::ScopedLogCapture log;
    // The two timeouts surface differently: the one of msiexec is returned as the installation's
    // own code, ERROR_TIMEOUT, while the one of the registration is merely a non-zero result and
    // becomes kUpdaterToolFailed.
    EXPECT_EQ(c.expected, InstallAutoUpdate(false, package_, true));
    EXPECT_TRUE(logHas(log, "has not ended after 500 ms; it is no longer waited for"))
        << log.text();
    if (c.logged != nullptr) {
      EXPECT_TRUE(logHas(log, c.logged)) << log.text();
    }
    // The stand-in still runs: it is ended here, not by the launcher.
    EXPECT_EQ(1, test_support::endRecordedStarts(c.msiexecHangs ? msiexec_ : registration_));
    // The registration comes only after an installation that ended.
    EXPECT_EQ(c.msiexecHangs ? 0u : 1u, test_support::recordedArguments(registration_).size());
  }
}

// Stores settings in the layout that fits the installed version, upgrades, and reads them back in
// the new layout. Both installed versions must stay older than kUpdaterVersion, or no upgrade
// would take place and nothing would be carried over.
TEST_F(UpdaterTest, AnUpgradeCarriesTheUsersSettingsIntoTheNewLayout) {
  const char* const kChecker = kCheckerKeyPath;
  struct Case {
    const char* installed;
    int layout;
  } cases[] = {{"2.7.10.3", au::kLayoutBefore28}, {"2.8.50.1", au::kLayoutFrom28}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.installed);
    test_support::deleteRegistryTree(machine_, kProductKeyPath, 0);
    installedUpdater(c.installed);
    {
      // The inner block ends this Config before InstallAutoUpdate opens its own on the same
      // settings.
      au::Config user = au::MachineConfig(c.layout);
      user.setSchedule({0x0410, 7, 35});
      user.setNotifyType(au::kNotifyBeforeInstall);
    }
    // Where the checker key does not exist yet, this stays empty, and the last check of the loop
    // then asks for a Frequency written by the upgrade.
    const std::string before = HKLM32.exists(kChecker)
                                   ? HKLM32.open(kChecker).queryString("Frequency", "")
                                   : std::string();
    DeleteFileW(tstrings::toUtf16(msiexec_ + ".starts").c_str());

    EXPECT_EQ(exit_code::kUpdaterInstalled, InstallAutoUpdate(false, package_, true));
    EXPECT_EQ((std::vector<std::string>{uninstall(), install("ALLUSERS=1")}),
              test_support::recordedArguments(msiexec_));
    au::Config now = au::MachineConfig(au::kLayoutFrom28);
    bool ok = false;
    EXPECT_EQ((au::Schedule{0x0410, 7, 35}), now.getSchedule(&ok));
    EXPECT_TRUE(ok);
    EXPECT_EQ(au::kNotifyBeforeInstall, now.getNotifyType());
    // Written again after the new package: protected anew, so another text.
    EXPECT_NE(before, HKLM32.open(kChecker).queryString("Frequency"));
  }
}

// Without an installed updater the upgrade branch is skipped, so InstallAutoUpdate neither reads
// old settings nor writes any.
TEST_F(UpdaterTest, AFreshInstallLeavesTheSettingsToTheNewUpdater) {
  test_support::ScopedLogCapture log;
  EXPECT_EQ(exit_code::kUpdaterInstalled, InstallAutoUpdate(false, package_, true));
  // The message comes from IsAUOlderThanQbt8, which is asked only during an upgrade; finding it
  // here would mean that the branch had been entered.
  EXPECT_TRUE(
      log.contains("Failed to determine AU version. Most probably there is no AU installed") ==
      false);
  HKEY policy = nullptr;
  // The open has to fail, which shows that no policy key was created; policy then holds no handle
  // that needs closing.
  EXPECT_NE(ERROR_SUCCESS, RegOpenKeyExA(machine_, kPolicyKey, 0, KEY_READ, &policy));
}

TEST_F(UpdaterTest, MissingToolsEndTheStepWithTheirCodes) {
  {
    // No InstallerLocation: no msiexec.exe to run.
    test_support::deleteRegistryTree(machine_, "SOFTWARE\\Microsoft", 0);
    test_support::ScopedLogCapture log;
    EXPECT_EQ(exit_code::kUpdaterToolFailed, InstallAutoUpdate(false, package_, true));
    EXPECT_TRUE(log.contains("Error: InstallAutoUpdate(), couldn't find WIPath"));
  }
  // Put back so that the second half gets past the search for msiexec and reaches the
  // registration.
  setString("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Installer", "InstallerLocation",
            installerDir_.path() + "\\");
  {
    // The registration program's folder cannot be named.
    facts_.folders.clear();
    test_support::ScopedLogCapture log;
    // The exception arises after the package was installed, hence the one recorded start of
    // msiexec despite the failure code.
    EXPECT_EQ(exit_code::kUpdaterRegistrationThrew, InstallAutoUpdate(false, package_, true));
    EXPECT_EQ(1u, test_support::recordedArguments(msiexec_).size());
  }
}

TEST_F(UpdaterTest, ACommandThatWouldBeCutIsNotRun) {
  // Older than the carried version, so an upgrade would begin with an uninstall; the empty
  // recording below proves that the length is checked before that.
  installedUpdater("2.8.0.0");
  // The path has 3 + 200 + 7 = 210 characters and the disabled form adds 33, which makes 243: any
  // msiexec path of more than 16 characters takes the command past 259.
  const std::string longPackage = "C:\\" + std::string(200, 'p') + "\\au.msi";
  test_support::ScopedLogCapture log;
  EXPECT_EQ(exit_code::kProcessFailed, InstallAutoUpdate(false, longPackage, false));
  EXPECT_TRUE(
      test_support::recordedArguments(msiexec_).empty());  // not even the old updater's removal
  EXPECT_TRUE(logHas(log, "The updater's msiexec command is longer than 259 characters"));

  // The limit counts characters as the system does.
  const std::string msiexec = "C:\\Windows\\system32\\msiexec.exe";
  // The msiexec path has 31 characters and the rest of the form 23, so 259 - 31 - 23 leaves 205
  // for the package: the command is then exactly 259 long, the longest still accepted.
  const std::string fits(259 - msiexec.size() - std::string("\"\" /i \"\" ALLUSERS=1 /qn").size(),
                         'a');
  EXPECT_TRUE(UpdaterInstallCommand(msiexec, fits, false, true).has_value());
  // One character more makes 260 and is refused.
  EXPECT_FALSE(UpdaterInstallCommand(msiexec, fits + "a", false, true).has_value());
  const std::string wide = fits.substr(2) + u8"\u00e9";  // two bytes, one character
  EXPECT_TRUE(UpdaterInstallCommand(msiexec, wide, false, true).has_value());
}

TEST_F(UpdaterTest, VersionChecks) {
  struct Case {
    const char* installed;
    bool upgradable, outdated, olderThan28, unknown;
  } cases[] = {
      {nullptr, true, false, false, true},
      {"2.7.99.99", true, true, true, false},
      {"2.8.0.0", true, true, false, false},
      {build_constants::kUpdaterVersion, false, false, false, false},
      {"10.0.0.0", false, false, false, false},
      {"not a version", true, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.installed == nullptr ? "none" : c.installed);
    test_support::deleteRegistryTree(machine_, kProductKeyPath, 0);
    if (c.installed != nullptr) installedUpdater(c.installed);
    test_support::ScopedLogCapture log;
    EXPECT_EQ(c.upgradable, IsAUUpgradable());
    EXPECT_EQ(c.outdated, IsAUOutdated());
    EXPECT_EQ(c.olderThan28, IsAUOlderThanQbt8());
    // Of the three checks only IsAUOlderThanQbt8 logs this, so the expectation also covers the
    // difference between "not older" and "not known", which both return false.
    EXPECT_EQ(
        c.unknown,
        log.contains("Failed to determine AU version. Most probably there is no AU installed"));
  }
}

TEST_F(UpdaterTest, ExtractsTheCarriedPackageIntoTheUpdaterFolder) {
  answers(msiexec_, 0);
  EXPECT_EQ(exit_code::kUpdaterInstalled, ExtractAndInstallUpdater(module_, false, true));
  const std::string package = userData_.path() + "\\Varkol\\Quor\\AU\\au.msi";
  ASSERT_TRUE(test_support::fileExists(package));
  const std::vector<std::string> starts = test_support::recordedArguments(msiexec_);
  // A single start: with no updater installed there is no uninstall before the installation.
  ASSERT_EQ(1u, starts.size());
  EXPECT_EQ("/i \"" + package + "\" ALLUSERS=1 /qn", starts[0]);
  // Released after the installation: another run can write it again.
  EXPECT_EQ(exit_code::kUpdaterInstalled, ExtractAndInstallUpdater(module_, false, true));

  // A launcher without the package.
  EXPECT_EQ(exit_code::kUpdaterPackageMissing,
            ExtractAndInstallUpdater(GetModuleHandleW(nullptr), false, true));
}

TEST_F(UpdaterTest, FoldersThatCannotBeMadeEndTheStep) {
  // A file where the "Quor" folder belongs.
  CreateDirectoryW(tstrings::toUtf16(userData_.path() + "\\Varkol").c_str(), nullptr);
  // CreateDirectoryW reports that the name already exists, and the missing directory attribute
  // makes makeFolder refuse it. The first level, Varkol, is an existing folder and passes, so the
  // logged message has to name Quor.
  test_support::writeFile(userData_.path() + "\\Varkol\\Quor", "not a folder");
  test_support::ScopedLogCapture log;
  EXPECT_EQ(exit_code::kUpdaterFolderFailed, ExtractAndInstallUpdater(module_, false, true));
  EXPECT_TRUE(logHas(log, "Can not create the Quor directory to extract installer files."))
      << log.text();
  EXPECT_TRUE(test_support::recordedArguments(msiexec_).empty());
}

}  // namespace
