// What the launcher knows about the machine: the Windows version and its
// short name, 64-bit Windows and WOW64, and the standard folders. Folder
// paths come without a trailing separator.
#pragma once

#include <windows.h>

#include <string>

namespace SysInfo {

// What SysInfo asks of Windows. The process asks the system; a test puts in
// the answers of another machine (a 32-bit process on 64-bit Windows,
// Windows XP) with ScopedSystemFacts. Each call answers as the Windows
// function it names, including the last error on failure.
class SystemFacts {
 public:
  virtual ~SystemFacts() = default;
  // RtlGetVersion of ntdll: false when the export is missing, else true
  // with the call's status.
  virtual bool rtlGetVersion(OSVERSIONINFOEXW& info, LONG& status) = 0;
  virtual BOOL getVersionEx(OSVERSIONINFOEXW& info) = 0;
  // wProcessorArchitecture of GetNativeSystemInfo.
  virtual WORD nativeProcessorArchitecture() = 0;
  // IsWow64Process of kernel32 for this process: false when the export is
  // missing, else true with the call's result and answer.
  virtual bool isWow64Process(BOOL& result, BOOL& wow64) = 0;
  // SHGetFolderPathW for the folder's current path, into `path` (MAX_PATH).
  virtual HRESULT getFolderPath(int csidl, wchar_t* path) = 0;
  // SHGetKnownFolderPath of shell32 (Vista on) without flags: false when the
  // export is missing, else true with the call's result and, on success,
  // the path.
  virtual bool getKnownFolderPath(const GUID& folder, HRESULT& result, std::wstring& path) = 0;
  virtual UINT getSystemWow64Directory(wchar_t* buffer, UINT size) = 0;
  virtual DWORD getTempPath(DWORD size, wchar_t* buffer) = 0;
  // GetModuleFileNameW(NULL, ...).
  virtual DWORD getModuleFileName(wchar_t* buffer, DWORD size) = 0;
};

// The system's own answers. Tests derive from it to change a few.
class WindowsFacts : public SystemFacts {
 public:
  bool rtlGetVersion(OSVERSIONINFOEXW& info, LONG& status) override;
  BOOL getVersionEx(OSVERSIONINFOEXW& info) override;
  WORD nativeProcessorArchitecture() override;
  bool isWow64Process(BOOL& result, BOOL& wow64) override;
  HRESULT getFolderPath(int csidl, wchar_t* path) override;
  bool getKnownFolderPath(const GUID& folder, HRESULT& result, std::wstring& path) override;
  UINT getSystemWow64Directory(wchar_t* buffer, UINT size) override;
  DWORD getTempPath(DWORD size, wchar_t* buffer) override;
  DWORD getModuleFileName(wchar_t* buffer, DWORD size) override;
};

// Another machine's bitness (its processor architecture, and whether this
// process runs under WOW64); everything else is this one's. The seam through
// which the 64-bit build takes the branches of the shipped 32-bit launcher.
class BitnessFacts : public WindowsFacts {
 public:
  BitnessFacts(WORD architecture, BOOL wow64) : architecture_(architecture), wow64_(wow64) {}
  WORD nativeProcessorArchitecture() override { return architecture_; }
  bool isWow64Process(BOOL& result, BOOL& wow64) override {
    result = TRUE;
    wow64 = wow64_;
    return true;
  }

 private:
  WORD architecture_;
  BOOL wow64_;
};

// Makes SysInfo ask `facts` while it lives, as if the process had started on
// that machine: the version record and the start-up level are taken anew,
// and again from the previous facts when it goes away.
class ScopedSystemFacts {
 public:
  explicit ScopedSystemFacts(SystemFacts& facts);
  ~ScopedSystemFacts();
  ScopedSystemFacts(const ScopedSystemFacts&) = delete;
  ScopedSystemFacts& operator=(const ScopedSystemFacts&) = delete;

 private:
  SystemFacts* previous_;
  int previousLevel_;
};

// Fills the process-wide version record (RtlGetVersion, else
// GetVersionExW). Failures are logged; the record then stays cleared.
void initialize();
// The recorded version is major.minor or later.
bool isAtLeast(DWORD major, DWORD minor);
// initialize, then 6 from 6.4 on, 5 for 6.3, 4 for 6.2, 3 for 6.1, 2 for
// 6.0, 1 for 5.1 and 5.2, else 0.
int getOsLevel();
// The level taken once during static initialisation.
int startupOsLevel();
// The recorded product type is a workstation (not a server or domain
// controller).
bool isWorkstation();
// The short name of the start-up level for the recorded product type
// ("win7", "win2012R2", "10.0"), with "-sp<n>" for a service pack.
std::string getOsName();

// The machine's processor architecture is x64.
bool is64bitOS();
// A 32-bit process on 64-bit Windows. Throws VexError<std::runtime_error>
// "fnIsWow64Process() failed".
bool isWow64();
// The registry's 32-bit view and the 32-bit package belong to this process.
bool use32BitView();
// "amd64" or "i586".
std::string getArchName();

// Full path of the program file, however long. Throws
// VexError<std::runtime_error> "GetModuleFileName(NULL) failed".
std::string getProcessModulePath();
// The temporary folder, or empty when the system gives none.
std::string getTempDir();

// These log "<label> failed with <error text>" and throw std::runtime_error.
std::string getCommonAppDataDir();
// The user's roaming application data folder (CSIDL_APPDATA).
std::string getAppDataDir();
// The user's low-integrity local application data folder
// (FOLDERID_LocalAppDataLow, Vista on); also throws when shell32 has no
// SHGetKnownFolderPath.
std::string getLocalAppDataLowDir();
std::string getSystem32Dir();
std::string getSystemWow64Dir();
std::string getWindowsDir();
// Common files of 32-bit programs: "Common Files" under "Program Files
// (x86)" on x64 Windows, under "Program Files" otherwise.
std::string getProgramFilesCommonX86Dir();

}  // namespace SysInfo

// The cache of installer packages of the 32- or 64-bit product under the
// common application data folder. Any other bitness throws
// std::runtime_error "getPatchCache() failed, invalid arch passed".
std::string getPatchCache(int bitness);
