// What earlier installations left on the machine and the values the launcher
// keeps in step with the product's package: the install flag that keeps two
// launchers apart, the status values under the product key, the silent-run
// marker, the reinstall and family-upgrade checks, and the installed
// versions the status ping reports.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace roles {

// A registry step's result: 0 or the registry's code, and the thread's last
// error right after it (both go into the log line of a failure).
struct RegistryResult {
  int code = 0;
  unsigned lastError = 0;
};

struct MsiStatus {
  uint32_t error = 0;          // MSIStatusError
  uint32_t extendedError = 0;  // MSIStatusExtendedError
};

// What the reinstall check found about this version being installed.
enum class ReinstallCheck {
  Proceed,              // not installed, or uninstalled: go on
  UninstallPending,     // this build or an older one is installed and would be uninstalled first
  NewerBuildInstalled,  // a newer build of this version is installed: end with 0
  Refused,              // a static installation that only another static one may replace
};

// The browser restarts the product's package asks for when it needs the
// running browsers closed (the product key's IERESTART and FIREFOXRESTART),
// with the registry view each was found in, where it is deleted again.
struct RestartRequests {
  bool internetExplorer = false;
  bool firefox = false;
  uint32_t internetExplorerView = 0;
  uint32_t firefoxView = 0;

  bool any() const { return internetExplorer || firefox; }
};

class InstallState {
 public:
  virtual ~InstallState() = default;

  // --- facts gathered at the start -------------------------------------
  // An older product family is installed.
  virtual bool isThisAFamilyUpgrade() = 0;
  // The newest installed version other than this build's, without build.
  virtual std::optional<std::string> getLatestQpkKey() = 0;
  // The version of the updater already installed, at most 127 characters.
  virtual std::optional<std::string> installedUpdaterVersion() = 0;

  // --- the install flag ---------------------------------------------------
  // Another process holds it.
  virtual bool isInstallFlagInUse() = 0;
  // This process now holds it; false when another one got it first.
  [[nodiscard]] virtual bool createInstallFlag() = 0;
  virtual void releaseInstallFlag() = 0;

  // --- the reinstall case -------------------------------------------------
  // With `uninstall`, uninstalls this version first (quietly when `silent`)
  // where it is to be replaced; without, answers UninstallPending there and
  // changes nothing.
  [[nodiscard]] virtual ReinstallCheck checkReinstallCase(bool staticInstall, bool silent,
                                                          bool uninstall) = 0;

  // --- values under the product key ---------------------------------------
  // Deletes InstallStatus, and the product key when nothing else is left.
  virtual void clearInstallStatus() = 0;
  // InstallStatus when the key holds a non-empty text of that name, at most
  // 511 characters.
  virtual std::optional<std::string> readInstallStatus() = 0;
  // Deletes the package's status values.
  [[nodiscard]] virtual RegistryResult clearMsiStatus() = 0;
  // Reads the package's status values into `status` (what can be read).
  [[nodiscard]] virtual RegistryResult getMsiStatus(MsiStatus& status) = 0;
  // The user confirmed the cancel of the welcome page: InstallStatus
  // "decline", which tells the status ping to send nothing.
  virtual void recordDecline() = 0;
  // The restart requests the package left; deleted once the completion
  // pages have acted on them.
  virtual RestartRequests readRestartRequests() = 0;
  virtual void deleteRestartRequests(const RestartRequests& requests) = 0;
  // The marker that tells the package that the run is silent.
  virtual void setSilentInstallMarker() = 0;
  virtual void removeSilentInstallMarker() = 0;
};

}  // namespace roles
