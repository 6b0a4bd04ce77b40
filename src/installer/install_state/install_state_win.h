// The install state role on Windows: the install flag, the product key's
// values, the reinstall and family checks, and the installed versions.
#pragma once

#include "core/roles/install_state.h"

class WindowsInstallState : public roles::InstallState {
 public:
  bool isThisAFamilyUpgrade() override;
  std::optional<std::string> getLatestQpkKey() override;
  std::optional<std::string> installedUpdaterVersion() override;
  bool isInstallFlagInUse() override;
  bool createInstallFlag() override;
  void releaseInstallFlag() override;
  roles::ReinstallCheck checkReinstallCase(bool staticInstall, bool silent,
                                           bool uninstall) override;
  void clearInstallStatus() override;
  std::optional<std::string> readInstallStatus() override;
  roles::RegistryResult clearMsiStatus() override;
  roles::RegistryResult getMsiStatus(roles::MsiStatus& status) override;
  void recordDecline() override;
  roles::RestartRequests readRestartRequests() override;
  void deleteRestartRequests(const roles::RestartRequests& requests) override;
  void setSilentInstallMarker() override;
  void removeSilentInstallMarker() override;
};
