// The launcher's dealings with web browsers: closing a browser's processes,
// starting a browser on the verification page, the default browser, and
// which browsers are installed. Nothing here changes the launcher's result: every failure
// is logged and answered with false or nothing.
#pragma once

#include <windows.h>

#include <string>

// Neither a 32-bit system nor WOW64; false (logged) when that cannot be
// told.
bool RunsAs64BitProcess();

// Reads a REG_SZ value of a key under HKEY_LOCAL_MACHINE into `value`: a
// 64-bit process looks in the 64-bit view first, then every process in the
// 32-bit view. True when it was read; `value` is untouched otherwise.
// `view`, when given, receives the view it was found in (KEY_WOW64_64KEY or
// KEY_WOW64_32KEY).
bool GetRegValueOfStringType(const std::string& valueName, const std::string& keyPath,
                             std::string& value, REGSAM* view = nullptr);

// Starts Chrome on the verification page as the desktop user. True when it
// was started.
bool LaunchChrome();
// Starts Firefox on the verification page as the desktop user, when its
// registration names a folder.
void LaunchFirefox();
// Starts Internet Explorer on the verification page as the desktop user.
void LaunchIE();

// Closes, one after the other, the processes of this session whose program
// file is named `exeName` (any letter case).
void CloseProcessesByName(const std::string& exeName);

// Asks the process's top-level windows to close (WM_CLOSE) and waits up to
// 5 s for its end, then terminates it and waits up to 5 s more. 0: it
// could not be opened or did not end; 1: it ended after its windows were
// asked to close; 2: it ended after being terminated.
int CloseOrTerminateProcess(DWORD processId);

namespace browsers {

enum BrowserId { kInternetExplorer = 0, kFirefox = 1, kChrome = 2 };

// The full path of the program that opens ".html" files. Throws
// std::runtime_error "cannot find default browser" (and "cannot create
// temp file" when the probe file cannot be made).
std::string getDefaultBrowserPath();

// Opens an http or https address in the default browser, run as the desktop
// user; the address is handed over as one argument. Any other address is
// refused. True when the browser was started.
bool launchDefault(const std::string& address);

// Whether the browser is registered under "Software\Clients\StartMenuInternet"
// of the 32-bit (`in32BitView`) or the 64-bit registry view. An unknown id
// answers false after logging "unexpected browserId".
bool isInstalled(int browserId, bool in32BitView);

}  // namespace browsers
