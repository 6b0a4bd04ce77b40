#include "installer/shared/working_folders.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <shlobj.h>

#include "core/base/build_constants.h"
#include "installer/shared/fake_machine_facts.h"
#include "platform/file_utils.h"
#include "platform/held_file.h"
#include "platform/tstrings_win.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace {

using installer_test::FakeFacts;
using test_support::fileExists;
using test_support::readFile;
using test_support::ScopedLogCapture;
using test_support::ScopedTempDir;
using test_support::writeFile;

// The package kind and this build's version, e.g. qpk9.3.0_17.
const std::string kPackageName =
    std::string(build_constants::kPackageKind) + build_constants::kProductVersion;

TEST(WorkingFoldersTest, NamesBelowTheUserDataFolder) {
  const std::string base = "C:\\Users\\me\\AppData\\LocalLow";
  EXPECT_EQ(base + "\\Mox\\Quor\\" + kPackageName, GetProductWorkingFolder(base, false));
  EXPECT_EQ(base + "\\Mox\\Quor\\" + kPackageName + "_x64", GetProductWorkingFolder(base, true));
  EXPECT_EQ(base + "\\Mox\\Quor\\" + kPackageName + "\\" + kPackageName + ".msi",
            GetPackagePath(base, false));
  // The file name has no "_x64".
  EXPECT_EQ(base + "\\Mox\\Quor\\" + kPackageName + "_x64\\" + kPackageName + ".msi",
            GetPackagePath(base, true));
  EXPECT_EQ(base + "\\Varkol\\Quor\\AU", GetUpdaterFolder(base));
  EXPECT_EQ(base + "\\Varkol\\Quor\\AU\\au.msi", GetUpdaterPackagePath(base));
}

TEST(UserDataDirTest, TheSystemsLowLocalApplicationDataFolder) {
  PWSTR known = nullptr;
  ASSERT_EQ(S_OK, SHGetKnownFolderPath(FOLDERID_LocalAppDataLow, 0, nullptr, &known));
  const std::string expected = tstrings::toUtf8(known);
  CoTaskMemFree(known);
  std::string folder;
  ASSERT_TRUE(GetUserDataDir(folder));
  EXPECT_EQ(expected, folder);
}

TEST(UserDataDirTest, FolderByWindowsVersionAndBitness) {
  const std::wstring system32 = L"C:\\Windows\\system32";
  const std::wstring systemProfile = system32 + L"\\config\\systemprofile\\AppData\\LocalLow";
  struct Case {
    const char* name;
    DWORD major, minor;
    BOOL wow64;
    std::wstring known;    // what SHGetKnownFolderPath gives
    std::wstring appData;  // what SHGetFolderPath(CSIDL_APPDATA) gives
    const char* expected;
  } cases[] = {
      {"vista, 64-bit process", 6, 0, FALSE, L"C:\\Users\\me\\AppData\\LocalLow\\",
       L"C:\\Users\\me\\AppData\\Roaming", "C:\\Users\\me\\AppData\\LocalLow"},
      {"xp", 5, 1, FALSE, L"C:\\unused", L"C:\\Documents and Settings\\me\\Application Data",
       "C:\\Documents and Settings\\me\\Application Data"},
      {"system account under WOW64", 10, 0, TRUE, systemProfile, L"C:\\unused",
       "C:\\Windows\\SysWOW64\\config\\systemprofile\\AppData\\LocalLow"},
      {"system account, 64-bit process", 10, 0, FALSE, systemProfile, L"C:\\unused",
       "C:\\Windows\\system32\\config\\systemprofile\\AppData\\LocalLow"},
      {"user under WOW64", 6, 1, TRUE, L"C:\\Users\\me\\AppData\\LocalLow", L"C:\\unused",
       "C:\\Users\\me\\AppData\\LocalLow"},
      // The beginning must match byte for byte.
      {"other case under WOW64", 6, 1, TRUE, L"C:\\WINDOWS\\SYSTEM32\\config\\x", L"C:\\unused",
       "C:\\WINDOWS\\SYSTEM32\\config\\x"},
      {"xp system account under WOW64", 5, 2, TRUE, L"C:\\unused",
       system32 + L"\\config\\systemprofile\\Application Data",
       "C:\\Windows\\SysWOW64\\config\\systemprofile\\Application Data"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeFacts facts;
    facts.major = c.major;
    facts.minor = c.minor;
    facts.wow64 = c.wow64;
    facts.localAppDataLow = c.known;
    facts.folders[CSIDL_APPDATA] = c.appData;
    facts.folders[CSIDL_SYSTEM] = system32;
    facts.wow64Directory = L"C:\\Windows\\SysWOW64";
    SysInfo::ScopedSystemFacts machine(facts);
    std::string folder;
    ASSERT_TRUE(GetUserDataDir(folder));
    EXPECT_EQ(c.expected, folder);
  }
}

TEST(UserDataDirTest, NoFolderIsAFailureAndLeavesTheOutputAlone) {
  struct Case {
    const char* name;
    DWORD major;
    bool hasFunction;
    HRESULT result;
    std::wstring known;
    const char* logged;
  } cases[] = {
      {"function missing", 6, false, S_OK, L"", "shell32:SHGetKnownFolderPath is not available"},
      {"lookup fails", 10, true, HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND), L"",
       "SHGetKnownFolderPath(FOLDERID_LocalAppDataLow) failed with "},
      {"xp lookup fails", 5, true, S_OK, L"C:\\unused", "GetAppDataDir failed with "},
      {"too long", 10, true, S_OK, L"C:\\" + std::wstring(257, L'x'),
       "is too long (260 characters"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeFacts facts;
    facts.major = c.major;
    facts.minor = 1;
    facts.hasKnownFolderFunction = c.hasFunction;
    facts.knownFolderResult = c.result;
    facts.localAppDataLow = c.known;
    SysInfo::ScopedSystemFacts machine(facts);
    ScopedLogCapture log;
    std::string folder = "untouched";
    EXPECT_FALSE(GetUserDataDir(folder));
    EXPECT_EQ("untouched", folder);
    EXPECT_NE(std::string::npos, log.text().find(c.logged)) << log.text();
    for (const auto& record : log.records()) EXPECT_EQ("ERROR", record.level);
  }
}

TEST(PrepareMsiPathTest, CreatesTheWorkingFoldersFromTheOutsideIn) {
  ScopedTempDir dir;
  const std::string userData = dir.path() + "\\LocalLow";  // missing: created too
  FakeFacts facts;
  facts.localAppDataLow = tstrings::toUtf16(userData);
  SysInfo::ScopedSystemFacts machine(facts);
  for (bool x64 : {false, true}) {
    const std::string path = PrepareMsiPath(x64);
    EXPECT_EQ(GetPackagePath(userData, x64), path);
    const DWORD attributes =
        GetFileAttributesW(tstrings::toUtf16(GetProductWorkingFolder(userData, x64)).c_str());
    ASSERT_NE(INVALID_FILE_ATTRIBUTES, attributes);
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_FALSE(fileExists(path));
  }
  // Again: the folders exist, nothing changes.
  EXPECT_EQ(GetPackagePath(userData, false), PrepareMsiPath(false));
}

TEST(PrepareMsiPathTest, NoUserDataFolderOrAPathTooLongIsAFailure) {
  {
    FakeFacts facts;
    facts.knownFolderResult = E_FAIL;
    SysInfo::ScopedSystemFacts machine(facts);
    ScopedLogCapture log;
    EXPECT_EQ("", PrepareMsiPath(false));
    EXPECT_TRUE(log.contains("The package path cannot be formed without a user data folder"));
  }
  {
    // A user data folder that fits, below which the package path does not.
    ScopedTempDir dir;
    const std::string userData = dir.path() + "\\" + std::string(250 - dir.path().size(), 'p');
    ASSERT_TRUE(FitsPathLimit(userData));
    FakeFacts facts;
    facts.localAppDataLow = tstrings::toUtf16(userData);
    SysInfo::ScopedSystemFacts machine(facts);
    ScopedLogCapture log;
    const std::string path = PrepareMsiPath(false);
    EXPECT_EQ(GetPackagePath(userData, false), path);
    EXPECT_FALSE(FitsPathLimit(path));
    EXPECT_TRUE(log.text().find("The package path is too long (" + std::to_string(path.size()) +
                                " characters, at most 259): " + path) != std::string::npos)
        << log.text();

    HeldFile held;
    std::string step;
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILENAME_EXCED_RANGE),
              WriteHeldFile("x", 1, path, userData, held, step));
    EXPECT_EQ("Installer : Wrapper.CreateFile ", step);
    EXPECT_FALSE(held.isHeld());
  }
}

}  // namespace
