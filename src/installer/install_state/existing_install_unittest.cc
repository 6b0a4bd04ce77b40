#include "installer/install_state/existing_install.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

#include "core/base/build_constants.h"
#include "core/removal/product_code.h"
#include "installer/install_state/product_key_fixture.h"
#include "installer/shared/fake_machine_facts.h"
#include "installer/shared/installed_products.h"
#include "installer/shared/msiexec.h"
#include "installer/shared/services_key.h"
#include "platform/reg_key.h"
#include "platform/tstrings_win.h"
#include "support/child_process.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace {

using roles::ReinstallCheck;

const std::string kOwnVersion = build_constants::kProductVersion;
const std::string kOwnBuild = std::to_string(build_constants::kBuildNumber);
const std::string kOlderBuild = std::to_string(build_constants::kBuildNumber - 1);
const std::string kNewerBuild = std::to_string(build_constants::kBuildNumber + 1);

// A version of this build's numbers with other ones where given.
std::string versionOf(int major, int minor, int micro, int update) {
  const std::string updateText = (update < 10 ? "0" : "") + std::to_string(update);
  return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(micro) + "_" +
         updateText;
}

// The product's version keys, its uninstall registration and msiexec as a
// recording stand-in named by InstallerLocation, all in the scratch machine.
class ReinstallTest : public installer_test::ProductKeyTest {
 protected:
  const std::string kVersionKey = std::string(kRuntimesKeyPath) + "\\" + kOwnVersion;
  const std::string kCode64 = qscrub::QCleaner::getProductGUID(kOwnVersion, 64, false);
  const std::string kCode32 = qscrub::QCleaner::getProductGUID(kOwnVersion, 32, false);

  void SetUp() override {
    ProductKeyTest::SetUp();
    msiexec_ = installer_.file("msiexec.exe");
    ASSERT_TRUE(CopyFileW(tstrings::toUtf16(QUOR_RECORDARGS_PATH).c_str(),
                          tstrings::toUtf16(msiexec_).c_str(), FALSE));
    setStringIn("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Installer", "InstallerLocation",
                (installer_.path() + "\\").c_str());
  }

  // This build's version as its package registers it.
  void installVersion(const std::optional<std::string>& buildNumber, bool isStatic, bool registered,
                      const std::string& code) {
    createKey(kVersionKey + "\\MSI");
    if (buildNumber) setStringIn(kVersionKey, "BuildNumber", buildNumber->c_str());
    setStringIn(kVersionKey + "\\MSI", "FullVersion", build_constants::kFullVersion);
    setStringIn(kVersionKey + "\\MSI", "MODE", isStatic ? "S" : "");
    if (registered) {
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

// What is installed of this build's version, what the run is, and what the
// check must answer and start; built with named steps from
// ReinstallCase("name").
struct ReinstallCase {
  explicit ReinstallCase(const char* caseName) : name(caseName) {}

  // This version is installed with that build number (none: no value).
  ReinstallCase installed(std::optional<std::string> build) const {
    return with([&](ReinstallCase& c) {
      c.isInstalled = true;
      c.buildNumber = build;
    });
  }
  ReinstallCase staticInstallation() const {
    return with([](ReinstallCase& c) { c.isStatic = true; });
  }
  // Registered as installed, but not for the installer.
  ReinstallCase unregistered() const {
    return with([](ReinstallCase& c) { c.registered = false; });
  }
  ReinstallCase msiexecAnswers(int code) const {
    return with([&](ReinstallCase& c) { c.msiexecCode = code; });
  }
  ReinstallCase staticRun() const {
    return with([](ReinstallCase& c) { c.isStaticRun = true; });
  }
  ReinstallCase interactive() const {
    return with([](ReinstallCase& c) { c.silent = false; });
  }
  ReinstallCase answers(ReinstallCheck check) const {
    return with([&](ReinstallCase& c) { c.expected = check; });
  }
  // msiexec was started once with these arguments.
  ReinstallCase starts(std::string arguments) const {
    return with([&](ReinstallCase& c) { c.msiexecArgs = arguments; });
  }
  ReinstallCase logs(std::vector<std::string> lines) const {
    return with([&](ReinstallCase& c) { c.logged = lines; });
  }
  // Asked before the user agreed: nothing is uninstalled yet.
  ReinstallCase beforeAgreement() const {
    return with([](ReinstallCase& c) { c.uninstall = false; });
  }

  const char* name;
  bool isInstalled = false;
  std::optional<std::string> buildNumber;
  bool isStatic = false;
  bool registered = true;
  int msiexecCode = 0;
  bool isStaticRun = false;
  bool silent = true;
  bool uninstall = true;
  ReinstallCheck expected = ReinstallCheck::Proceed;
  std::optional<std::string> msiexecArgs;  // none: not started
  std::vector<std::string> logged;

 private:
  template <class F>
  ReinstallCase with(F change) const {
    ReinstallCase copy = *this;
    change(copy);
    return copy;
  }
};

TEST_F(ReinstallTest, TableOfInstalledBuilds) {
  const std::string code = kCode64;
  const std::string quiet = "/x " + code + " /qn";
  const std::string own = "current build: " + kOwnBuild;
  const ReinstallCase cases[] = {
      ReinstallCase("not installed")
          .logs({"Error Opening registry key " + std::string(kRuntimesKeyPath) + ": 2",
                 "No same version QPK exists"}),
      ReinstallCase("same build, silent")
          .installed(kOwnBuild)
          .starts(quiet)
          .logs({"QPK with same version " + kOwnVersion + " exists on the system",
                 "Existing build: " + kOwnBuild + " is same/older than " + own}),
      ReinstallCase("older build, interactive")
          .installed(kOlderBuild)
          .interactive()
          .starts("/x " + code + " /qb!")
          .logs({"Existing build: " + kOlderBuild + " is same/older than " + own}),
      ReinstallCase("newer build")
          .installed(kNewerBuild)
          .answers(ReinstallCheck::NewerBuildInstalled)
          .logs({"Existing build: " + kNewerBuild + " is newer than " + own}),
      ReinstallCase("no build number")
          .installed(std::nullopt)
          .interactive()
          .answers(ReinstallCheck::NewerBuildInstalled)
          .logs({"QuorKey.QueryValue(BuildNumber, Value); failed: 2"}),
      ReinstallCase("build number without digits reads as 0")
          .installed("b" + kNewerBuild)
          .starts(quiet)
          .logs({"Existing build: 0 is same/older than " + own}),
      ReinstallCase("build number read as atoi reads it")
          .installed(" " + kNewerBuild + "nd")
          .answers(ReinstallCheck::NewerBuildInstalled)
          .logs({"Existing build: " + kNewerBuild + " is newer than " + own}),
      ReinstallCase("huge build number")
          .installed("99999999999999999999")
          .answers(ReinstallCheck::NewerBuildInstalled)
          .logs({"Existing build: 2147483647 is newer than " + own}),
      ReinstallCase("static installed, run not static")
          .installed(kOwnBuild)
          .staticInstallation()
          .answers(ReinstallCheck::Refused),
      ReinstallCase("static installed, static run")
          .installed(kOwnBuild)
          .staticInstallation()
          .staticRun()
          .starts(quiet),
      ReinstallCase("not installed for the installer")
          .installed(kOwnBuild)
          .unregistered()
          .logs({"GUID not found" + code + ":"}),
      ReinstallCase("same build, interactive, before the user agreed")
          .installed(kOwnBuild)
          .interactive()
          .beforeAgreement()
          .answers(ReinstallCheck::UninstallPending),
      ReinstallCase("newer build, before the user agreed")
          .installed(kNewerBuild)
          .interactive()
          .beforeAgreement()
          .answers(ReinstallCheck::NewerBuildInstalled),
      ReinstallCase("static installed, run not static, before the user agreed")
          .installed(kOwnBuild)
          .staticInstallation()
          .interactive()
          .beforeAgreement()
          .answers(ReinstallCheck::Refused),
      ReinstallCase("uninstall fails: the run goes on")
          .installed(kOwnBuild)
          .msiexecAnswers(1603)
          .starts(quiet)
          .logs({"uninstall " + kOwnVersion + " of " + code + " failed.  ErrorCode: 1603",
                 "Uninstall existing QPK failed" + code + ":1603"}),
  };
  for (const ReinstallCase& c : cases) {
    SCOPED_TRACE(c.name);
    test_support::deleteRegistryTree(machine_, kProductKeyPath, 0);
    test_support::deleteRegistryTree(machine_,
                                     "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall", 0);
    DeleteFileW(tstrings::toUtf16(msiexec_ + ".starts").c_str());
    if (c.isInstalled) installVersion(c.buildNumber, c.isStatic, c.registered, code);
    msiexecAnswers(c.msiexecCode);

    test_support::ScopedLogCapture log;
    EXPECT_EQ(c.expected, CheckReinstallCase(c.isStaticRun, c.silent, c.uninstall));
    const std::vector<std::string> starts = msiexecStarts();
    if (!c.msiexecArgs) {
      EXPECT_TRUE(starts.empty()) << starts.front();
    } else {
      ASSERT_EQ(1u, starts.size());
      EXPECT_EQ(*c.msiexecArgs, starts[0]);
      EXPECT_TRUE(log.contains("Executor.exec(): \"" + msiexec_ + "\" " + *c.msiexecArgs))
          << log.text();
    }
    for (const std::string& line : c.logged) {
      EXPECT_NE(std::string::npos, log.text().find(line)) << line << log.text();
    }
  }
}

TEST_F(ReinstallTest, ShippedLauncherLooksForThe32BitProduct) {
  installVersion(kOwnBuild, false, true, kCode32);
  SysInfo::BitnessFacts wow64(PROCESSOR_ARCHITECTURE_AMD64, TRUE);
  SysInfo::ScopedSystemFacts machine(wow64);
  EXPECT_EQ(ReinstallCheck::Proceed, CheckReinstallCase(false, true));
  const std::vector<std::string> starts = msiexecStarts();
  ASSERT_EQ(1u, starts.size());
  EXPECT_EQ("/x " + kCode32 + " /qn", starts[0]);
}

TEST_F(ReinstallTest, MsiexecThatCannotBeStarted) {
  installVersion(kOwnBuild, false, true, kCode64);
  DeleteFileW(tstrings::toUtf16(msiexec_).c_str());
  test_support::ScopedLogCapture log;
  EXPECT_EQ(2, UninstallExistingQpk(kOwnVersion, 64, true, true));
  EXPECT_TRUE(
      log.contains("uninstall " + kOwnVersion + " of " + kCode64 + " failed.  ErrorCode: 2"));

  RegDeleteKeyValueA(machine_, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Installer",
                     "InstallerLocation");
  EXPECT_EQ(1627, RunMsiexecUninstall(kCode64, kOwnVersion, true));
}

TEST_F(ReinstallTest, AnUninstallThatNeverEndsIsNoLongerWaitedFor) {
  HKLM32.open(services_key::kPath, RegKey::Write)
      .setDword("UninstallTimeoutMs", 500);
  installVersion(kOwnBuild, false, true, kCode64);
  test_support::writeFile(msiexec_ + ".exitcode", "hang");
  test_support::ScopedLogCapture log;
  EXPECT_EQ(static_cast<int>(ERROR_TIMEOUT), UninstallExistingQpk(kOwnVersion, 64, true, true));
  EXPECT_TRUE(
      log.contains("uninstall " + kOwnVersion + " of " + kCode64 + " failed.  ErrorCode: 1460"))
      << log.text();
  // The stand-in still runs: it is ended here, not by the launcher.
  EXPECT_EQ(1, test_support::endRecordedStarts(msiexec_));
}

TEST_F(ReinstallTest, MsiexecPath) {
  std::string path = "untouched";
  ASSERT_TRUE(GetMsiexecPath(path));
  EXPECT_EQ(msiexec_, path);  // the value's trailing separator is not doubled

  // Windows Server 2003: the system folder, whatever the value says.
  installer_test::FakeFacts server;
  server.major = 5;
  server.minor = 2;
  server.productType = VER_NT_SERVER;
  server.folders[CSIDL_SYSTEM] = L"C:\\WINDOWS\\system32";
  {
    SysInfo::ScopedSystemFacts machine(server);
    ASSERT_TRUE(GetMsiexecPath(path));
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
  EXPECT_EQ("untouched", path);
}

TEST_F(ReinstallTest, FamilyUpgradeComparesTheNewestInstalledFamily) {
  using namespace build_constants;
  ASSERT_GT(kVersionMinor, 0) << "the table needs an older family of this major version";
  const std::string olderFamily = versionOf(kVersionMajor, kVersionMinor - 1, 0, 5);
  const std::string otherUpdate =
      versionOf(kVersionMajor, kVersionMinor, kVersionMicro, kVersionUpdate + 1);
  const std::string newerMajor = versionOf(kVersionMajor + 1, 1, 0, 1);
  const struct {
    std::vector<std::string> installed;
    bool upgrade;
  } cases[] = {
      {{}, false},
      {{"1.8.0_191"}, true},
      {{olderFamily}, true},
      {{otherUpdate}, false},
      {{kOwnVersion}, false},
      {{"1.8.0_191", otherUpdate}, false},  // the newest counts
      {{newerMajor}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.installed));
    test_support::deleteRegistryTree(machine_, kProductKeyPath, 0);
    for (const std::string& version : c.installed) {
      setStringIn(std::string(kRuntimesKeyPath) + "\\" + version, "QuorHome", "C:\\Quor");
    }
    test_support::ScopedLogCapture log;
    EXPECT_EQ(c.upgrade, IsThisAFamilyUpgrade());
    EXPECT_EQ(c.upgrade, log.contains("This is a Family Upgrade install"));
  }
}

}  // namespace
