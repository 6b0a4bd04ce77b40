#include "installer/shared/installed_products.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <map>

#include "core/base/build_constants.h"
#include "installer/install_state/product_key.h"
#include "platform/reg_key.h"
#include "platform/sys_info.h"
#include "support/log_capture.h"
#include "support/scratch_registry.h"

namespace {

using test_support::ScopedLogCapture;

const char* const kQuorSoft = kProductKeyPath;
const char* const kRuntimes = kRuntimesKeyPath;
const char* const kKits = kDevelopmentKitsKeyPath;

// The product's keys sit at fixed paths under HKLM, in the unit tests'
// shared prefix. No other test program writes them; each test here starts
// without them and leaves none behind.
class InstalledProductsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (REGSAM view : {KEY_WOW64_32KEY, KEY_WOW64_64KEY}) {
      for (const char* key : {kRuntimes, kKits}) {
        ASSERT_FALSE(openable(key, view)) << key << " exists before the test";
      }
      hadQuorSoft_[view] = openable(kQuorSoft, view);
    }
  }

  void TearDown() override {
    for (REGSAM view : {KEY_WOW64_32KEY, KEY_WOW64_64KEY}) {
      for (const char* key : {kRuntimes, kKits}) {
        test_support::deleteRegistryTree(HKEY_LOCAL_MACHINE, key, view);
      }
      if (!hadQuorSoft_[view] && isEmpty(kQuorSoft, view)) {
        RegDeleteKeyExA(HKEY_LOCAL_MACHINE, kQuorSoft, view, 0);
      }
    }
  }

  // Registers a version key with the values given (empty: left out).
  static void addVersion(const RegKey& root, const char* kindKey, const std::string& name,
                         const std::string& home, const std::string& fullVersion = "",
                         const std::string& mode = "", bool withMsiKey = true) {
    const RegKey key = root.open(std::string(kindKey) + "\\" + name, RegKey::Write);
    if (!home.empty()) key.setString("QuorHome", home);
    key.setString("BuildNumber", "21");
    if (!withMsiKey) return;
    const RegKey msi = key.open("MSI", RegKey::Write);
    if (!fullVersion.empty()) msi.setString("FullVersion", fullVersion);
    if (!mode.empty()) msi.setString("MODE", mode);
  }

  static std::string describe(const InstalledProduct& p) {
    return std::string(p.isRuntime ? "runtime " : "kit ") + std::to_string(p.arch) + " " + p.kind +
           " " + toString(p.version) + " home=" + p.home + (p.isStatic ? " static" : "");
  }

  static std::vector<std::string> describe(const ProductList& products) {
    std::vector<std::string> lines;
    for (const InstalledProduct& p : products) lines.push_back(describe(p));
    return lines;
  }

 private:
  static bool openable(const char* path, REGSAM view) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_READ | view, &key) != ERROR_SUCCESS) {
      return false;
    }
    RegCloseKey(key);
    return true;
  }

  static bool isEmpty(const char* path, REGSAM view) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_READ | view, &key) != ERROR_SUCCESS) {
      return false;
    }
    DWORD subkeys = 1, values = 1;
    const LONG result = RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr,
                                         &values, nullptr, nullptr, nullptr, nullptr);
    RegCloseKey(key);
    return result == ERROR_SUCCESS && subkeys == 0 && values == 0;
  }

  std::map<REGSAM, bool> hadQuorSoft_;
};

using SysInfo::BitnessFacts;

TEST_F(InstalledProductsTest, RecordsFromBothViewsInDetectionOrder) {
  // 32-bit view: a runtime whose MSI key names its build and a lower-case
  // static mode, one without an MSI key, a family key and a key that is no
  // version; a development kit.
  addVersion(HKLM32, kRuntimes, "9.3.0_17", "C:\\Quor\\qpk9", "9.3.0_17-b21", "s");
  addVersion(HKLM32, kRuntimes, "9.2.0_05", "C:\\Quor\\qpk92", "", "", false);
  addVersion(HKLM32, kRuntimes, "9.3", "C:\\Quor\\family");
  addVersion(HKLM32, kRuntimes, "9.x.y", "C:\\Quor\\bad");
  addVersion(HKLM32, kKits, "9.1.0_02", "C:\\Quor\\qbt91");
  // 64-bit view: MODE "SS" is not static, an empty FullVersion falls back to
  // the key name, a missing QuorHome reads as empty, "S" is static.
  addVersion(HKLM64, kRuntimes, "9.3.0_17", "C:\\Quor64\\qpk9", "", "SS");
  addVersion(HKLM64, kRuntimes, "9.4.0_01", "", "9.4.0_01-b03", "S");
  addVersion(HKLM64, kKits, "9.3.0_17", "C:\\Quor64\\qbt9", "9.3.0_17-b21", "");

  ScopedLogCapture log;
  const ProductList all = detectInstalled(0x33);
  EXPECT_EQ((std::vector<std::string>{
                "runtime 32 qpk 9.2.0_05 home=C:\\Quor\\qpk92",
                "runtime 32 qpk 9.3.0_17-b21 home=C:\\Quor\\qpk9 static",
                "kit 32 qbt 9.1.0_02 home=C:\\Quor\\qbt91 static",
                "runtime 64 qpk 9.3.0_17 home=C:\\Quor64\\qpk9",
                "runtime 64 qpk 9.4.0_01-b03 home= static",
                "kit 64 qbt 9.3.0_17-b21 home=C:\\Quor64\\qbt9 static",
            }),
            describe(all));
  EXPECT_EQ("9.3.0_17-b21", all[1].version.text());
  EXPECT_EQ("9.3.0_17", all[3].version.text());

  // The key that is no version was logged and skipped; the others were read.
  const auto records = log.records();
  ASSERT_EQ(1u, records.size());
  EXPECT_EQ("ERROR", records[0].level);
  EXPECT_EQ("`anonymous-namespace'::detectQuor", records[0].function);
  EXPECT_NE(std::string::npos, records[0].message.find("Failed to parse [9.x.y]"))
      << records[0].message;

  EXPECT_EQ(describe(ProductList(all.begin(), all.begin() + 2)), describe(detectInstalled(0x11)));
  EXPECT_EQ(describe(ProductList(all.begin() + 2, all.begin() + 3)),
            describe(detectInstalled(0x12)));
  EXPECT_EQ(describe(ProductList(all.begin() + 3, all.begin() + 5)),
            describe(detectInstalled(0x21)));
  EXPECT_EQ(describe(detectInstalled(0x11)), describe(QuorEnvironment::installedQpk(32)));
  EXPECT_EQ(describe(detectInstalled(0x21)), describe(QuorEnvironment::installedQpk(64)));
  EXPECT_TRUE(detectInstalled(0x03).empty());  // no view asked
  EXPECT_TRUE(detectInstalled(0x30).empty());  // no kind asked

  // The queries over what was found.
  const auto same = findByVersion(all, "9.3.0_17");
  ASSERT_TRUE(same.has_value());
  EXPECT_EQ(32, same->arch);
  EXPECT_TRUE(same->isStatic);
  const auto newest = latestOf(all);
  ASSERT_TRUE(newest.has_value());
  EXPECT_EQ("9.4.0_01-b03", newest->version.text());
}

TEST_F(InstalledProductsTest, NothingInstalledIsAnEmptyList) {
  EXPECT_TRUE(detectInstalled(0x33).empty());
  std::string version = "unchanged";
  EXPECT_FALSE(GetLatestQpkKey(version));
  EXPECT_EQ("unchanged", version);
}

TEST_F(InstalledProductsTest, ThirtyTwoBitWindowsHasNoSixtyFourBitView) {
  addVersion(HKLM32, kRuntimes, "9.2.0_05", "C:\\Quor\\qpk92");
  addVersion(HKLM64, kRuntimes, "9.3.0_17", "C:\\Quor64\\qpk9");
  BitnessFacts facts(PROCESSOR_ARCHITECTURE_INTEL, FALSE);
  SysInfo::ScopedSystemFacts machine(facts);
  EXPECT_TRUE(detectInstalled(0x21).empty());
  EXPECT_TRUE(QuorEnvironment::installedQpk(64).empty());
  EXPECT_EQ(std::vector<std::string>{"runtime 32 qpk 9.2.0_05 home=C:\\Quor\\qpk92"},
            describe(detectInstalled(0x33)));
}

TEST_F(InstalledProductsTest, WrongKindOrArchThrows) {
  struct Case {
    int arch, kind;
    const char* message;
  } cases[] = {{32, 2, "unexpected type: 2"},
               {64, -1, "unexpected type: -1"},
               {16, 0, "unexpected arch: 16"},
               {128, 1, "unexpected arch: 128"}};
  for (const Case& c : cases) {
    ProductList products;
    try {
      detectQuor(c.arch, products, c.kind);
      ADD_FAILURE() << c.message;
    } catch (const VexError<std::runtime_error>& e) {
      EXPECT_STREQ(c.message, e.std::runtime_error::what());
      EXPECT_NE(std::string::npos, std::string(e.what()).find("wrongValueError")) << e.what();
    }
    EXPECT_TRUE(products.empty());
  }
  try {
    QuorEnvironment::installedQpk(48);
    ADD_FAILURE() << "no error";
  } catch (const VexError<std::runtime_error>& e) {
    EXPECT_STREQ("unexpected arch: 48", e.std::runtime_error::what());
    EXPECT_NE(std::string::npos, std::string(e.what()).find("QuorEnvironment::installedQpk()"))
        << e.what();
  }
}

TEST_F(InstalledProductsTest, LatestOtherVersionOfTheLaunchersOwnBitness) {
  // This build's version with another build number is not "other".
  addVersion(HKLM64, kRuntimes, build_constants::kProductVersion, "C:\\Quor64\\own",
             std::string(build_constants::kProductVersion) + "-b05");
  std::string version;
  EXPECT_FALSE(GetLatestQpkKey(version));

  addVersion(HKLM64, kRuntimes, "9.2.0_05", "C:\\Quor64\\old", "9.2.0_05-b03");
  addVersion(HKLM64, kRuntimes, "9.1.0_30", "C:\\Quor64\\older");
  addVersion(HKLM32, kRuntimes, "9.2.1_01", "C:\\Quor\\only32");
  ASSERT_TRUE(GetLatestQpkKey(version));
  EXPECT_EQ("9.2.0_05", version);  // the build is left out

  // A 32-bit launcher on x64 Windows looks at the 32-bit view.
  BitnessFacts facts(PROCESSOR_ARCHITECTURE_AMD64, TRUE);
  SysInfo::ScopedSystemFacts machine(facts);
  ASSERT_TRUE(GetLatestQpkKey(version));
  EXPECT_EQ("9.2.1_01", version);
}

TEST_F(InstalledProductsTest, FindQuorHomeReadsAndRepairsThisVersionsFolder) {
  const std::string ownKey = std::string(kRuntimes) + "\\" + build_constants::kProductVersion;
  std::string home = "unchanged";
  {
    ScopedLogCapture log;
    EXPECT_EQ(0, FindQuorHome(home));
    EXPECT_EQ(std::vector<std::string>{"ERROR: FindQuorHome Open(QPKMAINKEY) failed."},
              log.messages());
  }
  addVersion(HKLM, kRuntimes, "9.2.0_05", "C:\\Quor\\other");
  {
    ScopedLogCapture log;
    EXPECT_EQ(0, FindQuorHome(home));
    EXPECT_EQ(std::vector<std::string>{"ERROR: FindQuorHome Open(version) failed."},
              log.messages());
  }
  HKLM.open(ownKey, RegKey::Write);
  {
    ScopedLogCapture log;
    EXPECT_EQ(0, FindQuorHome(home));
    EXPECT_EQ(std::vector<std::string>{"ERROR: FindQuorHome QueryStringValue(QuorHome) failed."},
              log.messages());
    EXPECT_EQ("INFO", log.records()[0].level);
    EXPECT_EQ("FindQuorHome", log.records()[0].function);
  }
  EXPECT_EQ("unchanged", home);

  // A trailing backslash is removed, in the answer and in the registry.
  HKLM.open(ownKey, RegKey::Write).setString("QuorHome", "C:\\Program Files\\Quor\\qpk9\\");
  {
    ScopedLogCapture log;
    EXPECT_EQ(1, FindQuorHome(home));
    EXPECT_EQ("C:\\Program Files\\Quor\\qpk9", home);
    EXPECT_TRUE(log.messages().empty());
  }
  EXPECT_EQ("C:\\Program Files\\Quor\\qpk9", HKLM.open(ownKey).queryString("QuorHome"));
  home.clear();
  EXPECT_EQ(1, FindQuorHome(home));
  EXPECT_EQ("C:\\Program Files\\Quor\\qpk9", home);
}

}  // namespace
