#include "installer/runner/installer_runner_win.h"

#include "installer/runner/install_callback.h"
#include "installer/runner/msi_run.h"
#include "installer/runner/updater.h"

WindowsInstallerRunner::WindowsInstallerRunner(HMODULE module) : module_(module) {}

WindowsInstallerRunner::~WindowsInstallerRunner() = default;

msi::Callback* WindowsInstallerRunner::messageHandler() {
  if (!handler_) handler_ = std::make_unique<InstallCallback>();
  return handler_.get();
}

int WindowsInstallerRunner::execCommand(msi::ActionData& action) { return ExecCommand(action); }

int WindowsInstallerRunner::extractAndInstallUpdater(bool oemUpdate, bool autoUpdate) {
  return ExtractAndInstallUpdater(module_, oemUpdate, autoUpdate);
}
