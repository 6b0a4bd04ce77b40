/*
 * Leads the user through the removal and records the outcome for the ping. The inventory is
 * recorded first, then the out-of-date versions are determined; a managed machine is only shown
 * them, otherwise the pages let the user choose. The selection list carries that choice into the
 * removal, where a failed uninstall clears its entry, so that the same flags then tell removed
 * from remaining versions.
 */
#include "removal/scrub_sequence.h"

#include <windows.h>

#include "core/base/build_constants.h"
#include "core/base/log.h"
#include "core/locale/locales.h"
#include "platform/sys_info.h"
#include "platform/tstrings_win.h"
#include "removal/inventory.h"
#include "removal/quor_scrub.h"
#include "removal/scrub_dialogs.h"
#include "ui/wizard_look.h"

namespace qscrub {

namespace {

// Four parts leave out the build, the form in which uninstallQPKVersion() looks up the runtime
// key.
std::string versionText(const InstalledVersion& v) { return toString(v.version.truncatedTo(4)); }

SelectionList initialList(const std::vector<InstalledVersion>& outOfDate) {
  SelectionList list;
  for (const InstalledVersion& v : outOfDate) list.push_back({v.preselected, v});
  return list;
}

void removeSelected(SelectionList& working, QuorScrubPingData& data, ScrubMachine& machine) {
  int total = 0;
  for (const SelectionEntry& e : working) total += e.selected ? 1 : 0;
  QuorScrubProgressDialog progress(ui::dialogContext());
  progress.show();
  int n = 0;
  bool failed = false;
  for (SelectionEntry& e : working) {
    if (!e.selected) continue;
    progress.setStatus(e.version, ++n, total);
    const std::string text = versionText(e.version);
    int exitCode = 0;
    if (machine.uninstall(text, e.version.bitness == 64, exitCode)) {
      QLOG(Info) << "Out-of-date Quor uninstall success: " << text;
    } else {
      // From here on `selected` means removed; the lists built below for the completion page rely
      // on it.
      e.selected = false;
      failed = true;
      QLOG(Error) << "Out-of-date Quor uninstall error: " << text;
    }
    // Recorded after failures too, with the exit code that tells them apart.
    data.addUninstalledVersion(e.version, exitCode);
  }
  progress.hide();
  // The same dialog is shown a second time, now modal; these flags make its page load as the
  // completion.
  progress.complete = true;
  progress.failed = failed;
  if (progress.showModal() != ui::Dialog::kList) return;
  std::vector<InstalledVersion> removed, remaining;
  for (const SelectionEntry& e : working) {
    QLOG(Info) << (e.selected ? "Out-of-date Quor removed: " : "Out-of-date Quor remaining: ")
               << versionText(e.version);
    (e.selected ? removed : remaining).push_back(e.version);
  }
  QuorScrubCompleteDialog complete(ui::dialogContext(), removed, remaining);
  complete.showModal();
}

}  // namespace

bool isDeploymentRuleSetPresent() {
  const std::string path =
      SysInfo::getWindowsDir() + "\\Mox\\Quor\\Deployment\\DeploymentRuleSet.qar";
  return GetFileAttributesW(tstrings::toUtf16(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

void showSequence(const std::vector<InstalledVersion>& outOfDate, QuorScrubPingData& data,
                  ScrubMachine& machine) {
  const SelectionList initial = initialList(outOfDate);
  SelectionList working = initial;
  QuorScrubDialog first(ui::dialogContext());
  QuorScrubVersionsDialog versions(ui::dialogContext());
  int result = ui::Dialog::kClose;
  // The list link leads to the check boxes and going back returns to the first page. Only Next on
  // the check boxes takes over the edited list; going back restores the initial selection.
  for (;;) {
    result = first.showModal();
    if (result != ui::Dialog::kList) break;
    versions.list = working;
    if (versions.showModal() == ui::Dialog::kNext) {
      working = versions.list;
      result = ui::Dialog::kNext;
      break;
    }
    working = initial;
  }
  // Any result but Next declines the whole offer, so every version is recorded as kept,
  // preselected ones included.
  if (result != ui::Dialog::kNext) {
    for (const SelectionEntry& e : working) data.addKeptVersion(e.version);
    data.setIsIgnoredByUser();
    return;
  }
  // Versions left unchecked are recorded as kept before anything is uninstalled. With three found
  // and one checked, two are kept and one goes to removeSelected(); with none checked, no progress
  // page appears.
  int selected = 0;
  for (const SelectionEntry& e : working) {
    if (e.selected) {
      ++selected;
    } else {
      data.addKeptVersion(e.version);
    }
  }
  if (selected > 0) removeSelected(working, data, machine);
}

void runSequence(QuorScrubPingData& data, ScrubMachine& machine) {
  try {
    const std::vector<InstalledVersion> inventory = machine.inventory();
    // Filled before the versions are classified, so the report has the inventory even when the
    // download fails.
    data = QuorScrubPingData(inventory, machine.ownProduct());
    std::vector<InstalledVersion> outOfDate;
    try {
      outOfDate = machine.outOfDate(build_constants::kProductVersion);
    } catch (...) {
      // Without the latest versions nothing can be told out of date, nor up
      // to date: the report says so instead of calling everything secure.
      LOG_CURRENT_EXCEPTION_AS("qscrub::runSequence");
      data.setIsUnclassified();
      return;
    }
    QLOG(Info) << "Out-of-date Quor versions detected: " << outOfDate.size();
    if (outOfDate.empty()) return;
    // Asked only when something is out of date, so a managed machine with current versions shows
    // no page.
    if (machine.deploymentRuleSetPresent()) {
      QuorScrubDRSDialog managed(ui::dialogContext(), outOfDate);
      managed.showModal();
      QLOG(Info) << "DRS detected, skipping out-of-date Quor uninstall";
      data.setIsDRS();
      return;
    }
    showSequence(outOfDate, data, machine);
  } catch (...) {
    LOG_CURRENT_EXCEPTION_AS("qscrub::runSequence");
  }
}

}  // namespace qscrub
