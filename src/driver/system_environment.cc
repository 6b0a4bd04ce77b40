#include "driver/system_environment.h"

#include "core/config/install_configuration.h"
#include "installer/configuration/run_configuration_win.h"
#include "installer/install_state/install_state_win.h"
#include "installer/packages/package_store_win.h"
#include "installer/reporting/reporting_win.h"
#include "installer/runner/installer_runner_win.h"
#include "installer/shared/time_limits.h"
#include "platform/sys_info.h"
#include "platform/system_clock.h"
#include "platform/tstrings_win.h"
#include "removal/out_of_date_removal_win.h"
#include "ui/user_interface_win.h"

namespace driver {
namespace {

// The command line without the program's name, as WinMain is given it: the
// name is quoted or ends at the first blank, and the blanks after it go too.
std::wstring argumentsOf(const std::wstring& line) {
  std::size_t at = 0;
  if (!line.empty() && line[0] == L'"') {
    const std::size_t close = line.find(L'"', 1);
    at = close == std::wstring::npos ? line.size() : close + 1;
  } else {
    at = line.find_first_of(L" \t");
    if (at == std::wstring::npos) at = line.size();
  }
  at = line.find_first_not_of(L" \t", at);
  return at == std::wstring::npos ? std::wstring() : line.substr(at);
}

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
        installer(instance),
        reporting(clock),
        removal(clock) {}

  SystemClock clock;
  install_config::WindowsConfigPlatform configPlatform;
  ui::WindowsUserInterface ui;
  install_config::InstallConfiguration configuration;
  WindowsInstallState installState;
  // Holds the extracted package until the run lets go of it, after the
  // installer is done with it.
  WindowsPackageStore packages;
  WindowsInstallerRunner installer;
  WindowsReporting reporting;
  qscrub::WindowsOutOfDateRemoval removal;

  Roles roles() {
    return {clock, configuration, installState, packages, installer, ui, reporting, removal};
  }
};

SystemEnvironment::SystemEnvironment(HINSTANCE instance)
    : modules_(std::make_unique<Modules>(instance)), roles_(modules_->roles()) {
  facts_.commandLineText = tstrings::toUtf8(argumentsOf(GetCommandLineW()));
  facts_.runningAs64Bit = SysInfo::is64bitOS() && !SysInfo::isWow64();
  facts_.osLevel = SysInfo::startupOsLevel();
  facts_.servicesGrace = time_limits::servicesGrace();
  facts_.latestVersionLimit = time_limits::latestVersionDocument();
}

SystemEnvironment::~SystemEnvironment() = default;

}  // namespace driver
