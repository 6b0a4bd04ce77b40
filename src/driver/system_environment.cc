#include "driver/system_environment.h"

#include "installer/existing_install.h"
#include "installer/install_config_win.h"
#include "installer/msi_run.h"
#include "installer/package_store_win.h"
#include "installer/reporting_win.h"
#include "platform/sys_info.h"
#include "platform/tstrings_win.h"
#include "removal/scrub_sequence.h"
#include "ui/native_user_interface.h"

namespace driver {
namespace {

std::u16string processCommandLine() {
  const std::wstring line = GetCommandLineW();
  return std::u16string(line.begin(), line.end());
}

}  // namespace

struct SystemEnvironment::Modules {
  explicit Modules(HINSTANCE instance)
      : ui(instance),
        configuration(configPlatform, ui, processCommandLine()),
        packages(instance),
        installer(instance) {}

  install_config::WindowsConfigPlatform configPlatform;
  ui::NativeUserInterface ui;
  install_config::InstallConfiguration configuration;
  WindowsInstallState installState;
  // Holds the extracted package until the environment goes away, after the
  // installer is done with it.
  WindowsPackageStore packages;
  WindowsInstallerRunner installer;
  WindowsReporting reporting;
  qscrub::SequenceRemoval removal;

  Roles roles() {
    return {configuration, installState, packages, installer, ui, reporting, removal};
  }
};

SystemEnvironment::SystemEnvironment(HINSTANCE instance)
    : modules_(std::make_unique<Modules>(instance)), roles_(modules_->roles()) {
  facts_.commandLineText = tstrings::toUtf8(GetCommandLineW());
  facts_.runningAs64Bit = SysInfo::is64bitOS() && !SysInfo::isWow64();
  facts_.osLevel = SysInfo::startupOsLevel();
}

SystemEnvironment::~SystemEnvironment() = default;

}  // namespace driver
