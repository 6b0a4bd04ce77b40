// Installing the product's automatic updater after a successful run: the
// package the launcher carries is written to the user's updater folder,
// held and checked like the product package, and installed with msiexec
// when it is newer than the installed updater; the user's update settings
// are carried over an upgrade, and the updater is registered for the newly
// installed product. Results are exit_code::kUpdater* or the package
// installation's code; nothing is thrown.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

// The updater's key below HKEY_LOCAL_MACHINE (32-bit view), with AUVersion.
extern const char kUpdaterKeyPath[];

// The updater's product code: every updater package has it.
constexpr char kUpdaterProductCode[] = "{5C17A2B9-3D84-4E61-9F20-7B3A6C9E0D42}";

// Writes the carried updater package to "<user data>\Varkol\Quor\AU\au.msi"
// and installs it with InstallAutoUpdate: its result, kUpdaterFolderFailed
// when a folder cannot be made or the package cannot be written there, or
// kUpdaterPackageMissing when the launcher carries none.
int ExtractAndInstallUpdater(HMODULE module, bool oemUpdate, bool autoUpdate);

// Installs or upgrades the updater from `packagePath`: kUpdaterInstalled,
// kUpdaterNotNewer, kUpdaterToolFailed (no msiexec.exe, or the registration
// program failed), kUpdaterRegistrationThrew, or the package installation's
// non-zero code (1627 when msiexec could not be run, or its command would
// not fit).
int InstallAutoUpdate(bool oem, const std::string& packagePath, bool enabled);

// The msiexec command line that installs `packagePath`; nothing (logged)
// when it would be longer than the 259 characters msiexec's command buffer
// takes: a cut command would lose its switches.
std::optional<std::string> UpdaterInstallCommand(const std::string& msiexec,
                                                 const std::string& packagePath, bool oem,
                                                 bool enabled);

// AUVersion of HKLM\SOFTWARE\QuorSoft\Auto Update (32-bit view), at most
// 2047 characters; false when it cannot be read (`version` untouched).
bool GetAUVersion(std::string& version);
// No updater is installed, or the installed one is older than the carried.
bool IsAUUpgradable();
// An updater is installed and is older than the carried one.
bool IsAUOutdated();
// An updater is installed and is older than 2.8.0.0 (it keeps its settings
// in the old layout).
bool IsAUOlderThanQbt8();
// Removes the installed updater silently: msiexec's code, 1627 when it could
// not be run.
int UninstallAU();
