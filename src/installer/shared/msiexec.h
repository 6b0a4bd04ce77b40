// The Windows Installer's own program, msiexec.exe, as the launcher runs it:
// always by its full path as the application name (never found through the
// search path, which includes the launcher's download folder), for the
// uninstalls of earlier installations and the updater.
#pragma once

#include <string>

// The full path of msiexec.exe: the system folder on Windows XP and Server
// 2003 servers, else the folder the value InstallerLocation of
// HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Installer names. False when
// that cannot be read; `path` is then untouched.
[[nodiscard]] bool GetMsiexecPath(std::string& path);

// The product code is registered for uninstall in the 64-bit view (`is64`)
// or the 32-bit view.
bool IsProductRegistered(const std::string& productCode, bool is64);

// Runs msiexec /x <code> with /qn (silent) or /qb! (a basic user interface
// without a cancel button) and waits for it: its exit code, 1627 when it
// could not be started. A non-zero code is logged with `version`.
int RunMsiexecUninstall(const std::string& productCode, const std::string& version, bool silent);
