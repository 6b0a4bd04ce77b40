// What earlier installations left behind: the silent-run marker and the
// status values the package writes under the product key "SOFTWARE\QuorSoft"
// of HKEY_LOCAL_MACHINE (the process's own view), the runtime of this version
// already installed (in the view of the launcher's own architecture: 64 when
// it runs as a 64-bit process, else 32) and an older product family.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "installer/install_flag.h"
#include "installer/install_state.h"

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
// The newest installed runtime of the launcher's own architecture is of an
// older family (its first two numbers are smaller than this build's).
bool IsThisAFamilyUpgrade();

// Whether this build may be installed over the same version: Proceed when
// it is not installed, or once it was uninstalled (quietly when `silent`) or
// the uninstall failed; NewerBuildInstalled when the installed build number
// is greater or cannot be read; Refused when a static installation is in
// the way of a run that is not static. The caller shows the boxes.
ReinstallCheck CheckReinstallCase(bool staticInstall, bool silent);
// This build's version is installed: true with it in `version`.
bool IsSameQPKVersionInstalled(std::string& version);
// The installed build number of `version` (read as atoi reads) is not
// greater than this build's; false also when it cannot be read.
bool IsSameOrOlderBuildInstalled(const std::string& version);
// The static flag of the installed `version` of that architecture; false
// when it is not installed.
bool IsVersionStatic(const std::string& version, bool is64);
// 1 when a static installation of `version` may not be replaced by this
// run, else UninstallExistingQpk's result. `arch` is 32 or 64.
int UninstallSameVersion(const std::string& version, bool staticInstall, bool silent, int arch);
// Uninstalls `version` of `arch` through msiexec when its product code is
// registered: 0 when there was nothing to do or it succeeded, else msiexec's
// code (1627 when it could not be started).
int UninstallExistingQpk(const std::string& version, int arch, bool is64, bool silent);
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
