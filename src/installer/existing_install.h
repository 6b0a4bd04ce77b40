// What earlier installations left behind: the install flag, the silent-run
// marker and the status values the package writes under the product key
// "SOFTWARE\QuorSoft" of HKEY_LOCAL_MACHINE (the process's own view).
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "installer/install_state.h"

bool IsInstallFlagInUse();
[[nodiscard]] bool CreateInstallFlag();
void ReleaseInstallFlag();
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
// Deletes MSIStatusError and MSIStatusExtendedError: 0, or the registry's
// code of the first failure (logged).
[[nodiscard]] int ClearMSIStatus();
// Reads them: 0, or the code of the first failure (logged); what was read
// is written through the arguments.
[[nodiscard]] int GetMSIStatus(DWORD& error, DWORD& extendedError);
bool IsThisAFamilyUpgrade();
ReinstallCheck CheckReinstallCase(bool staticInstall, bool silent);
// AUVersion of the updater's key in the 32-bit view (the updater is a 32-bit
// program), at most 127 characters.
std::optional<std::string> InstalledUpdaterVersion();

// The install state of this machine, for the driver.
class WindowsInstallState : public InstallState {
 public:
  bool isFamilyUpgrade() override { return IsThisAFamilyUpgrade(); }
  std::optional<std::string> latestOtherVersion() override;
  std::optional<std::string> installedUpdaterVersion() override {
    return InstalledUpdaterVersion();
  }
  bool isInstallFlagInUse() override { return IsInstallFlagInUse(); }
  bool createInstallFlag() override { return CreateInstallFlag(); }
  void releaseInstallFlag() override { ReleaseInstallFlag(); }
  ReinstallCheck checkReinstallCase(bool staticInstall, bool silent) override {
    return CheckReinstallCase(staticInstall, silent);
  }
  void clearInstallStatus() override { ClearInstallStatus(); }
  std::optional<std::string> installStatus() override;
  RegistryResult clearMsiStatus() override;
  RegistryResult readMsiStatus(MsiStatus& status) override;
  void setSilentInstallMarker() override { SetSilentInstallMarker(); }
  void removeSilentInstallMarker() override { RemoveSilentInstallMarker(); }
};
