// The product key "SOFTWARE\QuorSoft" of HKEY_LOCAL_MACHINE and the values
// the launcher keeps in step with the product's package: InstallStatus, the
// package's status values MSIStatusError and MSIStatusExtendedError, the
// silent-run marker (its subkey "SilentInstall"), the browser restarts the
// package asks for (IERESTART, FIREFOXRESTART) and the options document's
// address InstallerXmlURL. This module alone names the key; the run changes
// what is under it only through the install state role.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "core/roles/install_state.h"

// The key's path below HKEY_LOCAL_MACHINE, for the tests that look at it.
extern const char kProductKeyPath[];

// 0, or 1603 when the marker's key cannot be made.
int SetSilentInstallMarker();
void RemoveSilentInstallMarker();
// Deletes InstallStatus, and the product key when it is left empty; false
// when the product key cannot be opened.
bool ClearInstallStatus();
// True and `value` when the product key holds a non-empty text (REG_SZ or
// REG_EXPAND_SZ, ending in its zero) of that name; `value` is untouched
// otherwise.
[[nodiscard]] bool GetProductValue(const std::string& name, std::string& value);
// InstallStatus as GetProductValue reads it, at most 511 characters.
std::optional<std::string> ReadInstallStatus();
// Writes InstallStatus "decline" (creating the key) in the 32-bit view; a
// failure is logged.
void RecordDecline();
// Deletes MSIStatusError and MSIStatusExtendedError: 0, or the registry's
// code of the first failure (logged).
[[nodiscard]] int ClearMSIStatus();
// Reads them: 0, or the code of the first failure (logged); what was read
// is written through the arguments.
[[nodiscard]] int GetMSIStatus(DWORD& error, DWORD& extendedError);

// The restart requests: a request exists when its value is a REG_SZ,
// looked for as GetRegValueOfStringType looks (a 64-bit process in the
// 64-bit view first, then every process in the 32-bit view); FIREFOXRESTART
// is read first.
roles::RestartRequests ReadRestartRequests();
// Deletes a value of the product key in a registry view (0: the process's
// own); a missing key or value is no error.
void DeleteProductValue(const std::string& valueName, REGSAM view = 0);
// Deletes each request that exists, in the view it was found in.
void DeleteRestartRequests(const roles::RestartRequests& requests);
