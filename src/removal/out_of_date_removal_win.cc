/*
 * Supplies the Windows side of the removal step. The latest-version document can be fetched on a
 * background task while the installation runs. The caller begins it, waits for it up to a
 * deadline, runs the sequence and then ends it. A failed or late download surfaces only when the
 * families are asked for, inside the sequence, which then reports the versions as unclassified.
 */
#include "removal/out_of_date_removal_win.h"

#include "core/base/build_constants.h"
#include "core/base/log.h"
#include "core/base/vex_error.h"
#include "core/locale/locales.h"
#include "html/window_handler.h"
#include "installer/shared/time_limits.h"
#include "platform/message_pump.h"
#include "platform/sys_info.h"
#include "removal/inventory.h"
#include "removal/quor_scrub.h"
#include "ui/wizard_look.h"

namespace qscrub {

std::vector<InstalledVersion> WindowsScrubMachine::inventory() { return installedVersions(); }

LatestVersionsDownload::LatestVersionsDownload() : result_(std::make_shared<Result>()) {
  // The task captures this pointer by value rather than `this`, so the result lives as long as the
  // task's function may still write to it.
  const std::shared_ptr<Result> result = result_;
  task_ = std::make_unique<BackgroundTask>([result](const CancelSignal& cancel) {
    try {
      result->families = downloadLatestVersions(&cancel);
    } catch (...) {
      // An exception must not leave the task's thread; it is kept here and rethrown by families()
      // on the caller's.
      result->error = std::current_exception();
    }
  });
}

LatestVersionsDownload::~LatestVersionsDownload() = default;

void LatestVersionsDownload::awaitWithin(DWORD ms) {
  if (waitDispatchingMessages(task_->endedEvent(), ms) != WAIT_OBJECT_0) {
    QLOG(Error) << "The latest-version document had not arrived "
                << time_limits::latestVersionDocument().count()
                << " ms after its request; it is given up";
    // Cancelling only asks the download to stop. The second, bounded wait gives the task time to
    // end; if it still has not, families() throws instead of reading the result.
    task_->cancel();
    (void)waitDispatchingMessages(task_->endedEvent(), BackgroundTask::kEndWaitMs);
  }
}

FamilyMap LatestVersionsDownload::families() {
  // A wait of 0 only polls. The result may be read only once the task has ended, as no lock guards
  // it.
  if (!task_->waitFor(0)) {
    VEX_THROW(std::runtime_error, "The latest-version document did not arrive in time");
  }
  if (result_->error) std::rethrow_exception(result_->error);
  return result_->families;
}

std::vector<InstalledVersion> WindowsScrubMachine::outOfDate(const std::string& currentVersion) {
  // A download that was begun is not repeated here, even when it failed: its error goes on to the
  // sequence.
  if (download_ == nullptr) return getOutOfDateVersions(currentVersion);
  return outOfDateVersions(download_->families(), QuorVersion(currentVersion), installedVersions());
}

bool WindowsScrubMachine::deploymentRuleSetPresent() { return isDeploymentRuleSetPresent(); }

bool WindowsScrubMachine::uninstall(const std::string& version, bool is64, int& exitCode) {
  return QuorScrub::uninstallQPKVersion(version, is64, exitCode);
}

InstalledVersion WindowsScrubMachine::ownProduct() {
  InstalledVersion own;
  own.version = QuorVersion(build_constants::kFullVersion);
  // Only a native 64-bit process yields 64; a 32-bit launcher on 64-bit Windows runs under WOW64
  // and yields 32.
  own.bitness = !SysInfo::is64bitOS() || SysInfo::isWow64() ? 32 : 64;
  return own;
}

WindowsOutOfDateRemoval::WindowsOutOfDateRemoval(roles::Clock& clock) : clock_(clock) {}

WindowsOutOfDateRemoval::~WindowsOutOfDateRemoval() = default;

void WindowsOutOfDateRemoval::beginLatestVersionDocument() {
  try {
    download_ = std::make_unique<LatestVersionsDownload>();
  } catch (...) {
    // Asked for when the removal needs it.
    LOG_CURRENT_EXCEPTION_AS("qscrub::beginLatestVersionDocument");
  }
}

void WindowsOutOfDateRemoval::awaitLatestVersionDocument(roles::Deadline deadline) {
  try {
    if (download_) download_->awaitWithin(clock_.msUntil(deadline));
  } catch (...) {
    LOG_CURRENT_EXCEPTION_AS("qscrub::awaitLatestVersionDocument");
  }
}

void WindowsOutOfDateRemoval::endLatestVersionDocument() { download_.reset(); }

void WindowsOutOfDateRemoval::runSequence(RemovalReport& report) {
  if (ui::dialogContext().locale.empty()) {
    try {
      ui::dialogContext().locale = Locale::fromLangId(ui::pageLanguage()).name();
    } catch (...) {
      ui::dialogContext().locale = "en";
    }
  }
  // The machine only borrows the download, so endLatestVersionDocument() must not run before the
  // sequence has returned.
  WindowsScrubMachine machine(download_.get());
  QuorScrubPingData data;
  qscrub::runSequence(data, machine);
  report.present = true;
  report.text = data.createUninstallPing();
}

}  // namespace qscrub
