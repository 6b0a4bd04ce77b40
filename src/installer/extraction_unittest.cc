/*
 * Exercises the path rules, the extraction and the clean-up against real files in temporary
 * folders. FakeFacts, put in place by SysInfo::ScopedSystemFacts, replaces the answers about
 * Windows version, bitness and special folders, so other machines can be imitated and the clean-up
 * never reaches the real system folders. Held files are probed with openError, which opens them as
 * a second program would, and log lines are caught with ScopedLogCapture. One test leaves the
 * fakes behind and really installs and removes a small package, so it needs the rights to do so.
 */
#include "installer/extraction.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <msi.h>
#include <shlobj.h>

#include <map>
#include <optional>

#include "core/base/build_constants.h"
#include "platform/resources.h"
#include "platform/sys_error.h"
#include "platform/sys_info.h"
#include "platform/tstrings_win.h"
#include "support/child_process.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace {

using test_support::fileExists;
using test_support::readFile;
using test_support::ScopedLogCapture;
using test_support::ScopedTempDir;
using test_support::writeFile;

// Built here separately from the code under test, so that a change of the package prefix there
// shows up as a failure.
const std::string kPackageName =
    std::string("qpk") + build_constants::kProductVersion;  // qpk9.3.0_17

// Another machine's answers: its Windows version, bitness and folders.
class FakeFacts : public SysInfo::WindowsFacts {
 public:
  // The defaults describe a 64-bit process on 64-bit Windows 10, so a test sets only what it is
  // about.
  DWORD major = 10, minor = 0;
  WORD architecture = PROCESSOR_ARCHITECTURE_AMD64;
  BOOL wow64 = FALSE;
  // SHGetKnownFolderPath: missing export, failure, or the path.
  bool hasKnownFolderFunction = true;
  HRESULT knownFolderResult = S_OK;
  std::wstring localAppDataLow;
  // Keyed by the bare CSIDL. An entry left out is the way to make a lookup fail.
  std::map<int, std::wstring> folders;  // SHGetFolderPath by CSIDL; missing: E_FAIL
  std::wstring wow64Directory;

  bool rtlGetVersion(OSVERSIONINFOEXW& info, LONG& status) override {
    info.dwMajorVersion = major;
    info.dwMinorVersion = minor;
    status = 0;
    return true;
  }
  WORD nativeProcessorArchitecture() override { return architecture; }
  // `result` is the call's own success and `answer` what it found; the returned true means the
  // function exists on this system.
  bool isWow64Process(BOOL& result, BOOL& answer) override {
    result = TRUE;
    answer = wow64;
    return true;
  }
  bool getKnownFolderPath(const GUID& folder, HRESULT& result, std::wstring& path) override {
    // False stands for a system without the export, which is different from a call that exists and
    // returns a failing HRESULT.
    if (!hasKnownFolderFunction) return false;
    // Fails the test if the code ever asks for another known folder, since the fake would answer
    // with the wrong path.
    EXPECT_TRUE(IsEqualGUID(folder, FOLDERID_LocalAppDataLow));
    result = knownFolderResult;
    if (SUCCEEDED(result)) path = localAppDataLow;
    return true;
  }
  HRESULT getFolderPath(int csidl, wchar_t* path) override {
    // Callers may add flag bits such as CSIDL_FLAG_CREATE to the folder number; they are masked
    // off to find the entry.
    auto it = folders.find(csidl & ~CSIDL_FLAG_MASK);
    if (it == folders.end()) return E_FAIL;
    wcsncpy(path, it->second.c_str(), MAX_PATH - 1);
    // wcsncpy writes no terminating zero when the text fills the buffer.
    path[MAX_PATH - 1] = L'\0';
    return S_OK;
  }
  UINT getSystemWow64Directory(wchar_t* buffer, UINT size) override {
    // Follows the system's convention: a buffer that is too small returns the size needed with the
    // terminating zero, success returns the length without it. C:\Windows\SysWOW64 has 19
    // characters, so it needs 20 and returns 19.
    if (wow64Directory.size() + 1 > size) return static_cast<UINT>(wow64Directory.size() + 1);
    wcscpy(buffer, wow64Directory.c_str());
    return static_cast<UINT>(wow64Directory.size());
  }
};

std::wstring wide(const std::string& text) { return tstrings::toUtf16(text); }

// Reads the resource directly instead of through extraction, giving the bytes a written file has
// to equal.
std::string resourceBytes(int id) {
  const Resource::Data data = Resource(static_cast<unsigned>(id), "QUOR_INSTALLER").getPtr();
  return std::string(static_cast<const char*>(data.data), data.size);
}

// Opens a file the way another program would; the system's error when it
// cannot.
DWORD openError(const std::string& path, DWORD access, DWORD share) {
  // OPEN_EXISTING keeps the probe from creating a file, and closing at once keeps it from blocking
  // later steps.
  HANDLE file = CreateFileW(wide(path).c_str(), access, share, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return GetLastError();
  CloseHandle(file);
  return ERROR_SUCCESS;
}

TEST(WorkingFoldersTest, NamesBelowTheUserDataFolder) {
  // The folder need not exist, as these functions only join strings.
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
  // Pins the literal name, because the other expectations follow the version constant and would
  // move along with it.
  EXPECT_EQ("qpk9.3.0_17", kPackageName);
}

TEST(WorkingFoldersTest, PathLimitCountsCharactersAsTheSystemDoes) {
  // 259 is the last length that fits and 260 the first that does not.
  EXPECT_TRUE(FitsPathLimit(std::string(259, 'a')));
  EXPECT_FALSE(FitsPathLimit(std::string(260, 'a')));
  // Two bytes of UTF-8 are one character.
  std::string accented;
  // This makes 518 bytes but 259 UTF-16 units, so a limit counted in bytes would wrongly refuse
  // it.
  for (int i = 0; i < 259; ++i) accented += u8"\u00e9";
  EXPECT_TRUE(FitsPathLimit(accented));
}

TEST(UserDataDirTest, TheSystemsLowLocalApplicationDataFolder) {
  PWSTR known = nullptr;
  // Asks the real system, without fakes, so that the expected folder is the one of the account
  // running the tests.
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
    // Given in each case, so that the 64-bit cases show the exchange depends on the process being
    // under WOW64 and not on the folder being known.
    facts.folders[CSIDL_SYSTEM] = system32;
    facts.wow64Directory = L"C:\\Windows\\SysWOW64";
    // The facts are filled first and declared before the guard, so they outlive it.
    SysInfo::ScopedSystemFacts machine(facts);
    std::string folder;
    ASSERT_TRUE(GetUserDataDir(folder));
    EXPECT_EQ(c.expected, folder);
  }
}

TEST(UserDataDirTest, NoFolderIsAFailureAndLeavesTheOutputAlone) {
  // No folders are entered in the fake, so the XP case fails in SHGetFolderPath. In the last case
  // the lookup works, but 3 plus 257 characters make 260, one over the limit.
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
    // A sentinel that shows a failed call writes nothing, not even an empty string.
    std::string folder = "untouched";
    EXPECT_FALSE(GetUserDataDir(folder));
    EXPECT_EQ("untouched", folder);
    EXPECT_NE(std::string::npos, log.text().find(c.logged)) << log.text();
    // Each of these failures has to be logged as an error, with no milder record beside it.
    for (const auto& record : log.records()) EXPECT_EQ("ERROR", record.level);
  }
}

TEST(PrepareMsiPathTest, CreatesTheWorkingFoldersFromTheOutsideIn) {
  ScopedTempDir dir;
  const std::string userData = dir.path() + "\\LocalLow";  // missing: created too
  FakeFacts facts;
  facts.localAppDataLow = wide(userData);
  SysInfo::ScopedSystemFacts machine(facts);
  // In the second round the three outer folders already exist, so this also covers the ignored
  // errors of creating them again.
  for (bool x64 : {false, true}) {
    const std::string path = PrepareMsiPath(x64);
    EXPECT_EQ(GetPackagePath(userData, x64), path);
    const DWORD attributes =
        GetFileAttributesW(wide(GetProductWorkingFolder(userData, x64)).c_str());
    ASSERT_NE(INVALID_FILE_ATTRIBUTES, attributes);
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_DIRECTORY);
    // Only folders are prepared; the package itself appears when it is written.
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
    // The separator brings this to 251 characters. Mox makes 255 and still fits, Quor makes 260
    // and stops the folder creation, and the whole package path comes to 288. The subtraction
    // needs a temporary folder shorter than 250 characters.
    const std::string userData = dir.path() + "\\" + std::string(250 - dir.path().size(), 'p');
    ASSERT_TRUE(FitsPathLimit(userData));
    FakeFacts facts;
    facts.localAppDataLow = wide(userData);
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
    // The overlong path is returned rather than emptied, so the refusal has to come from the
    // writing step, before a file is opened.
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILENAME_EXCED_RANGE),
              WriteHeldFile("x", 1, path, userData, held, step));
    EXPECT_EQ("Installer : Wrapper.CreateFile ", step);
    EXPECT_FALSE(held.isHeld());
  }
}

TEST(ExtractionTest, ResourcesAroundTheChunkSizeAreWrittenWholeAndHeld) {
  ScopedTempDir dir;
  const std::string path = dir.file("package.msi");
  // A longer file of the same name is replaced, not written over.
  writeFile(path, std::string(3 * 1024 * 1024, 'z'));
  for (int id : {1, 2, 3, 4, 5}) {
    SCOPED_TRACE(id);
    const std::string expected = resourceBytes(id);
    // Declared inside the loop so that it lets go at the end of each round; the next round writes
    // the same path and could not while another holder had it.
    HeldFile held;
    ASSERT_EQ(1, ExtractResourceToFile(nullptr, id, path, held));
    EXPECT_TRUE(held.isHeld());
    EXPECT_EQ(path, held.path());
    // Sizes are compared first and contents only as true or false, so a failure prints two numbers
    // and not megabytes of data.
    EXPECT_EQ(expected.size(), readFile(path).size());
    EXPECT_TRUE(readFile(path) == expected);
  }
  // These sizes are what gives the test its value: no write at all, exactly one full chunk, one
  // chunk plus a byte, and 256 chunks plus 3 bytes. Replacing a resource with one of another size
  // would lose an edge case.
  EXPECT_EQ(0u, resourceBytes(1).size());
  EXPECT_EQ(8192u, resourceBytes(2).size());
  EXPECT_EQ(8193u, resourceBytes(3).size());
  EXPECT_EQ(2097155u, resourceBytes(4).size());
}

TEST(ExtractionTest, MissingResourceWritesNothing) {
  ScopedTempDir dir;
  HeldFile held;
  // The test program has no resource with this number; the return value 0 must come without a file
  // and without ending the process.
  EXPECT_EQ(0, ExtractResourceToFile(nullptr, 103, dir.file("package.msi"), held));
  EXPECT_FALSE(fileExists(dir.file("package.msi")));
  EXPECT_FALSE(held.isHeld());
}

TEST(ExtractionTest, HeldFileCanBeReadButNotChangedReplacedOrDeleted) {
  ScopedTempDir dir;
  const std::string path = dir.file("package.msi");
  HeldFile held;
  std::string step;
  // With an empty trusted folder only the temporary folder itself is checked for a reparse point.
  ASSERT_EQ(0u, WriteHeldFile("payload", 7, path, std::string(), held, step));
  ASSERT_TRUE(held.isHeld());

  // The probe shares reading because the holder has the file open for reading; without that its
  // own share mode would cause the refusal.
  EXPECT_EQ(static_cast<DWORD>(ERROR_SUCCESS), openError(path, GENERIC_READ, FILE_SHARE_READ));
  // All sharing is offered here and in the next probe, so the violation can only come from the
  // holder's share mode.
  EXPECT_EQ(static_cast<DWORD>(ERROR_SHARING_VIOLATION),
            openError(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE));
  EXPECT_EQ(static_cast<DWORD>(ERROR_SHARING_VIOLATION),
            openError(path, DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE));
  // Deleting and renaming both need delete access, which the holder does not share.
  EXPECT_FALSE(DeleteFileW(wide(path).c_str()));
  EXPECT_FALSE(MoveFileW(wide(path).c_str(), wide(dir.file("moved.msi")).c_str()));

  // Writing it again while it is held would be refused: the holder lets go
  // first.
  ASSERT_EQ(0u, WriteHeldFile("second", 6, path, std::string(), held, step));
  EXPECT_EQ("second", readFile(path));

  held.release();
  EXPECT_FALSE(held.isHeld());
  // Succeeds right after the release, which shows that the handle was the only obstacle.
  EXPECT_TRUE(DeleteFileW(wide(path).c_str()));
}

TEST(ExtractionTest, FileErrorsNameTheirStepAndCode) {
  ScopedTempDir dir;
  const std::string path = dir.file("package.msi");
  writeFile(path, "old");
  // Opened with no sharing at all, so the first case fails when the file is opened for writing.
  HANDLE other =
      CreateFileW(wide(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, other);
  // The missing folder passes the reparse point check and is reported by CreateFileW, while the
  // empty and the overlong path are refused before any open. All four carry the same step text.
  struct Case {
    std::string path;
    DWORD code;
    const char* step;
  } cases[] = {
      {path, ERROR_SHARING_VIOLATION, "Installer : Wrapper.CreateFile "},
      {dir.file("missing\\package.msi"), ERROR_PATH_NOT_FOUND, "Installer : Wrapper.CreateFile "},
      {"", ERROR_PATH_NOT_FOUND, "Installer : Wrapper.CreateFile "},
      {dir.path() + "\\" + std::string(300, 'n'), ERROR_FILENAME_EXCED_RANGE,
       "Installer : Wrapper.CreateFile "},
  };
  for (const Case& c : cases) {
    HeldFile held;
    std::string step;
    EXPECT_EQ(c.code, WriteHeldFile("new", 3, c.path, std::string(), held, step)) << c.path;
    EXPECT_EQ(c.step, step);
    EXPECT_FALSE(held.isHeld());
  }
  // Has to come before the reading below, which the unshared handle would refuse.
  CloseHandle(other);
  // The old content survives, since an open that is refused does not empty the file.
  EXPECT_EQ("old", readFile(path));
}

TEST(ExtractionTest, AFileThatDiffersFromWhatWasWrittenIsRefused) {
  ScopedTempDir dir;
  const std::string path = dir.file("package.msi");
  // The SHA-256 of the three bytes "abc", which the matching case further down confirms.
  const char* abc = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
  // "abd" has the right length and gets as far as the digest; the other two are stopped by the
  // size, and the log text tells the two checks apart.
  struct Case {
    const char* content;  // someone changed the file after it was written
    const char* logged;
  } cases[] = {
      {"abd", " differs from what was written: expected SHA-256 "},
      {"abcd", " differs from what was written: 4 bytes instead of 3"},
      {"", " differs from what was written: 0 bytes instead of 3"},
  };
  for (const Case& c : cases) {
    writeFile(path, c.content);
    ScopedLogCapture log;
    HeldFile held;
    std::string step;
    // Calls the checking half alone, because WriteHeldFile leaves no point at which a test could
    // change the file in between.
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_CORRUPT), HoldVerifiedFile(path, 3, abc, held, step));
    EXPECT_EQ("Installer : Wrapper.VerifyFile ", step);
    EXPECT_FALSE(held.isHeld());
    EXPECT_TRUE(log.text().find(path + c.logged) != std::string::npos) << log.text();
  }

  // The counterpart: with the right content the same size and digest are accepted, so the refusals
  // above come from the content.
  writeFile(path, "abc");
  HeldFile held;
  std::string step;
  EXPECT_EQ(0u, HoldVerifiedFile(path, 3, abc, held, step));
  EXPECT_TRUE(held.isHeld());
  held.release();

  // A file that is not there fails at opening, so both the step and the system's own code differ
  // from a mismatch.
  EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND),
            HoldVerifiedFile(dir.file("gone.msi"), 3, abc, held, step));
  EXPECT_EQ("Installer : Wrapper.OpenFile ", step);
}

// The Windows Installer reads a package that is held: installed and removed
// again, by the call the launcher makes and by msiexec.
TEST(ExtractionTest, WindowsInstallerInstallsAHeldPackage) {
  // Has to be the product code inside resource 5, or the state queries would look at another
  // product.
  const char* productCode = "{6B0E2F4C-93A1-4D7E-8C52-1F3A9B7D0E64}";
  // Stops before changing anything when the product is already there, for example after an
  // interrupted run, since the test ends by removing it.
  ASSERT_EQ(INSTALLSTATE_UNKNOWN, MsiQueryProductStateA(productCode));
  ScopedTempDir dir;
  // The space in the name checks that the path also survives msiexec's command line.
  const std::string path = dir.file("held package.msi");
  HeldFile held;
  ASSERT_EQ(1, ExtractResourceToFile(nullptr, 5, path, held));
  ASSERT_TRUE(held.isHeld());

  // Without this the installer could show dialogs and wait for an answer.
  MsiSetInternalUI(INSTALLUILEVEL_NONE, nullptr);
  ASSERT_EQ(static_cast<UINT>(ERROR_SUCCESS), MsiInstallProductA(path.c_str(), ""));
  // From here on the checks are EXPECT and not ASSERT, so the removal below still runs when one of
  // them fails.
  EXPECT_EQ(INSTALLSTATE_DEFAULT, MsiQueryProductStateA(productCode));
  char installed[MAX_PATH] = {};
  // The call takes the buffer size in characters, which equals sizeof for a char array.
  DWORD size = sizeof installed;
  EXPECT_EQ(INSTALLSTATE_LOCAL,
            MsiGetComponentPathA(productCode, "{8E4A1C37-5B2D-4C90-9F6E-0A7B3D1C5E28}", installed,
                                 &size));
  EXPECT_TRUE(fileExists(installed)) << installed;
  // Still held while the installer had it.
  EXPECT_EQ(static_cast<DWORD>(ERROR_SHARING_VIOLATION),
            openError(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE));

  // Removal goes through another process and the package file, so it also shows that a foreign
  // process can read the held file.
  test_support::ChildProcess msiexec("C:\\windows\\system32\\msiexec.exe", {"/x", path, "/qn"});
  // Waits at most two minutes, in milliseconds.
  EXPECT_EQ(0u, msiexec.wait(120000));
  EXPECT_EQ(INSTALLSTATE_UNKNOWN, MsiQueryProductStateA(productCode));
  EXPECT_FALSE(fileExists(installed));
  EXPECT_TRUE(held.isHeld());
}

TEST(BaseImageCacheTest, StaleBaseImagesOfThisFamilyAreDeleted) {
  ScopedTempDir dir;
  FakeFacts facts;
  // Both patch caches are formed below this folder, which moves the clean-up into the temporary
  // folder.
  facts.folders[CSIDL_COMMON_APPDATA] = wide(dir.path());
  SysInfo::ScopedSystemFacts machine(facts);
  const std::string image = "baseimage" + std::to_string(build_constants::kFamilyNumber);
  const std::string cache32 = dir.path() + "\\Varkol\\Quor\\installcache";
  const std::string cache64 = dir.path() + "\\Varkol\\Quor\\installcache_x64";

  RemoveBaseImageCache();  // no cache at all: nothing to do

  for (const std::string& cache : {cache32, cache64}) {
    ASSERT_EQ(0, SHCreateDirectoryExW(nullptr, wide(cache).c_str(), nullptr));
    writeFile(cache + "\\" + image, "stale");
    // Differs from the file to delete only in the number, so a deletion by the beginning of the
    // name would be caught.
    writeFile(cache + "\\baseimage2", "other family");
  }
  RemoveBaseImageCache();
  EXPECT_FALSE(fileExists(cache32 + "\\" + image));
  EXPECT_FALSE(fileExists(cache64 + "\\" + image));
  EXPECT_TRUE(fileExists(cache32 + "\\baseimage2"));
  EXPECT_TRUE(fileExists(cache64 + "\\baseimage2"));

  // One that cannot be deleted ends the step with an error.
  writeFile(cache32 + "\\" + image, "stale");
  writeFile(cache64 + "\\" + image, "stale");
  // No sharing at all, so deleting this file fails with a sharing violation.
  HANDLE holder = CreateFileW(wide(cache32 + "\\" + image).c_str(), GENERIC_READ, 0, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, holder);
  {
    ScopedLogCapture log;
    try {
      RemoveBaseImageCache();
      // Reached only when no exception came, which would otherwise pass unnoticed.
      ADD_FAILURE() << "no error";
    } catch (const SysError& e) {
      EXPECT_NE(std::string::npos, std::string(e.what()).find("DeleteFile failed")) << e.what();
      EXPECT_EQ(static_cast<DWORD>(ERROR_SHARING_VIOLATION), e.code());
    }
    EXPECT_TRUE(log.contains("DeleteFile(" + cache32 + "\\" + image + ") failed with " +
                             sysErrorText(ERROR_SHARING_VIOLATION)))
        << log.text();
  }
  CloseHandle(holder);
  // The 32-bit cache is cleaned first and its exception ended the call, so the 64-bit image is
  // still there although nothing blocked it.
  EXPECT_TRUE(fileExists(cache64 + "\\" + image));
}

class LegacyLaunchersTest : public ::testing::Test {
 protected:
  static void copyVersioned(const std::string& version, const std::string& to) {
    std::string name = version;
    for (char& c : name) c = c == '.' ? '_' : c;
    const std::string from = std::string(QUOR_VERSIONED_DIR) + "/versioned_" + name + ".exe";
    ASSERT_TRUE(CopyFileW(wide(from).c_str(), wide(to).c_str(), FALSE)) << from;
  }

  ScopedTempDir system32_;
  ScopedTempDir syswow64_;
};

TEST_F(LegacyLaunchersTest, CopiesFromVersion8Build20OnAreDeleted) {
  FakeFacts facts;
  // Set before the clean-up is called, as this entry and the next decide which folders it deletes
  // from.
  facts.folders[CSIDL_SYSTEM] = wide(system32_.path());
  facts.wow64Directory = wide(syswow64_.path());
  SysInfo::ScopedSystemFacts machine(facts);

  copyVersioned("8.0.250.3", system32_.file("quor.exe"));
  copyVersioned("8.0.10.5", system32_.file("quorw.exe"));
  // Sits in the folder that is handled first, so the deletions in the second folder show that the
  // run went on past it.
  writeFile(system32_.file("quorws.exe"), "no version information");
  copyVersioned("9.0.0.1", syswow64_.file("quor.exe"));
  copyVersioned("7.0.900.1", syswow64_.file("quorw.exe"));
  copyVersioned("9.0.0.1", syswow64_.file("quorws.exe"));
  // New enough to be deleted by its version, so only its name can save it.
  copyVersioned("9.0.0.1", system32_.file("other.exe"));

  ScopedLogCapture log;
  RemoveLegacySystemLaunchers();
  EXPECT_FALSE(fileExists(system32_.file("quor.exe")));   // 8.0.250.3
  EXPECT_TRUE(fileExists(system32_.file("quorw.exe")));   // 8.0.10.5
  EXPECT_TRUE(fileExists(system32_.file("quorws.exe")));  // no version: kept
  EXPECT_FALSE(fileExists(syswow64_.file("quor.exe")));   // 9.0.0.1
  EXPECT_TRUE(fileExists(syswow64_.file("quorw.exe")));   // 7.0.900.1
  EXPECT_FALSE(
      fileExists(syswow64_.file("quorws.exe")));  // 9.0.0.1: the unreadable one stopped nothing
  EXPECT_TRUE(fileExists(system32_.file("other.exe")));  // not a launcher copy
  EXPECT_TRUE(
      log.contains("Keeping " + system32_.file("quorws.exe") + ": its version cannot be read"))
      << log.text();
}

TEST_F(LegacyLaunchersTest, ThirtyTwoBitWindowsHasOneSystemFolder) {
  FakeFacts facts;
  // Makes the system count as 32-bit, which leaves the second folder out of the list.
  facts.architecture = PROCESSOR_ARCHITECTURE_INTEL;
  facts.folders[CSIDL_SYSTEM] = wide(system32_.path());
  facts.wow64Directory = wide(syswow64_.path());
  SysInfo::ScopedSystemFacts machine(facts);
  copyVersioned("9.0.0.1", system32_.file("quor.exe"));
  // The second folder gets a copy that would qualify, and its survival shows that the folder was
  // never visited.
  copyVersioned("9.0.0.1", syswow64_.file("quor.exe"));
  RemoveLegacySystemLaunchers();
  EXPECT_FALSE(fileExists(system32_.file("quor.exe")));
  EXPECT_TRUE(fileExists(syswow64_.file("quor.exe")));
}

}  // namespace
