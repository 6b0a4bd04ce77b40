// The installer runner role on Windows: the product package run in this
// process with the launcher's handler of the installer's messages, and the
// carried updater.
#pragma once

#include <windows.h>

#include <memory>

#include "core/roles/installer_runner.h"

class WindowsInstallerRunner : public roles::InstallerRunner {
 public:
  // `module` carries the updater's package.
  explicit WindowsInstallerRunner(HMODULE module);
  ~WindowsInstallerRunner() override;

  msi::Callback* messageHandler() override;
  int execCommand(msi::ActionData& action) override;
  int extractAndInstallUpdater(bool oemUpdate, bool autoUpdate) override;

 private:
  HMODULE module_;
  std::unique_ptr<msi::Callback> handler_;
};
