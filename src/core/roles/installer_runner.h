// Running packages through the Windows Installer: the product package in
// this process, with the launcher's handler of its messages, and the
// updater's package after a successful installation.
#pragma once

#include "core/msi/action_data.h"

namespace roles {

class InstallerRunner {
 public:
  virtual ~InstallerRunner() = default;

  // The handler of the installer's messages, for every run of this process.
  virtual msi::Callback* messageHandler() = 0;
  // Runs the package once: 0, or the installer's code (1603 when the run
  // failed without one). Never throws.
  [[nodiscard]] virtual int execCommand(msi::ActionData& action) = 0;
  // Writes the carried updater and installs or upgrades it: one of
  // exit_code::kUpdater*, or the code of the updater package's
  // installation. Never throws.
  [[nodiscard]] virtual int extractAndInstallUpdater(bool oemUpdate, bool autoUpdate) = 0;
};

}  // namespace roles
