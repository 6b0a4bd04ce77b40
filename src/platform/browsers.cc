#include "platform/browsers.h"

#include <shellapi.h>
#include <tlhelp32.h>

#include "core/base/build_constants.h"
#include "core/base/log.h"
#include "core/base/tstrings.h"
#include "core/base/vex_error.h"
#include "core/process/browser_address.h"
#include "platform/executor.h"
#include "platform/file_utils.h"
#include "platform/reg_key.h"
#include "platform/sys_error.h"
#include "platform/sys_info.h"
#include "platform/tstrings_win.h"
#include "platform/win_handles.h"

namespace {

constexpr char kStartMenuInternet[] = "Software\\Clients\\StartMenuInternet";
constexpr char kAppPaths[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\";
constexpr DWORD kCloseWaitMs = 5000;

// The text of a REG_SZ value without its terminating NULs.
std::string stringOf(const RegKey::Value& value) {
  // The length comes from the data size because a registry string may be stored with no
  // terminating zero or with several. Eight bytes holding "abc" and a zero give four units, of
  // which three remain.
  std::wstring text(reinterpret_cast<const wchar_t*>(value.data.data()),
                    value.data.size() / sizeof(wchar_t));
  while (!text.empty() && text.back() == L'\0') text.pop_back();
  return tstrings::toUtf8(text);
}

// The verification page as one quoted argument.
std::string verifyPageArgument() { return browserAddressArgument(build_constants::kVerifyPageUrl); }

// A REG_SZ value of a key in the process's own view; empty when missing,
// empty or of another type.
std::string ownViewString(const RegKey& key, const std::string& name) {
  try {
    const RegKey::Value value = key.queryValue(name);
    if (value.type == REG_SZ) return stringOf(value);
  } catch (const RegError&) {
  }
  return {};
}

// Firefox's folder from its registration in the process's own view; empty
// when any step fails.
std::string firefoxFolder() {
  try {
    const RegKey mozilla = HKLM.open("SOFTWARE").open("Mozilla");
    RegKey product;
    // When "Minefield" is missing too, the second open throws to the outer handler and the folder
    // is empty.
    try {
      product = mozilla.open("Mozilla Firefox");
    } catch (const RegError&) {
      product = mozilla.open("Minefield");
    }
    const std::string version = ownViewString(product, "CurrentVersion");
    // Compared as text, not as a number: "0.9" sorts before "1.0" and is turned away, "2.0" is
    // accepted.
    if (version.empty() || lstrcmpiW(tstrings::toUtf16(version).c_str(), L"1.0") < 0) {
      return {};
    }
    // The version text is itself the name of the subkey that holds "Main".
    return ownViewString(product.open(version).open("Main"), "Install Directory");
  } catch (const RegError&) {
    return {};
  }
}

// A failed lookup, for instance because the process has just ended, counts as another session, so
// the process is left alone.
bool isOwnSession(DWORD processId) {
  DWORD mine = 0;
  DWORD theirs = 0;
  return ProcessIdToSessionId(GetCurrentProcessId(), &mine) &&
         ProcessIdToSessionId(processId, &theirs) && mine == theirs;
}

BOOL CALLBACK askToClose(HWND window, LPARAM processId) {
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  // Another process's window can only be asked: DestroyWindow works only
  // on the calling thread's own windows.
  if (owner == static_cast<DWORD>(processId)) PostMessageW(window, WM_CLOSE, 0, 0);
  // TRUE keeps the enumeration going, since a process can own several top-level windows.
  return TRUE;
}

}  // namespace

bool RunsAs64BitProcess() {
  try {
    return !SysInfo::use32BitView();
  } catch (const std::exception& e) {
    logCaughtException(e, VEX_HERE);
    return false;
  }
}

bool GetRegValueOfStringType(const std::string& valueName, const std::string& keyPath,
                             std::string& value, REGSAM* view) {
  RegKey key;
  bool open = false;
  if (RunsAs64BitProcess()) {
    try {
      key = HKLM64.open(keyPath);
      open = true;
    } catch (const RegError& e) {
      QLOGF(Error, "Error Opening RegKey at 64 bit loaction: %d", static_cast<int>(e.code()));
    }
  }
  if (!open) {
    try {
      key = HKLM32.open(keyPath);
    } catch (const RegError& e) {
      QLOGF(Error, "Error Opening RegKey at 32 or 64 bit loaction: %d", static_cast<int>(e.code()));
      SetLastError(static_cast<DWORD>(e.code()));
      return false;
    }
  }
  RegKey::Value data;
  try {
    data = key.queryValue(valueName);
  } catch (const RegError& e) {
    const LONG code = e.code() != 0 ? e.code() : ERROR_INVALID_DATA;
    QLOGF(Error, "Registry Value not found: %d", static_cast<int>(code));
    SetLastError(static_cast<DWORD>(code));
    return false;
  }
  if (data.type != REG_SZ) {
    QLOGF(Error, "Registry Value not of type REG_SZ: %d",
          static_cast<int>(ERROR_DATATYPE_MISMATCH));
    SetLastError(ERROR_DATATYPE_MISMATCH);
    return false;
  }
  value = stringOf(data);
  if (view != nullptr) *view = key.view();
  return true;
}

bool LaunchChrome() {
  std::string folder;
  if (!GetRegValueOfStringType("path", std::string(kAppPaths) + "chrome.exe", folder)) {
    QLOGF(Error, "LaunchChrome(): Failed to find Chrome.exe path: %d",
          static_cast<int>(GetLastError()));
    return false;
  }
  // Trimmed first, so that the quotes are the outermost characters when they are removed: a blank
  // followed by "C:\Apps\Chrome" in quotes gives C:\Apps\Chrome\chrome.exe.
  const std::string program =
      FileUtils::combine(tstrings::unquote(tstrings::trim(folder)), "chrome.exe");
  if (Executor::ExecProcessAsDesktopUser(program, "-new-window " + verifyPageArgument()) == 0) {
    return true;
  }
  QLOG(Error) << "LaunchChrome(): ExecProcess() failed.";
  return false;
}

void LaunchFirefox() {
  const std::string folder = firefoxFolder();
  if (folder.empty()) return;
  (void)Executor::ExecProcessAsDesktopUser(FileUtils::combine(folder, "firefox.exe"),
                                           "-new-window " + verifyPageArgument());
}

void LaunchIE() {
  logit("Restart IE");
  RegKey key;
  try {
    key = HKLM.open(std::string(kAppPaths) + "IEXPLORE.EXE");
  } catch (const RegError&) {
    QLOG(Info) << "LaunchIE ---- failed to open version IExplore key ---- ";
    return;
  }
  // This value is used as the program's full path, whereas LaunchChrome reads a folder and adds
  // the file name.
  const std::string program = ownViewString(key, "");
  if (program.empty()) {
    QLOG(Info) << "LaunchIE ---- failed to get value of the IExplore.exe string ---- ";
    return;
  }
  (void)Executor::ExecProcessAsDesktopUser(program, verifyPageArgument());
}

void CloseProcessesByName(const std::string& exeName) {
  AutoHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!isValidHandle(snapshot.get())) return;
  const std::wstring wanted = tstrings::toUtf16(exeName);
  PROCESSENTRY32W entry{};
  // Process32FirstW fails unless the structure's size is filled in beforehand.
  entry.dwSize = sizeof(entry);
  // The snapshot is fixed, so processes started later are not seen. Each match is dealt with in
  // turn and can take up to 10 s.
  for (BOOL more = Process32FirstW(snapshot.get(), &entry); more;
       more = Process32NextW(snapshot.get(), &entry)) {
    if (lstrcmpiW(entry.szExeFile, wanted.c_str()) != 0) continue;
    if (entry.th32ProcessID == GetCurrentProcessId() || !isOwnSession(entry.th32ProcessID)) {
      continue;
    }
    (void)CloseOrTerminateProcess(entry.th32ProcessID);
  }
}

int CloseOrTerminateProcess(DWORD processId) {
  // SYNCHRONIZE is needed for the waits and PROCESS_TERMINATE for the forced end. The open handle
  // also keeps the process id from being reused while the windows are searched for it.
  AutoHandle process(OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, processId));
  if (!isValidHandle(process.get())) return 0;
  EnumWindows(askToClose, static_cast<LPARAM>(processId));
  if (WaitForSingleObject(process.get(), kCloseWaitMs) == WAIT_OBJECT_0) return 1;
  TerminateProcess(process.get(), 0);
  // TerminateProcess only starts the end of the process, so the second wait decides. A process
  // that ended by itself just before the call also gives 2.
  return WaitForSingleObject(process.get(), kCloseWaitMs) == WAIT_OBJECT_0 ? 2 : 0;
}

namespace browsers {

std::string getDefaultBrowserPath() {
  // FindExecutableW looks up the program for an existing file, so an empty ".html" file is made
  // for the question.
  const std::string probe = FileUtils::createTempFile("vex", SysInfo::getTempDir(), "html");
  wchar_t program[MAX_PATH] = {};
  const auto answer = reinterpret_cast<INT_PTR>(
      FindExecutableW(tstrings::toUtf16(probe).c_str(), nullptr, program));
  // Saved before the probe is deleted, as the deletion may change the last error.
  DWORD code = GetLastError();
  (void)FileUtils::tryDeleteFile(probe);
  // The returned handle is really a number: above 32 means success, anything else is an error
  // code.
  if (answer > 32) return tstrings::toUtf8(program);
  if (code == 0)
    code = answer == SE_ERR_NOASSOC ? ERROR_NO_ASSOCIATION : static_cast<DWORD>(answer);
  LOG_FAILED_CALL_AS("browsers::getDefaultBrowserPath", "FindExecutable", sysErrorText(code));
  VEX_THROW(std::runtime_error, "cannot find default browser");
}

bool launchDefault(const std::string& address) {
  try {
    const std::string argument = browserAddressArgument(address);
    // Checked before the default browser is looked up, so a refused address creates no probe file.
    // The exception is caught below and logged like the other failures.
    if (argument.empty()) {
      VEX_THROW(std::invalid_argument, "not an http or https address: '" + address + "'");
    }
    const std::string program = getDefaultBrowserPath();
    if (Executor::ExecProcessAsDesktopUser(program, argument) != 0) {
      VEX_THROW(std::runtime_error, "execAsDesktopUser failed");
    }
    return true;
  } catch (const std::exception& e) {
    QLOGF_AS(Error, "browsers::launchDefault", "%s", e.what());
    return false;
  }
}

bool isInstalled(int browserId, bool in32BitView) {
  try {
    const RegKey clients = (in32BitView ? HKLM32 : HKLM64).open(kStartMenuInternet);
    switch (browserId) {
      case kInternetExplorer:
        return clients.exists("IEXPLORE.EXE");
      case kFirefox:
        return clients.exists("FIREFOX.EXE");
      case kChrome:
        for (const std::string& name : clients.enumSubkeys()) {
          // Compares the first 13 characters without regard to case, so a registration with a
          // suffix, such as "Google Chrome.ABC", counts too.
          if (name.size() >= 13 && tstrings::toLower(name.substr(0, 13)) == "google chrome") {
            return true;
          }
        }
        return false;
      default:
        VEX_THROW(std::logic_error, "unexpected browserId");
    }
  } catch (const std::exception& e) {
    logCaughtException(e, VEX_HERE_AS("browsers::isInstalled"));
  } catch (...) {
    logUnknownException(VEX_HERE_AS("browsers::isInstalled"));
  }
  return false;
}

}  // namespace browsers
