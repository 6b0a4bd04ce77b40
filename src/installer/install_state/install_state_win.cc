#include "installer/install_state/install_state_win.h"

#include <windows.h>

#include "installer/install_state/existing_install.h"
#include "installer/install_state/install_flag.h"
#include "installer/install_state/product_key.h"
#include "installer/runner/updater.h"
#include "installer/shared/installed_products.h"

namespace {

constexpr std::size_t kMaxAuVersion = 127;

}  // namespace

bool WindowsInstallState::isThisAFamilyUpgrade() { return IsThisAFamilyUpgrade(); }

std::optional<std::string> WindowsInstallState::getLatestQpkKey() {
  std::string version;
  if (!GetLatestQpkKey(version)) return std::nullopt;
  return version;
}

std::optional<std::string> WindowsInstallState::installedUpdaterVersion() {
  std::string version;
  if (!GetAUVersion(version)) return std::nullopt;
  if (version.size() > kMaxAuVersion) version.resize(kMaxAuVersion);
  return version;
}

bool WindowsInstallState::isInstallFlagInUse() { return IsInstallFlagInUse(); }

bool WindowsInstallState::createInstallFlag() { return CreateInstallFlag(); }

void WindowsInstallState::releaseInstallFlag() { ReleaseInstallFlag(); }

roles::ReinstallCheck WindowsInstallState::checkReinstallCase(bool staticInstall, bool silent,
                                                              bool uninstall) {
  return CheckReinstallCase(staticInstall, silent, uninstall);
}

void WindowsInstallState::clearInstallStatus() { ClearInstallStatus(); }

std::optional<std::string> WindowsInstallState::readInstallStatus() { return ReadInstallStatus(); }

roles::RegistryResult WindowsInstallState::clearMsiStatus() {
  const int code = ClearMSIStatus();
  return {code, static_cast<unsigned>(GetLastError())};
}

roles::RegistryResult WindowsInstallState::getMsiStatus(roles::MsiStatus& status) {
  DWORD error = status.error;
  DWORD extendedError = status.extendedError;
  const int code = GetMSIStatus(error, extendedError);
  // The registry answers its error, which is the system error of the read
  // that failed; the thread's last error is some earlier call's.
  const unsigned lastError = static_cast<unsigned>(code);
  status.error = error;
  status.extendedError = extendedError;
  return {code, lastError};
}

void WindowsInstallState::recordDecline() { RecordDecline(); }

roles::RestartRequests WindowsInstallState::readRestartRequests() { return ReadRestartRequests(); }

void WindowsInstallState::deleteRestartRequests(const roles::RestartRequests& requests) {
  DeleteRestartRequests(requests);
}

void WindowsInstallState::setSilentInstallMarker() { SetSilentInstallMarker(); }

void WindowsInstallState::removeSilentInstallMarker() { RemoveSilentInstallMarker(); }
