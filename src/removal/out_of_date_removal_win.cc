#include "removal/out_of_date_removal_win.h"

#include "core/base/build_constants.h"
#include "core/locale/locales.h"
#include "html/window_handler.h"
#include "platform/sys_info.h"
#include "removal/inventory.h"
#include "removal/quor_scrub.h"
#include "ui/wizard_look.h"

namespace qscrub {

std::vector<InstalledVersion> WindowsScrubMachine::inventory() { return installedVersions(); }

std::vector<InstalledVersion> WindowsScrubMachine::outOfDate(const std::string& currentVersion) {
  return getOutOfDateVersions(currentVersion);
}

bool WindowsScrubMachine::deploymentRuleSetPresent() { return isDeploymentRuleSetPresent(); }

bool WindowsScrubMachine::uninstall(const std::string& version, bool is64, int& exitCode) {
  return QuorScrub::uninstallQPKVersion(version, is64, exitCode);
}

InstalledVersion WindowsScrubMachine::ownProduct() {
  InstalledVersion own;
  own.version = QuorVersion(build_constants::kFullVersion);
  own.bitness = !SysInfo::is64bitOS() || SysInfo::isWow64() ? 32 : 64;
  return own;
}

void WindowsOutOfDateRemoval::runSequence(RemovalReport& report) {
  if (ui::dialogContext().locale.empty()) {
    try {
      ui::dialogContext().locale = Locale::fromLangId(ui::pageLanguage()).name();
    } catch (...) {
      ui::dialogContext().locale = "en";
    }
  }
  WindowsScrubMachine machine;
  QuorScrubPingData data;
  qscrub::runSequence(data, machine);
  report.present = true;
  report.text = data.createUninstallPing();
}

}  // namespace qscrub
