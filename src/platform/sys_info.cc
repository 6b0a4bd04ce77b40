/*
 * Answers questions about the Windows version, the processor and the special folders, with paths
 * as UTF-8. Queries go through facts(), which yields the real Windows calls or the object a
 * ScopedSystemFacts has put in their place. The version record is shared under a mutex: initialize
 * fills it, getOsLevel and isWorkstation refill it before reading, and isAtLeast reads it as it
 * stands. The start-up level is worked out once and then kept. Most folder functions throw on
 * failure, while getTempDir returns an empty text.
 */
#include "platform/sys_info.h"

#include <shlobj.h>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "core/base/log.h"
#include "core/base/vex_error.h"
#include "platform/dll.h"
#include "platform/file_utils.h"
#include "platform/sys_error.h"
#include "platform/tstrings_win.h"

namespace SysInfo {
namespace {

struct State {
  std::mutex mutex;  // guards the record, which every initialize refills
  OSVERSIONINFOEXW record{};
  WindowsFacts windows;
  // Null means the real Windows calls. The object is not owned and must outlive its use here.
  std::atomic<SystemFacts*> facts{nullptr};
  // -1 until the level is first asked for.
  std::atomic<int> startupLevel{-1};
};

// Created on first use, so it is ready even for code that runs during static initialization.
State& state() {
  static State s;
  return s;
}

SystemFacts& facts() {
  SystemFacts* injected = state().facts.load();
  return injected ? *injected : state().windows;
}

// A copy, so that no caller works on the record while another thread refills it. The mutex is not
// recursive: calling this with the lock held would hang.
OSVERSIONINFOEXW recordCopy() {
  std::lock_guard<std::mutex> lock(state().mutex);
  return state().record;
}

// The version calls read the size field to learn which structure they were given, so it must be
// set before each of them. The rest being zero makes an unfilled record read as version 0.0.
void clear(OSVERSIONINFOEXW& info) {
  ZeroMemory(&info, sizeof info);
  info.dwOSVersionInfoSize = sizeof info;
}

int levelOf(const OSVERSIONINFOEXW& info) {
  auto atLeast = [&](DWORD major, DWORD minor) {
    return info.dwMajorVersion > major ||
           (info.dwMajorVersion == major && info.dwMinorVersion >= minor);
  };
  if (atLeast(6, 4)) return 6;
  if (atLeast(6, 3)) return 5;
  if (atLeast(6, 2)) return 4;
  if (atLeast(6, 1)) return 3;
  if (atLeast(6, 0)) return 2;
  if (atLeast(5, 1)) return 1;
  return 0;
}

std::string toText(const wchar_t* text, std::size_t length) {
  return tstrings::toUtf8(text, length);
}

// SHGetFolderPath of a folder; logs "<label> failed with <COM error>" (at
// `site`) and throws `message` on failure. S_FALSE (a folder that does not
// exist) is a failure too: there is no path to give.
std::string folderPath(const char* site, int csidl, const char* label, const char* message) {
  wchar_t path[MAX_PATH] = {};
  const HRESULT hr = facts().getFolderPath(csidl, path);
  if (hr != S_OK) {
    LOG_FAILED_CALL_AS(site, label, comErrorText(hr));
    throw std::runtime_error(message);
  }
  // The length search is bounded by the buffer.
  return FileUtils::stripTrailingSeparators(toText(path, wcsnlen(path, MAX_PATH)));
}

}  // namespace

// False means the function could not be reached, also when loading the library threw; `status` is
// then untouched. When it was called, the result is true and `status` tells whether it succeeded.
bool WindowsFacts::rtlGetVersion(OSVERSIONINFOEXW& info, LONG& status) {
  try {
    const Dll ntdll = Dll::fromSystemFolder("ntdll.dll");
    const DllFunction<LONG WINAPI(OSVERSIONINFOEXW*)> function(ntdll, "RtlGetVersion");
    if (!function) return false;
    status = function()(&info);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// The extended record begins with the fields of the plain one, which makes the cast valid. Newer
// Windows may report an older version here, depending on the program's manifest, so this serves
// only as the fallback.
BOOL WindowsFacts::getVersionEx(OSVERSIONINFOEXW& info) {
  return GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&info));
}

// The native variant names the machine's processor even to a 32-bit process on 64-bit Windows.
WORD WindowsFacts::nativeProcessorArchitecture() {
  SYSTEM_INFO info{};
  GetNativeSystemInfo(&info);
  return info.wProcessorArchitecture;
}

// Three outcomes: false when the function does not exist, `result` zero when the call failed, and
// otherwise the answer in `wow64`.
bool WindowsFacts::isWow64Process(BOOL& result, BOOL& wow64) {
  const Dll kernel32 = Dll::fromSystemFolder("kernel32.dll");
  const DllFunction<BOOL WINAPI(HANDLE, PBOOL)> function(kernel32, "IsWow64Process");
  if (!function) return false;
  result = function()(GetCurrentProcess(), &wow64);
  return true;
}

// `path` must have room for MAX_PATH characters. The null token means the calling user, and the
// type asks for the folder's current place, not its default one.
HRESULT WindowsFacts::getFolderPath(int csidl, wchar_t* path) {
  return SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path);
}

// Looked up at run time because Windows before Vista lacks it. `path` changes only on success.
bool WindowsFacts::getKnownFolderPath(const GUID& folder, HRESULT& result, std::wstring& path) {
  const Dll shell32 = Dll::fromSystemFolder("shell32.dll");
  const DllFunction<HRESULT WINAPI(const GUID&, DWORD, HANDLE, PWSTR*)> function(
      shell32, "SHGetKnownFolderPath");
  if (!function) return false;
  PWSTR text = nullptr;
  result = function()(folder, 0, nullptr, &text);
  if (SUCCEEDED(result) && text != nullptr) path = text;
  // The caller frees the text whatever the result.
  CoTaskMemFree(text);
  return true;
}

UINT WindowsFacts::getSystemWow64Directory(wchar_t* buffer, UINT size) {
  return GetSystemWow64DirectoryW(buffer, size);
}

DWORD WindowsFacts::getTempPath(DWORD size, wchar_t* buffer) { return GetTempPathW(size, buffer); }

DWORD WindowsFacts::getModuleFileName(wchar_t* buffer, DWORD size) {
  return GetModuleFileNameW(nullptr, buffer, size);
}

// The old facts and level are saved first. The new facts must be in place before getOsLevel runs,
// as it refills the record from them.
ScopedSystemFacts::ScopedSystemFacts(SystemFacts& facts)
    : previous_(state().facts.exchange(&facts)), previousLevel_(state().startupLevel.load()) {
  state().startupLevel = getOsLevel();
}

// The old facts return first so that the record is refilled from them. The level is set last, even
// to -1, which lets it be worked out afresh. Nested scopes must end in reverse order.
ScopedSystemFacts::~ScopedSystemFacts() {
  state().facts = previous_;
  initialize();
  state().startupLevel = previousLevel_;
}

// The lock is held across both attempts, so no reader sees a half-filled record.
void initialize() {
  std::lock_guard<std::mutex> lock(state().mutex);
  OSVERSIONINFOEXW& info = state().record;
  clear(info);
  LONG status = 0;
  if (facts().rtlGetVersion(info, status)) {
    if (status == 0) return;
    QLOGF(Error, "RtlGetVersion failed: %ld", static_cast<long>(status));
  } else {
    QLOG(Error) << "ntdll:RtlGetVersion is not available";
  }
  // The failed call may have written part of the record.
  clear(info);
  if (!facts().getVersionEx(info)) {
    LOG_LAST_ERROR("SysInfo::initialize(GetVersionEx)");
    // Leaves version 0.0, which levelOf turns into level 0.
    clear(info);
  }
}

// Needs an earlier initialize: on an empty record the answer is false for every version above 0.0.
bool isAtLeast(DWORD major, DWORD minor) {
  const OSVERSIONINFOEXW info = recordCopy();
  return info.dwMajorVersion > major ||
         (info.dwMajorVersion == major && info.dwMinorVersion >= minor);
}

int getOsLevel() {
  initialize();
  return levelOf(recordCopy());
}

// Two threads may both find -1 and both work out the level; the second store then merely repeats
// the first.
int startupOsLevel() {
  int level = state().startupLevel.load();
  if (level < 0) {
    level = getOsLevel();
    state().startupLevel = level;
  }
  return level;
}

bool isWorkstation() {
  initialize();
  return recordCopy().wProductType == VER_NT_WORKSTATION;
}

std::string getOsName() {
  static const char* const kNames[][2] = {
      {"win32", "win32"},    {"winxp", "win2003"}, {"winvista", "winlong"},
      {"win7", "win2008R2"}, {"win8", "win2012"},  {"win81", "win2012R2"},
  };
  // Must come before the copy, because the first call also fills the record.
  const int level = startupOsLevel();
  const OSVERSIONINFOEXW info = recordCopy();
  std::string name;
  if (level >= 6) {
    name = std::to_string(info.dwMajorVersion) + "." + std::to_string(info.dwMinorVersion);
  } else {
    // The level picks the row, and the product type the column: workstation left, server right. A
    // 6.1 workstation with service pack 1 becomes "win7-sp1", while 10.0 takes the branch above
    // and becomes "10.0".
    name = kNames[level][info.wProductType == VER_NT_WORKSTATION ? 0 : 1];
  }
  if (info.wServicePackMajor != 0) name += "-sp" + std::to_string(info.wServicePackMajor);
  return name;
}

bool is64bitOS() { return facts().nativeProcessorArchitecture() == PROCESSOR_ARCHITECTURE_AMD64; }

bool isWow64() {
  BOOL result = FALSE;
  BOOL wow64 = FALSE;
  // A system without the function has no WOW64 layer either.
  if (!facts().isWow64Process(result, wow64)) return false;
  if (!result) VEX_THROW_AS(std::runtime_error, "fnIsWow64Process() failed", "SysInfo::isWow64");
  return wow64 != FALSE;
}

// True on 32-bit Windows and for a 32-bit process on 64-bit Windows; false only for a 64-bit
// process on 64-bit Windows.
bool use32BitView() { return !is64bitOS() || isWow64(); }

std::string getArchName() { return is64bitOS() ? "amd64" : "i586"; }

// A path that does not fit is cut and the full buffer size returned, so only a smaller length
// proves it complete. The buffer grows from 260 to 520 and so on until it fits.
std::string getProcessModulePath() {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD length =
        facts().getModuleFileName(buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) {
      VEX_THROW_AS(std::runtime_error, "GetModuleFileName(NULL) failed",
                   "SysInfo::getProcessModulePath");
    }
    if (length < buffer.size()) return toText(buffer.data(), length);
    buffer.resize(buffer.size() * 2);  // the path was cut to the buffer
  }
}

std::string getTempDir() {
  std::vector<wchar_t> buffer(MAX_PATH);
  DWORD length = facts().getTempPath(static_cast<DWORD>(buffer.size()), buffer.data());
  // When the buffer is too small, the returned length is the size needed, with the terminator. If
  // the path has grown again by the second call, the result is empty.
  if (length > buffer.size()) {
    buffer.resize(length);
    length = facts().getTempPath(static_cast<DWORD>(buffer.size()), buffer.data());
  }
  if (length == 0 || length > buffer.size()) return std::string();
  try {
    return FileUtils::stripTrailingSeparators(toText(buffer.data(), length));
  } catch (const std::exception&) {
    return std::string();
  }
}

std::string getCommonAppDataDir() {
  return folderPath("SysInfo::getCommonAppDataDir", CSIDL_COMMON_APPDATA | CSIDL_FLAG_CREATE,
                    "GetAppDataDir", "SHGetFolderPath(CSIDL_COMMON_APPDATA) failed");
}

std::string getAppDataDir() {
  return folderPath("SysInfo::getAppDataDir", CSIDL_APPDATA, "GetAppDataDir",
                    "SHGetFolderPath(CSIDL_APPDATA) failed");
}

std::string getLocalAppDataLowDir() {
  static const char* const kSite = "SysInfo::getLocalAppDataLowDir";
  HRESULT result = E_FAIL;
  std::wstring path;
  if (!facts().getKnownFolderPath(FOLDERID_LocalAppDataLow, result, path)) {
    QLOGF_AS(Error, kSite, "%s", "shell32:SHGetKnownFolderPath is not available");
    throw std::runtime_error("SHGetKnownFolderPath is not available");
  }
  if (FAILED(result) || path.empty()) {
    LOG_FAILED_CALL_AS(kSite, "SHGetKnownFolderPath(FOLDERID_LocalAppDataLow)",
                       comErrorText(FAILED(result) ? result : E_UNEXPECTED));
    throw std::runtime_error("SHGetKnownFolderPath(FOLDERID_LocalAppDataLow) failed");
  }
  return FileUtils::stripTrailingSeparators(toText(path.data(), path.size()));
}

std::string getSystem32Dir() {
  return folderPath("SysInfo::getSystem32Dir", CSIDL_SYSTEM, "GetSystem32Dir",
                    "SHGetFolderPath(CSIDL_SYSTEM) failed");
}

// Throws on 32-bit Windows, where this folder does not exist and the call returns 0.
std::string getSystemWow64Dir() {
  std::vector<wchar_t> buffer(MAX_PATH);
  UINT length = facts().getSystemWow64Directory(buffer.data(), static_cast<UINT>(buffer.size()));
  if (length >= buffer.size()) {
    buffer.resize(length + 1);
    length = facts().getSystemWow64Directory(buffer.data(), static_cast<UINT>(buffer.size()));
  }
  if (length == 0 || length >= buffer.size()) {
    // Comes straight after the failed call, before anything else can change the last error.
    LOG_LAST_ERROR("GetSystemWow64Directory");
    throw std::runtime_error("GetSystemWow64Directory(LPTSTR lpBuffer, UINT uSize) failed");
  }
  return FileUtils::stripTrailingSeparators(toText(buffer.data(), length));
}

std::string getWindowsDir() {
  return folderPath("SysInfo::getWindowsDir", CSIDL_WINDOWS, "getWindowsDir",
                    "SHGetFolderPath(CSIDL_WINDOWS) failed");
}

std::string getProgramFilesCommonX86Dir() {
  // 32-bit Windows has a single common folder, which already holds the x86 files.
  const int folder = is64bitOS() ? CSIDL_PROGRAM_FILES_COMMONX86 : CSIDL_PROGRAM_FILES_COMMON;
  return folderPath("SysInfo::getProgramFilesCommonX86Dir", folder | CSIDL_FLAG_CREATE,
                    "GetProgramFilesCommonX86Dir",
                    "SHGetFolderPath(CSIDL_PROGRAM_FILES_COMMONX86) failed");
}

}  // namespace SysInfo

// Any bitness other than 32 or 64 throws before a folder is looked up. For 64 the result ends in
// Varkol\Quor\installcache_x64, below the common application data folder.
std::string getPatchCache(int bitness) {
  if (bitness != 32 && bitness != 64) {
    throw std::runtime_error("getPatchCache() failed, invalid arch passed");
  }
  return FileUtils::combine(
      FileUtils::combine(FileUtils::combine(SysInfo::getCommonAppDataDir(), "Varkol"), "Quor"),
      bitness == 32 ? "installcache" : "installcache_x64");
}
