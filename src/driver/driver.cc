#include "driver/driver.h"

#include <exception>
#include <optional>
#include <vector>

#include "core/base/build_constants.h"
#include "core/base/exit_codes.h"
#include "core/base/log.h"
#include "core/base/tstrings.h"
#include "core/locale/locales.h"

namespace driver {
namespace {

using roles::MessageId;
using roles::RegistryResult;
using roles::ReinstallCheck;

constexpr std::size_t kMaxFolderFromDialog = 259;
constexpr std::size_t kMaxInstallDir = 2047;
constexpr uint16_t kEnglishUnitedStates = 0x409;
constexpr char kInstallMethod[] = "qoff";

std::string limited(const std::string& text, std::size_t maxLength) {
  return text.size() > maxLength ? text.substr(0, maxLength) : text;
}

// What a step answers: the run goes on with the next step, or it ends. Every
// end lets go of what the run holds (letGo); the exit code is the run's.
struct Outcome {
  enum Kind {
    GoOn,
    // Without the final clean-up and the closing record: the early exits,
    // the user's cancels and the failures once the package is written.
    EndWithoutRecord,
    // The closing record, without the final clean-up (a step threw).
    EndWithRecord,
    // The final clean-up, then the closing record.
    EndWithCleanUpAndRecord,
  };
  Kind kind = GoOn;

  static Outcome goOn() { return {GoOn}; }
};

class Run {
 public:
  Run(const SystemFacts& facts, const Roles& roles) : facts_(facts), r_(roles) {}

  RunOutcome execute() {
    Outcome outcome;
    try {
      outcome = steps();
      // Everything the run writes on the machine, while it holds the flag.
      if (outcome.kind == Outcome::EndWithCleanUpAndRecord) finalCleanUp();
    } catch (...) {
      LOG_CURRENT_EXCEPTION_AS("WinMain");
      outcome.kind = Outcome::EndWithRecord;
    }
    letGo();
    // Past the flag a second launcher may run: only the ping, its document
    // made, within what is left of the services' time.
    if (pingPrepared_) r_.reporting.sendStatusPing(*servicesDeadline_);
    if (outcome.kind != Outcome::EndWithoutRecord) {
      QLOG(Info) << "Wrapper exit code: " << exitCode_;
    }
    return RunOutcome{exitCode_};
  }

 private:
  using Step = Outcome (Run::*)();

  // The run's one loop: each step in order until one ends the run.
  Outcome steps() {
    // clang-format off
    static constexpr Step kSteps[] = {
        &Run::start,
        &Run::loadConfiguration,
        &Run::showUsage,
        &Run::applySettings,
        &Run::runTestSwitch,
        &Run::checkInstallations,
        &Run::extractPackage,
        &Run::beginOnlineOptions,
        &Run::wizard,
        &Run::uninstallAfterAgreement,
        &Run::prepareRun,
        &Run::runPackage,
        &Run::removeLegacyLaunchers,
        &Run::restoreOrInstallUpdater,
        &Run::report,
    };
    // clang-format on
    for (const Step step : kSteps) {
      const Outcome outcome = (this->*step)();
      if (outcome.kind != Outcome::GoOn) return outcome;
    }
    return {Outcome::EndWithCleanUpAndRecord};
  }

  // The run ends with `code` and without the closing record.
  Outcome endWithoutRecord(int code) {
    exitCode_ = code;
    return {Outcome::EndWithoutRecord};
  }

  Outcome start() {
    logit("Wrapper begin...");
    QLOG(Info) << "Running offline QPK wrapper with command line=<" << facts_.commandLineText
               << ">";
    r_.packages.removeBaseImageCache();
    if (!r_.ui.initializeControls()) r_.ui.showMessage({MessageId::CommonControlsFailed, {}});
    // The installer action starts with no properties, no base command line,
    // no installer user interface, and the launcher's message handler.
    action_ = msi::ActionData();
    action_.callback = r_.installer.messageHandler();

    familyUpgrade_ = r_.installState.isThisAFamilyUpgrade();
    r_.installState.clearInstallStatus();
    r_.reporting.setCountry("YY");
    r_.reporting.setMethod(kInstallMethod);
    latestOtherVersion_ = r_.installState.getLatestQpkKey();
    if (const auto au = r_.installState.installedUpdaterVersion()) {
      auVersion_ = *au;
    } else {
      auVersion_ = "XX";
      logit("No Old AU Version found\n");
    }
    return Outcome::goOn();
  }

  Outcome loadConfiguration() {
    logit("Wrapper Load ConfigSettings...");
    if (r_.configuration.load(settings_) != 0) {
      logit("Error occurred while loading configuration settings. Exiting installer.");
      return endWithoutRecord(exit_code::kConfigurationError);
    }
    r_.ui.setSilent(settings_.silent);
    showVerifyPage_ = settings_.showVerifyPage;
    return Outcome::goOn();
  }

  // "/?" or "/help": the usage box (none in a silent run), and the run ends
  // with 0 once the configuration is read: nothing installed, no
  // configuration written, no service asked.
  Outcome showUsage() {
    if (!settings_.showUsage) return Outcome::goOn();
    logit("Usage requested: nothing is installed.");
    r_.ui.showMessage({MessageId::Usage, {}});
    return endWithoutRecord(exit_code::kSuccess);
  }

  Outcome applySettings() {
    uint16_t langId = r_.ui.languageId();
    if (settings_.languageId) {
      try {
        langId = Locale::fromLangId(*settings_.languageId).langId();
      } catch (...) {
        LOG_CURRENT_EXCEPTION();
      }
    }
    if (langId != kEnglishUnitedStates) {
      action_.setProperty("TRANSFORMS", ":" + std::to_string(langId));
    }
    if (settings_.countryOverride) r_.reporting.overrideCountry(*settings_.countryOverride);
    if (settings_.installDir) installDir_ = limited(*settings_.installDir, kMaxInstallDir);
    return Outcome::goOn();
  }

  // Runs the first test switch that is set, which ends the run with 0.
  Outcome runTestSwitch() {
    const auto& test = settings_.test;
    if (test.finalDialog) {
      const roles::RestartRequests requests = r_.installState.readRestartRequests();
      r_.ui.showCompletionDialogAlone(showVerifyPage_, requests);
      r_.installState.deleteRestartRequests(requests);
    } else if (test.progressDialog) {
      r_.ui.showProgressDialogForTest();
    } else if (test.welcomeDialog) {
      bool changeFolder = false;
      showWelcomeDialog(changeFolder);
    } else if (test.changeDialog) {
      std::string folder = settings_.installDir.value_or(std::string());
      r_.ui.showChangeFolderDialog(false, folder);
    } else if (test.configFileError) {
      logit("TEST_CONFIG_FILE_ERRORS enabled.");
      logit("Show error " + std::to_string(*test.configFileError));
      r_.configuration.reportErrorForTest(*test.configFileError);
    } else {
      return Outcome::goOn();
    }
    return endWithoutRecord(exit_code::kSuccess);
  }

  Outcome checkInstallations() {
    roles::InstallState& state = r_.installState;
    action_.baseCommandLine = settings_.baseCommandLine;
    if (state.isInstallFlagInUse() && !settings_.launchedFromQbt && state.isInstallFlagInUse()) {
      r_.ui.showMessage({MessageId::InstallationInProgress, {}});
      logit(
          "Another Quor installation is in progress. You must complete that installation before "
          "you can run this installer.");
      return endWithoutRecord(exit_code::kRefused);
    }

    logit("Wrapper, check for reinstall case..");
    if (const Outcome reinstall = checkReinstallCase(); reinstall.kind != Outcome::GoOn) {
      return reinstall;
    }

    if (facts_.runningAs64Bit) {
      QLOG(Info) << "The installer is 64 bit, set bShowVerifyPage = FALSE";
      showVerifyPage_ = false;
    }

    if (facts_.osLevel < 2) {
      r_.ui.showMessage(
          {MessageId::UnsupportedSystem, {std::to_string(build_constants::kFamilyNumber)}});
      logit("This is an unsupported operationg system.");
    }

    if (!settings_.launchedFromQbt && !state.createInstallFlag()) {
      return endWithoutRecord(exit_code::kRefused);
    }
    return Outcome::goOn();
  }

  // An interactive run uninstalls an installed build of this version only
  // once the user has agreed to install (uninstallAfterAgreement); until
  // then a cancel leaves it as it is. A silent run uninstalls it here.
  Outcome checkReinstallCase() { return reinstallPasses(settings_.silent); }

  Outcome uninstallAfterAgreement() {
    if (!uninstallPending_) return Outcome::goOn();
    uninstallPending_ = false;
    const Outcome outcome = reinstallPasses(true);
    if (outcome.kind != Outcome::GoOn) r_.packages.discardPackage();
    return outcome;
  }

  // Two passes: a same-version product the first pass uninstalled is gone at
  // the second. The user may end the run at a refusal's box.
  Outcome reinstallPasses(bool uninstall) {
    for (int pass = 0; pass < 2; ++pass) {
      const ReinstallCheck check =
          r_.installState.checkReinstallCase(settings_.staticInstall, settings_.silent, uninstall);
      if (check == ReinstallCheck::UninstallPending) {
        uninstallPending_ = true;
        return Outcome::goOn();
      }
      if (check == ReinstallCheck::NewerBuildInstalled) {
        r_.ui.showMessage({MessageId::NewerBuildInstalled, {}});
        // Only the first pass ends the run for it.
        if (pass == 0) {
          QLOG(Info) << "A newer QPK  build already exists. Exit install";
          return endWithoutRecord(exit_code::kSuccess);
        }
      } else if (check == ReinstallCheck::Refused) {
        // Not shown in a silent run, which ends with the refusal.
        if (r_.ui.showMessage({MessageId::ReinstallRefused, {}}) == roles::kButtonOk) {
          return endWithoutRecord(exit_code::kSuccess);
        }
        if (pass == 1) return endWithoutRecord(exit_code::kRefused);
      }
    }
    return Outcome::goOn();
  }

  // Writes the package; without one in the launcher, the run goes to its
  // final clean-up with the exit code it has, and reports nothing.
  Outcome extractPackage() {
    action_.packagePath = r_.packages.prepareMsiPath(facts_.runningAs64Bit);
    action_.logFilePath = settings_.installerLogPath;
    logit("Wrapper: Extract MSI ...");
    const roles::Extraction extraction = r_.packages.extractResourceToFile(action_.packagePath);
    switch (extraction.result) {
      case roles::Extraction::Written:
        return Outcome::goOn();
      case roles::Extraction::Missing:
        return {Outcome::EndWithCleanUpAndRecord};
      case roles::Extraction::Failed:
        break;
    }
    // A file error ends the run with the system's code; a silent run only
    // logs it.
    r_.ui.showStepFailure(extraction.failedStep, extraction.code);
    return endWithoutRecord(static_cast<int>(extraction.code));
  }

  // Beside the user's work: the wizard, or a silent run's installation.
  Outcome beginOnlineOptions() {
    r_.reporting.beginOnlineOptions();
    return Outcome::goOn();
  }

  // The welcome page; the user's confirmed cancel is recorded for the ping.
  int showWelcomeDialog(bool& changeFolder) {
    const int result = r_.ui.showWelcomeDialog(changeFolder);
    if (result == roles::kDialogCancel) r_.installState.recordDecline();
    return result;
  }

  Outcome wizard() {
    if (settings_.silent) return Outcome::goOn();
    bool changeFolder = false;
    if (!settings_.launchedFromQbt && showWelcomeDialog(changeFolder) != roles::kDialogOk) {
      r_.packages.discardPackage();
      QLOG(Info) << "The user cancelled from Welcome dialog. Exit code: 0";
      return endWithoutRecord(exit_code::kSuccess);
    }
    action_.setProperty("SKIPLICENSE", "1");
    action_.setProperty("PROG", "0");
    action_.setProperty("ENDDIALOG", "0");

    // The folder the user chose is kept when they go back and come again.
    std::string folder = settings_.installDir.value_or(std::string());
    while (changeFolder || settings_.launchedFromQbt) {
      const int result = r_.ui.showChangeFolderDialog(settings_.launchedFromQbt, folder);
      if (result == roles::kDialogOk) {
        installDir_ = limited(folder, kMaxFolderFromDialog);
        break;
      }
      if (result == roles::kDialogCancel) {
        // The ping reports the cancel; the run ends with 0. No removal
        // report, no second version, no deploy status. The ping is sent once
        // the run has let go of the flag.
        r_.packages.discardPackage();
        servicesDeadline_ = r_.clock.now() + facts_.servicesGrace;
        preparePing(pingOfThisRun(exit_code::kChangeFolderCancelled));
        QLOG(Info) << "The user cancelled from Change Folder dialog. Exit code: 0";
        return endWithoutRecord(exit_code::kSuccess);
      }
      if (result != roles::kDialogBack) break;
      if (showWelcomeDialog(changeFolder) != roles::kDialogOk) {
        r_.packages.discardPackage();
        QLOG(Info) << "The user cancelled from Welcome dialog. Exit code: 0";
        return endWithoutRecord(exit_code::kSuccess);
      }
    }
    return Outcome::goOn();
  }

  Outcome prepareRun() {
    if (const RegistryResult r = r_.installState.clearMsiStatus(); r.code != 0) {
      logit(tstrings::format("initial ClearMSIStatus() failed.  Return Code: %d, ErrorCode: %d",
                             r.code, static_cast<int>(r.lastError)));
      // Deployment tools count 0 as installed: report the registry error.
      return endWithoutRecord(r.code);
    }
    if (!installDir_.empty()) action_.setProperty("INSTALLDIR", installDir_);
    QLOG(Info) << "MSI command line: " << action_.commandLine();

    if (r_.configuration.exportRuntimeConfig() == install_config::ExportOutcome::Failed) {
      logit("Error occurred while exporting configuration settings. Exiting installer.");
      // A configuration error like every other: -80, never a success.
      return endWithoutRecord(exit_code::kConfigurationError);
    }

    if (settings_.securityLevel == 2) {
      logit("WEB_QUOR_SECURITY_LEVEL set to MED/2");
    } else if (familyUpgrade_) {
      logit("Upgrade install and Security level >2, show the Med->High Security text");
      medToHigh_ = true;
    }
    msiStatus_ = roles::MsiStatus();
    logit("Wrapper: Execute MSI ...");
    return Outcome::goOn();
  }

  int execCommand() {
    r_.reporting.refreshOnlineStatusValues();
    return r_.installer.execCommand(action_);
  }

  Outcome runPackage() {
    if (settings_.silent) {
      r_.installState.setSilentInstallMarker();
      exitCode_ = execCommand();
      // A silent run's services have their grace from the installation's
      // end.
      servicesDeadline_ = r_.clock.now() + facts_.servicesGrace;
      return Outcome::goOn();
    }
    // The banner that has arrived for this run, else one an earlier run kept.
    std::vector<char> banner = r_.reporting.arrivedBanner();
    if (banner.empty()) banner = r_.packages.readBanner();
    r_.ui.openProgressDialog(banner);
    // The removal's document is asked for while the package installs, and
    // has its time from its request.
    const bool removal = !settings_.launchedFromQbt;
    roles::Deadline documentDeadline{};
    if (removal) {
      documentDeadline = r_.clock.now() + facts_.latestVersionLimit;
      r_.removal.beginLatestVersionDocument();
    }
    exitCode_ = execCommand();
    if (r_.installState.readInstallStatus() == std::optional<std::string>("reinstall")) {
      if (const RegistryResult r = r_.installState.clearMsiStatus(); r.code != 0) {
        logit(tstrings::format("ClearMSIStatus() failed.  Return Code: %d, ErrorCode: %d", r.code,
                               static_cast<int>(r.lastError)));
        exitCode_ = r.code;
      } else {
        r_.installState.clearInstallStatus();
        exitCode_ = execCommand();
      }
    }
    // A package that needs Windows restarted to finish has been installed:
    // the pages, the removal and the updater go as after any success.
    const bool installed = exit_code::isSuccess(exitCode_);
    r_.ui.showInstallationEnd(installed);
    // What is still to come of the document is waited for while the
    // progress dialog shows the installation's end.
    if (removal && installed) r_.removal.awaitLatestVersionDocument(documentDeadline);
    r_.ui.hideProgressDialog();
    if (!installed) {
      r_.ui.showIncompleteDialog(exitCode_);
    } else if (removal) {
      r_.removal.runSequence(removalReport_);
      roles::Completion completion{installDir_,
                                   showVerifyPage_,
                                   medToHigh_,
                                   kInstallMethod,
                                   r_.installState.readRestartRequests(),
                                   exit_code::needsRestart(exitCode_)};
      r_.ui.finishUIInstallationWithSecurityPrompts(completion);
      r_.installState.deleteRestartRequests(completion.restartRequests);
    }
    r_.ui.closeProgressDialog();
    return Outcome::goOn();
  }

  Outcome removeLegacyLaunchers() {
    r_.packages.removeLegacySystemLaunchers();
    return Outcome::goOn();
  }

  Outcome restoreOrInstallUpdater() {
    if (!exit_code::isSuccess(exitCode_)) {
      logit("...Restoring config settings");
      r_.configuration.restoreRuntimeConfig();
      if (const RegistryResult r = r_.installState.getMsiStatus(msiStatus_); r.code != 0) {
        logit(tstrings::format("GetMSIStatus() failed.  Return Code: %d, ErrorCode: %d", r.code,
                               static_cast<int>(r.lastError)));
      }
      if (const RegistryResult r = r_.installState.clearMsiStatus(); r.code != 0) {
        logit(tstrings::format("ClearMSIStatus() after get failed.  Return Code: %d, ErrorCode: %d",
                               r.code, static_cast<int>(r.lastError)));
      }
    } else {
      auResult_ = r_.installer.extractAndInstallUpdater(settings_.oemUpdate, settings_.autoUpdate);
    }
    return Outcome::goOn();
  }

  // The run's own work is done: the ping's document is made and what the run
  // keeps for the services is written, the flag still held.
  Outcome report() {
    if (!servicesDeadline_) servicesDeadline_ = r_.clock.now() + facts_.servicesGrace;
    PingArguments ping = pingOfThisRun(exitCode_);
    ping.hasPreviousVersionB = latestOtherVersion_.has_value();
    ping.previousVersionB = latestOtherVersion_.value_or(std::string());
    ping.hasDeployStatus = true;
    ping.deployStatus = r_.reporting.readDeployStatus();
    ping.msiStatusError = msiStatus_.error;
    ping.msiStatusExtendedError = msiStatus_.extendedError;
    ping.removalReport = &removalReport_;
    preparePing(ping);
    if (settings_.oemUpdate) r_.reporting.removeQpkMetrics();
    return {Outcome::EndWithCleanUpAndRecord};
  }

  // The ping's arguments every ping of the run carries, for `result`.
  PingArguments pingOfThisRun(int result) const {
    PingArguments ping;
    ping.pingsEnabled = settings_.webAnalytics;
    ping.hasPreviousVersionA = latestOtherVersion_.has_value();
    ping.previousVersionA = latestOtherVersion_.value_or(std::string());
    ping.result = result;
    ping.updaterResult = auResult_;
    ping.updaterVersion = auVersion_;
    return ping;
  }

  // Takes what the services have brought until the run's deadline for them,
  // keeps what later runs reuse, and makes the ping of `ping` with the
  // install status the package left; it is sent after letGo.
  void preparePing(PingArguments ping) {
    r_.reporting.awaitPingTexts(*servicesDeadline_);
    r_.reporting.keepLookedUpCountry();
    r_.packages.keepBanner(r_.reporting.arrivedBanner());
    ping.installStatus = r_.installState.readInstallStatus().value_or(std::string());
    r_.reporting.preparePing(ping);
    pingPrepared_ = true;
  }

  void finalCleanUp() {
    r_.installState.removeSilentInstallMarker();
    r_.installState.clearInstallStatus();
    r_.reporting.removeRunPolicyValues();
  }

  // Every end: the services' and the document's workers end (their last
  // records before the closing one), then the run lets go of the package and
  // its folders, then of the install flag. After it the run writes nothing
  // on the machine.
  void letGo() {
    r_.reporting.endOnlineServices();
    r_.removal.endLatestVersionDocument();
    r_.packages.releasePackage();
    r_.installState.releaseInstallFlag();
  }

  const SystemFacts& facts_;
  const Roles& r_;

  install_config::RunSettings settings_;
  // The code of a run that reaches its end: 1 until the package has run.
  int exitCode_ = exit_code::kNothingRan;
  bool showVerifyPage_ = true;
  bool familyUpgrade_ = false;
  bool medToHigh_ = false;
  // This version is installed and is uninstalled once the user agreed.
  bool uninstallPending_ = false;
  std::string installDir_;
  int auResult_ = exit_code::kUpdaterNotAttempted;
  std::string auVersion_;
  std::optional<std::string> latestOtherVersion_;
  roles::MsiStatus msiStatus_;
  RemovalReport removalReport_;
  // The moment by which the services' waits and the ping end: the grace
  // after the run's own work (a silent run's installation, an interactive
  // run's pages, a cancel).
  std::optional<roles::Deadline> servicesDeadline_;
  bool pingPrepared_ = false;
  msi::ActionData action_;
};

}  // namespace

RunOutcome runInstallation(const SystemFacts& facts, const Roles& roles) {
  return Run(facts, roles).execute();
}

}  // namespace driver
