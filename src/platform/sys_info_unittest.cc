/*
 * Runs SysInfo against invented machines: a test sets the public fields of a FakeFacts, installs
 * it through ScopedSystemFacts and checks answers, exceptions and log records. The version fields
 * must be set before the ScopedSystemFacts is built, because the version record is taken there;
 * folder, temporary path and module path fields are read at each query and can change later. The
 * facts are declared before the scope, so they outlive it, and a log capture, where used, comes
 * before both to catch what the scope's constructor logs. The last test installs nothing and asks
 * the real system.
 */
#include "platform/sys_info.h"

#include <gtest/gtest.h>

#include <shlobj.h>

#include <algorithm>
#include <map>
#include <vector>

#include "core/base/log.h"
#include "platform/sys_error.h"
#include "platform/tstrings_win.h"
#include "support/log_capture.h"

namespace {

using test_support::ScopedLogCapture;

// Another machine, as SysInfo sees it.
class FakeFacts : public SysInfo::WindowsFacts {
 public:
  // The version RtlGetVersion reports (when present and succeeding).
  bool hasRtlGetVersion = true;
  // Zero is success; with another value the record stays unfilled.
  LONG rtlStatus = 0;
  DWORD major = 10, minor = 0;
  WORD servicePack = 0;
  BYTE productType = VER_NT_WORKSTATION;
  // What GetVersionExW reports instead.
  bool getVersionExFails = false;
  // Differs from the main version, so the level tells which source answered: 5.1 gives 1, 10.0
  // gives 6.
  DWORD fallbackMajor = 5, fallbackMinor = 1;

  WORD architecture = PROCESSOR_ARCHITECTURE_AMD64;
  bool hasIsWow64Process = true;
  BOOL isWow64Result = TRUE;
  BOOL wow64 = FALSE;

  std::map<int, std::wstring> folders;  // by CSIDL without flags; missing: E_FAIL
  std::vector<int> askedFolders;        // as asked, flags included
  std::wstring wow64Directory;          // empty: the call fails
  std::wstring tempPath = L"C:\\users\\me\\Temp\\";
  bool tempPathFails = false;
  std::wstring modulePath = L"C:\\setup\\quor-setup.exe";
  std::vector<DWORD> moduleBufferSizes;

  bool rtlGetVersion(OSVERSIONINFOEXW& info, LONG& status) override {
    if (!hasRtlGetVersion) return false;
    status = rtlStatus;
    if (status == 0) fill(info, major, minor);
    return true;
  }
  BOOL getVersionEx(OSVERSIONINFOEXW& info) override {
    if (getVersionExFails) {
      // The caller logs the text of the last error, so the failure has to set one.
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    fill(info, fallbackMajor, fallbackMinor);
    return TRUE;
  }
  WORD nativeProcessorArchitecture() override { return architecture; }
  bool isWow64Process(BOOL& result, BOOL& answer) override {
    if (!hasIsWow64Process) return false;
    result = isWow64Result;
    answer = wow64;
    if (!result) SetLastError(ERROR_ACCESS_DENIED);
    return true;
  }
  HRESULT getFolderPath(int csidl, wchar_t* path) override {
    askedFolders.push_back(csidl);
    // The flags are recorded above but dropped for the lookup: CSIDL_COMMON_APPDATA |
    // CSIDL_FLAG_CREATE is 0x8023 and finds the entry for 0x23.
    auto it = folders.find(csidl & ~CSIDL_FLAG_MASK);
    if (it == folders.end()) return E_FAIL;
    wcsncpy(path, it->second.c_str(), MAX_PATH - 1);
    return S_OK;
  }
  UINT getSystemWow64Directory(wchar_t* buffer, UINT size) override {
    if (wow64Directory.empty()) {
      SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
      return 0;
    }
    return static_cast<UINT>(copyOut(wow64Directory, buffer, size));
  }
  DWORD getTempPath(DWORD size, wchar_t* buffer) override {
    if (tempPathFails) return 0;
    return static_cast<DWORD>(copyOut(tempPath, buffer, size));
  }
  DWORD getModuleFileName(wchar_t* buffer, DWORD size) override {
    moduleBufferSizes.push_back(size);
    if (modulePath.empty()) return 0;
    // As Windows does: a path that does not fit is cut to the buffer and
    // the result is the buffer's size.
    const DWORD length = static_cast<DWORD>(modulePath.size());
    // One element is kept for the terminating zero. With 618 characters and a size of 260, 259 are
    // copied and 260 is returned; with 259 characters all fit and 259 is returned, so a result
    // equal to the size means a cut path.
    const DWORD copied = std::min(length, size - 1);
    std::copy(modulePath.begin(), modulePath.begin() + copied, buffer);
    buffer[copied] = L'\0';
    return length < size ? length : size;
  }

 private:
  void fill(OSVERSIONINFOEXW& info, DWORD majorVersion, DWORD minorVersion) const {
    info.dwMajorVersion = majorVersion;
    info.dwMinorVersion = minorVersion;
    info.wServicePackMajor = servicePack;
    info.wProductType = productType;
  }
  // The convention of GetTempPath and GetSystemWow64Directory: the length
  // without the terminating zero, or the size needed with it.
  static std::size_t copyOut(const std::wstring& text, wchar_t* buffer, std::size_t size) {
    // Nothing is written when the text does not fit: 305 characters offered a buffer of 261 give
    // 306, the size to retry with.
    if (text.size() + 1 > size) return text.size() + 1;
    std::copy(text.begin(), text.end(), buffer);
    buffer[text.size()] = L'\0';
    return text.size();
  }
};

// The product type picks the name within a level: 6.2 is "win8" on a workstation and "win2012" on
// a domain controller. The level 6 rows expect the bare version, 10.0 for workstation and server
// alike, and a service pack of 0 adds no suffix.
TEST(SysInfoTest, LevelAndNameFollowTheVersionAndProductType) {
  struct Case {
    DWORD major, minor;
    WORD servicePack;
    BYTE productType;
    int level;
    const char* name;
  };
  const BYTE ws = VER_NT_WORKSTATION, server = VER_NT_SERVER, dc = VER_NT_DOMAIN_CONTROLLER;
  const Case cases[] = {
      {5, 0, 4, ws, 0, "win32-sp4"},       {5, 1, 3, ws, 1, "winxp-sp3"},
      {5, 2, 2, server, 1, "win2003-sp2"}, {6, 0, 2, ws, 2, "winvista-sp2"},
      {6, 0, 2, server, 2, "winlong-sp2"}, {6, 1, 1, ws, 3, "win7-sp1"},
      {6, 1, 0, server, 3, "win2008R2"},   {6, 2, 0, ws, 4, "win8"},
      {6, 2, 0, dc, 4, "win2012"},         {6, 3, 0, ws, 5, "win81"},
      {6, 3, 0, server, 5, "win2012R2"},   {6, 4, 0, ws, 6, "6.4"},
      {10, 0, 0, ws, 6, "10.0"},           {10, 0, 0, server, 6, "10.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.major) + "." + std::to_string(c.minor));
    FakeFacts facts;
    facts.major = c.major;
    facts.minor = c.minor;
    facts.servicePack = c.servicePack;
    facts.productType = c.productType;
    SysInfo::ScopedSystemFacts machine(facts);
    EXPECT_EQ(c.level, SysInfo::getOsLevel());
    // Equal to the fresh level only because ScopedSystemFacts retakes the start-up level for the
    // fake machine.
    EXPECT_EQ(c.level, SysInfo::startupOsLevel());
    EXPECT_EQ(c.name, SysInfo::getOsName());
    EXPECT_EQ(c.productType == ws, SysInfo::isWorkstation());
    EXPECT_TRUE(SysInfo::isAtLeast(c.major, c.minor));
    // The major number decides before the minor: 10.0 is at least 9.9 although 0 is below 9.
    EXPECT_TRUE(SysInfo::isAtLeast(c.major - 1, 9));
    EXPECT_FALSE(SysInfo::isAtLeast(c.major, c.minor + 1));
    EXPECT_FALSE(SysInfo::isAtLeast(c.major + 1, 0));
  }
}

// Three machines, on which RtlGetVersion is missing, fails, or fails along with GetVersionExW.
TEST(SysInfoTest, VersionFallsBackToGetVersionEx) {
  {
    ScopedLogCapture log;
    FakeFacts facts;
    facts.hasRtlGetVersion = false;
    SysInfo::ScopedSystemFacts machine(facts);
    EXPECT_EQ(1, SysInfo::startupOsLevel());  // what GetVersionEx said: 5.1
    EXPECT_TRUE(log.contains("ntdll:RtlGetVersion is not available"));
  }
  {
    ScopedLogCapture log;
    FakeFacts facts;
    // Read as a signed 32-bit number this is -1073741823, the form the log message carries.
    facts.rtlStatus = static_cast<LONG>(0xC0000001);
    SysInfo::ScopedSystemFacts machine(facts);
    EXPECT_EQ(1, SysInfo::getOsLevel());
    EXPECT_TRUE(log.contains("RtlGetVersion failed: -1073741823"));
  }
  {
    // Both fail: the record stays cleared, the oldest level and name.
    ScopedLogCapture log;
    FakeFacts facts;
    facts.rtlStatus = static_cast<LONG>(0xC0000001);
    facts.getVersionExFails = true;
    // Must not reach the name: with both sources failing nothing copies it into the record, so the
    // name has no "-sp2".
    facts.servicePack = 2;
    SysInfo::ScopedSystemFacts machine(facts);
    EXPECT_EQ(0, SysInfo::getOsLevel());
    EXPECT_EQ("win32", SysInfo::getOsName());
    // A cleared record counts as version 0.0, so even 0.1 is out of reach.
    EXPECT_FALSE(SysInfo::isAtLeast(0, 1));
    EXPECT_TRUE(log.contains("SysInfo::initialize(GetVersionEx) failed with " +
                             sysErrorText(ERROR_INVALID_PARAMETER)));
    for (const auto& record : log.records()) EXPECT_EQ("ERROR", record.level);
  }
}

// In every row the 32-bit view is expected when the process runs under WOW64 or the machine is not
// x64.
TEST(SysInfoTest, BitnessOfWindowsAndOfTheProcess) {
  struct Case {
    const char* machine;
    WORD architecture;
    bool hasIsWow64Process;
    BOOL wow64;
    bool is64bitOS, isWow64, use32BitView;
    const char* archName;
    int commonFilesFolder;
  };
  // Without IsWow64Process the wow64 answer of TRUE must be ignored, so isWow64 is false. The
  // ARM64 row runs under WOW64 yet is not x64, so it gets "i586" and the plain Common Files
  // folder.
  const Case cases[] = {
      {"32-bit process on x64 Windows", PROCESSOR_ARCHITECTURE_AMD64, true, TRUE, true, true, true,
       "amd64", CSIDL_PROGRAM_FILES_COMMONX86},
      {"64-bit process on x64 Windows", PROCESSOR_ARCHITECTURE_AMD64, true, FALSE, true, false,
       false, "amd64", CSIDL_PROGRAM_FILES_COMMONX86},
      {"32-bit Windows", PROCESSOR_ARCHITECTURE_INTEL, true, FALSE, false, false, true, "i586",
       CSIDL_PROGRAM_FILES_COMMON},
      {"32-bit Windows without IsWow64Process", PROCESSOR_ARCHITECTURE_INTEL, false, TRUE, false,
       false, true, "i586", CSIDL_PROGRAM_FILES_COMMON},
      {"32-bit process on ARM64 Windows", 12 /* ARM64 */, true, TRUE, false, true, true, "i586",
       CSIDL_PROGRAM_FILES_COMMON},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.machine);
    FakeFacts facts;
    facts.architecture = c.architecture;
    facts.hasIsWow64Process = c.hasIsWow64Process;
    facts.wow64 = c.wow64;
    // Both folders exist, so a wrong choice would succeed and show up only in the asked CSIDL and
    // the path. One ends in a separator, which has to go.
    facts.folders[CSIDL_PROGRAM_FILES_COMMONX86] = L"C:\\Program Files (x86)\\Common Files\\";
    facts.folders[CSIDL_PROGRAM_FILES_COMMON] = L"C:\\Program Files\\Common Files";
    SysInfo::ScopedSystemFacts machine(facts);
    EXPECT_EQ(c.is64bitOS, SysInfo::is64bitOS());
    EXPECT_EQ(c.isWow64, SysInfo::isWow64());
    EXPECT_EQ(c.use32BitView, SysInfo::use32BitView());
    EXPECT_EQ(c.archName, SysInfo::getArchName());
    const std::string folder = SysInfo::getProgramFilesCommonX86Dir();
    // One query alone: the folder is chosen from the architecture, not by trying one and then the
    // other.
    ASSERT_EQ(1u, facts.askedFolders.size());
    EXPECT_EQ(c.commonFilesFolder | CSIDL_FLAG_CREATE, facts.askedFolders[0]);
    EXPECT_EQ(
        c.is64bitOS ? "C:\\Program Files (x86)\\Common Files" : "C:\\Program Files\\Common Files",
        folder);
  }
}

TEST(SysInfoTest, FailedWow64QueryThrows) {
  FakeFacts facts;
  facts.isWow64Result = FALSE;
  SysInfo::ScopedSystemFacts machine(facts);
  try {
    SysInfo::isWow64();
    FAIL() << "no exception";
  } catch (const VexError<std::runtime_error>& e) {
    // The qualified call bypasses the virtual what() and gives the plain message; the virtual one
    // also carries the place of the throw.
    EXPECT_STREQ("fnIsWow64Process() failed", e.std::runtime_error::what());
    EXPECT_NE(std::string::npos, std::string(e.what()).find(") at SysInfo::isWow64(): "));
  }
}

TEST(SysInfoTest, FoldersComeWithoutTrailingSeparators) {
  FakeFacts facts;
  facts.folders[CSIDL_COMMON_APPDATA] = L"C:\\ProgramData\\";
  // A forward slash counts as a trailing separator too.
  facts.folders[CSIDL_SYSTEM] = L"C:\\windows\\system32/";
  facts.folders[CSIDL_WINDOWS] = L"C:\\windows";
  facts.wow64Directory = L"C:\\windows\\syswow64\\";
  SysInfo::ScopedSystemFacts machine(facts);
  EXPECT_EQ("C:\\ProgramData", SysInfo::getCommonAppDataDir());
  EXPECT_EQ("C:\\windows\\system32", SysInfo::getSystem32Dir());
  EXPECT_EQ("C:\\windows", SysInfo::getWindowsDir());
  EXPECT_EQ("C:\\windows\\syswow64", SysInfo::getSystemWow64Dir());
  // Compared before getPatchCache runs, since that needs the common data folder as well and may
  // lengthen the list. The WOW64 folder has its own system call and leaves no entry; of these
  // three, only the common data folder is asked for with CSIDL_FLAG_CREATE.
  EXPECT_EQ(
      (std::vector<int>{CSIDL_COMMON_APPDATA | CSIDL_FLAG_CREATE, CSIDL_SYSTEM, CSIDL_WINDOWS}),
      facts.askedFolders);
  EXPECT_EQ("C:\\ProgramData\\Varkol\\Quor\\installcache", getPatchCache(32));
  EXPECT_EQ("C:\\ProgramData\\Varkol\\Quor\\installcache_x64", getPatchCache(64));
}

TEST(SysInfoTest, FailedFoldersAreLoggedAndThrown) {
  struct Case {
    std::string (*folder)();
    const char* label;
    const char* message;
  };
  const Case cases[] = {
      {SysInfo::getCommonAppDataDir, "GetAppDataDir",
       "SHGetFolderPath(CSIDL_COMMON_APPDATA) failed"},
      {SysInfo::getSystem32Dir, "GetSystem32Dir", "SHGetFolderPath(CSIDL_SYSTEM) failed"},
      {SysInfo::getWindowsDir, "getWindowsDir", "SHGetFolderPath(CSIDL_WINDOWS) failed"},
      {SysInfo::getProgramFilesCommonX86Dir, "GetProgramFilesCommonX86Dir",
       "SHGetFolderPath(CSIDL_PROGRAM_FILES_COMMONX86) failed"},
      {SysInfo::getSystemWow64Dir, "GetSystemWow64Directory",
       "GetSystemWow64Directory(LPTSTR lpBuffer, UINT uSize) failed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ScopedLogCapture log;
    FakeFacts facts;  // knows no folder
    SysInfo::ScopedSystemFacts machine(facts);
    try {
      c.folder();
      FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(c.message, e.what());
    }
    // SHGetFolderPathW returns its error as an HRESULT, while GetSystemWow64Directory leaves it in
    // the last error, so the expected text comes from different helpers.
    const std::string error = c.folder == SysInfo::getSystemWow64Dir
                                  ? sysErrorText(ERROR_CALL_NOT_IMPLEMENTED)
                                  : comErrorText(E_FAIL);
    auto records = log.records();
    // The count covers the ScopedSystemFacts constructor too, which logs nothing when the version
    // is found. ASSERT stops here before records[0] is read from an empty list.
    ASSERT_EQ(1u, records.size());
    EXPECT_EQ("ERROR", records[0].level);
    EXPECT_EQ(std::string(c.label) + " failed with " + error, records[0].message);
    EXPECT_EQ(0u, records[0].function.find("SysInfo::get")) << records[0].function;
  }
}

TEST(SysInfoTest, PatchCacheKnowsTwoBitnesses) {
  for (int bitness : {0, 31, 48, 128}) {
    try {
      getPatchCache(bitness);
      FAIL() << bitness;
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ("getPatchCache() failed, invalid arch passed", e.what());
    }
  }
}

TEST(SysInfoTest, ModulePathOfAnyLength) {
  FakeFacts facts;
  facts.modulePath = L"C:\\" + std::wstring(600, L'd') + L"\\quor-setup.exe";
  SysInfo::ScopedSystemFacts machine(facts);
  EXPECT_EQ(tstrings::toUtf8(facts.modulePath), SysInfo::getProcessModulePath());
  // The path has 3 + 600 + 15 = 618 characters, so 260 and 520 are too small and the third size,
  // doubled again, holds it.
  EXPECT_EQ((std::vector<DWORD>{260, 520, 1040}), facts.moduleBufferSizes);

  facts.modulePath = std::wstring(259, L'x');  // fits the first buffer exactly
  facts.moduleBufferSizes.clear();
  EXPECT_EQ(std::string(259, 'x'), SysInfo::getProcessModulePath());
  // A result of 259 is below the size of 260, so the path counts as whole and no second call
  // follows.
  EXPECT_EQ(1u, facts.moduleBufferSizes.size());

  facts.modulePath.clear();
  try {
    SysInfo::getProcessModulePath();
    FAIL() << "no exception";
  } catch (const VexError<std::runtime_error>& e) {
    EXPECT_STREQ("GetModuleFileName(NULL) failed", e.std::runtime_error::what());
  }
}

TEST(SysInfoTest, TemporaryFolderOfAnyLengthOrNone) {
  FakeFacts facts;
  // 305 characters, longer than MAX_PATH, with two trailing separators that both have to go.
  facts.tempPath = L"C:\\" + std::wstring(300, L't') + L"\\\\";
  SysInfo::ScopedSystemFacts machine(facts);
  EXPECT_EQ("C:\\" + std::string(300, 't'), SysInfo::getTempDir());
  // Read at the next call, so the installed machine can change under the scope; a failure gives an
  // empty text and no exception.
  facts.tempPathFails = true;
  EXPECT_EQ("", SysInfo::getTempDir());
}

// The real machine: a 64-bit process under Wine.
TEST(SysInfoTest, AnswersOfThisMachine) {
  EXPECT_TRUE(SysInfo::is64bitOS());
  EXPECT_FALSE(SysInfo::isWow64());
  EXPECT_FALSE(SysInfo::use32BitView());
  EXPECT_EQ("amd64", SysInfo::getArchName());
  EXPECT_GE(SysInfo::getOsLevel(), 2);
  EXPECT_EQ(SysInfo::getOsLevel(), SysInfo::startupOsLevel());
  EXPECT_FALSE(SysInfo::getOsName().empty());

  const std::string module = SysInfo::getProcessModulePath();
  EXPECT_EQ("platform_unittests.exe", module.substr(module.find_last_of('\\') + 1));

  // Folder names are compared in lower case because Windows paths can differ in case, as System32
  // and system32 do.
  auto lower = [](std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), ::tolower);
    return s;
  };
  const std::string windows = lower(SysInfo::getWindowsDir());
  EXPECT_EQ(windows + "\\system32", lower(SysInfo::getSystem32Dir()));
  EXPECT_EQ(windows + "\\syswow64", lower(SysInfo::getSystemWow64Dir()));
  const std::string common = SysInfo::getProgramFilesCommonX86Dir();
  EXPECT_NE(std::string::npos, common.find("(x86)")) << common;
  const std::string data = SysInfo::getCommonAppDataDir();
  EXPECT_FALSE(data.empty());
  EXPECT_NE('\\', data.back());
  EXPECT_EQ(data + "\\Varkol\\Quor\\installcache_x64", getPatchCache(64));
  EXPECT_NE('\\', SysInfo::getTempDir().back());
}

}  // namespace
