/*
 * Turns the loaded settings and the answers of the dialogs into one installer run and an exit
 * code. runInstallation builds a Run, whose steps() calls the stages in order; they hand data on
 * through members such as settings_, action_, installDir_ and exitCode_, so a stage relies on
 * those before it. The settings must be loaded before they are read, the install flag is created
 * before the package is extracted, and the properties are complete before the installer starts. A
 * run leaves through finish(), through a thrown EndProcess, or through the closing record with
 * exitCode_.
 */
#include "driver/driver.h"

#include <exception>

#include "core/base/exit_codes.h"
#include "core/base/log.h"
#include "core/base/tstrings.h"
#include "core/locale/Locales.h"

namespace driver {
namespace {

// Lengths in chars that limited() cuts to; a longer text is shortened, not refused. A 300-char
// folder from the dialog keeps its first 259, while one from the configuration may have up to
// 2047.
constexpr std::size_t kMaxFolderFromDialog = 259;
constexpr std::size_t kMaxInstallDir = 2047;
constexpr std::size_t kMaxAuVersion = 127;
constexpr std::size_t kMaxInstallStatus = 511;
constexpr uint16_t kEnglishUnitedStates = 0x409;
constexpr char kInstallMethod[] = "qoff";

std::string limited(const std::string& text, std::size_t maxLength) {
  return text.size() > maxLength ? text.substr(0, maxLength) : text;
}

// Thrown by a step that ends the process at once; caught by the run before
// its outer handler, so it never counts as a failure.
struct EndProcess {
  int code;
};

// Serves one execute() call, since the members carry the state of a single run. It keeps
// references to the facts and roles, so both must outlive it.
class Run {
 public:
  Run(const SystemFacts& facts, const Roles& roles) : facts_(facts), r_(roles) {}

  RunOutcome execute() {
    try {
      if (steps()) return outcome_;
    } catch (const EndProcess& end) {
      return RunOutcome{end.code, true};
    } catch (...) {
      LOG_CURRENT_EXCEPTION_AS("WinMain");
      // The final clean-up is skipped; the end of the process releases the
      // install flag.
    }
    // After an exception exitCode_ is what it was when the throw happened: still kNothingRan if
    // nothing had set it yet.
    closingRecord();
    return RunOutcome{exitCode_, false};
  }

 private:
  // Returns true when the run ended early with outcome_ (no closing record),
  // false when it reached the closing record.
  bool steps() {
    start();
    if (int code = loadConfiguration(); code != exit_code::kSuccess) return finish(code);
    chooseLanguage();
    if (settings_.countryOverride) r_.reporting.overrideCountry(*settings_.countryOverride);
    if (settings_.installDir) installDir_ = limited(*settings_.installDir, kMaxInstallDir);
    // Test switches end the run here, before the install flag or the package is touched.
    if (runTestSwitch()) return finish(exit_code::kSuccess);

    // Set after start(), which replaces action_ as a whole.
    action_.baseCommandLine = settings_.baseCommandLine;
    if (int code = checkInstallations(); code != kContinue) return finish(code);

    action_.packagePath = r_.packages.preparePackagePath(facts_.runningAs64Bit);
    action_.logFilePath = settings_.installerLogPath;
    // Without a package nothing is installed or pinged, but the clean-up and the closing record
    // still happen and exitCode_ stays kNothingRan.
    if (!extractPackage()) {
      finalCleanUp();
      return false;
    }
    r_.reporting.fetchOnlineOptions(settings_.silent);

    if (!settings_.silent) wizard();
    prepareRun();
    runPackage();
    r_.packages.removeLegacyLaunchers();
    afterRun();
    finalCleanUp();
    return false;
  }

  bool finish(int code) {
    outcome_ = RunOutcome{code, false};
    return true;
  }

  [[noreturn]] void endProcessNow(int code) { throw EndProcess{code}; }

  void start() {
    logit("Wrapper begin...");
    QLOG(Info) << "Running offline QPK wrapper with command line=<" << facts_.commandLineText
               << ">";
    r_.packages.removeBaseImages();
    // The configuration is not loaded yet, so the user interface has not been told whether the run
    // is silent.
    if (!r_.ui.initializeControls()) r_.ui.showMessage(ui::Message::CommonControlsFailed);
    // The installer action starts with no properties, no base command line,
    // no installer user interface, and the launcher's message handler.
    action_ = msi::ActionData();
    action_.callback = r_.installer.messageHandler();

    // This and latestOtherVersion_ are read before the installer runs, so the later text choice
    // and the pings describe the machine as it was found.
    familyUpgrade_ = r_.installState.isFamilyUpgrade();
    r_.installState.clearInstallStatus();
    r_.reporting.setCountry("YY");
    r_.reporting.setMethod(kInstallMethod);
    latestOtherVersion_ = r_.installState.latestOtherVersion();
    if (const auto au = r_.installState.installedUpdaterVersion()) {
      auVersion_ = limited(*au, kMaxAuVersion);
    } else {
      auVersion_ = "XX";
      logit("No Old AU Version found\n");
    }
  }

  int loadConfiguration() {
    logit("Wrapper Load ConfigSettings...");
    // The load's own code is dropped: 313, for example, ends the run with kConfigurationError.
    if (r_.configuration.load(settings_) != 0) {
      logit("Error occurred while loading configuration settings. Exiting installer.");
      return exit_code::kConfigurationError;
    }
    // Has to come before the later steps, which call showMessage() and showStepFailure() without
    // looking at settings_.silent themselves.
    r_.ui.setSilent(settings_.silent);
    showVerifyPage_ = settings_.showVerifyPage;
    return exit_code::kSuccess;
  }

  void chooseLanguage() {
    // The user interface's language applies unless the configuration names one that Locale
    // accepts; if fromLangId throws, langId is still unchanged.
    uint16_t langId = r_.ui.languageId();
    if (settings_.languageId) {
      try {
        langId = Locale::fromLangId(*settings_.languageId).langId();
      } catch (...) {
        LOG_CURRENT_EXCEPTION();
      }
    }
    // With 1031 the property becomes ":1031"; the colon tells Windows Installer to take the
    // transform from inside the package. For 0x409 no transform is set.
    if (langId != kEnglishUnitedStates) {
      action_.setProperty("TRANSFORMS", ":" + std::to_string(langId));
    }
  }

  // Runs the first test switch that is set; true when one ran.
  bool runTestSwitch() {
    const auto& test = settings_.test;
    if (test.finalDialog) {
      r_.ui.showCompletionDialogForTest(showVerifyPage_);
      return true;
    }
    if (test.progressDialog) {
      r_.ui.showProgressDialogForTest();
      return true;
    }
    if (test.welcomeDialog) {
      bool changeFolder = false;
      r_.ui.showWelcomeDialog(changeFolder);
      return true;
    }
    if (test.changeDialog) {
      std::string folder = settings_.installDir.value_or(std::string());
      r_.ui.showChangeFolderDialog(false, folder);
      return true;
    }
    if (test.configFileError) {
      logit("TEST_CONFIG_FILE_ERRORS enabled.");
      logit("Show error " + std::to_string(*test.configFileError));
      r_.configuration.reportErrorForTest(*test.configFileError);
      return true;
    }
    return false;
  }

  // Must differ from the exit codes checkInstallations() returns, because steps() takes other
  // values as the end of the run.
  static constexpr int kContinue = 2;

  int checkInstallations() {
    InstallState& state = r_.installState;
    // A flag released between the two looks lets the run go on, and a launch from Qbt is not
    // stopped by it.
    if (state.isInstallFlagInUse() && !settings_.launchedFromQbt && state.isInstallFlagInUse()) {
      r_.ui.showMessage(ui::Message::InstallationInProgress);
      logit(
          "Another Quor installation is in progress. You must complete that installation before "
          "you can run this installer.");
      return exit_code::kRefused;
    }

    logit("Wrapper, check for reinstall case..");
    // In this pass a refusal is shown but, unless the user answers OK, does not stop the run, so
    // Refused followed by Proceed installs. A newer build ends it with success.
    if (checkReinstallCase() == ReinstallCheck::NewerBuildInstalled) {
      QLOG(Info) << "A newer QPK  build already exists. Exit install";
      return exit_code::kSuccess;
    }
    // Once more: a same-version product the first pass uninstalled is gone.
    if (checkReinstallCase() == ReinstallCheck::Refused) return exit_code::kRefused;

    if (facts_.runningAs64Bit) {
      QLOG(Info) << "The installer is 64 bit, set bShowVerifyPage = FALSE";
      showVerifyPage_ = false;
    }

    if (facts_.osLevel < 2) {
      r_.ui.showMessage(ui::Message::UnsupportedSystem);
      logit("This is an unsupported operationg system.");
    }

    // Created last, after the checks that can refuse, so those exits hold no flag to release. A
    // launch from Qbt creates none.
    if (!settings_.launchedFromQbt && !state.createInstallFlag()) return exit_code::kRefused;
    return kContinue;
  }

  // One pass of the reinstall check with its boxes; the user may end the
  // process at the refusal.
  ReinstallCheck checkReinstallCase() {
    const ReinstallCheck check =
        r_.installState.checkReinstallCase(settings_.staticInstall, settings_.silent);
    if (check == ReinstallCheck::NewerBuildInstalled) {
      r_.ui.showMessage(ui::Message::NewerBuildInstalled);
    } else if (check == ReinstallCheck::Refused &&
               r_.ui.showMessage(ui::Message::ReinstallRefused) == ui::kButtonOk) {
      // Not shown in a silent run, which ends with the refusal.
      endProcessNow(exit_code::kSuccess);
    }
    return check;
  }

  // True when the package was written; false when the launcher carries none.
  bool extractPackage() {
    logit("Wrapper: Extract MSI ...");
    const Extraction extraction = r_.packages.extractPackage(action_.packagePath);
    switch (extraction.result) {
      case Extraction::Written:
        return true;
      case Extraction::Missing:
        return false;
      case Extraction::Failed:
        break;
    }
    // A file error ends the process with the system's code; a silent run
    // only logs it.
    r_.ui.showStepFailure(extraction.failedStep, extraction.code);
    endProcessNow(static_cast<int>(extraction.code));
  }

  void wizard() {
    bool changeFolder = false;
    // Whatever is not kDialogOk counts as a cancel, including a -1 result. When launched from Qbt
    // the dialog is skipped.
    if (!settings_.launchedFromQbt && r_.ui.showWelcomeDialog(changeFolder) != ui::kDialogOk) {
      r_.installState.releaseInstallFlag();
      QLOG(Info) << "The user cancelled from Welcome dialog. Exit code: 0";
      endProcessNow(exit_code::kSuccess);
    }
    action_.setProperty("SKIPLICENSE", "1");
    action_.setProperty("PROG", "0");
    action_.setProperty("ENDDIALOG", "0");

    // Repeats while the user goes back and keeps the change-folder box ticked. A launch from Qbt
    // enters without the box and leaves through a break or a cancel.
    while (changeFolder || settings_.launchedFromQbt) {
      // Starts from the configured folder in each round; a folder edited before going back is not
      // kept.
      std::string folder = settings_.installDir.value_or(std::string());
      const int result = r_.ui.showChangeFolderDialog(settings_.launchedFromQbt, folder);
      if (result == ui::kDialogOk) {
        installDir_ = limited(folder, kMaxFolderFromDialog);
        break;
      }
      if (result == ui::kDialogCancel) {
        // Set before pingOfThisRun(), which copies it: the ping reports the cancel although the
        // process ends with 0.
        exitCode_ = exit_code::kChangeFolderCancelled;
        // No removal report, no second version, no deploy status.
        r_.reporting.sendStatusPing(pingOfThisRun());
        r_.installState.releaseInstallFlag();
        QLOG(Info) << "The user cancelled from Change Folder dialog. Exit code: 0";
        endProcessNow(exit_code::kSuccess);
      }
      if (result != ui::kDialogBack) break;
      if (r_.ui.showWelcomeDialog(changeFolder) != ui::kDialogOk) {
        QLOG(Info) << "The user cancelled from Welcome dialog. Exit code: 0";
        endProcessNow(exit_code::kSuccess);
      }
    }
  }

  void prepareRun() {
    // Values left from an earlier installation would otherwise be read as this run's in
    // afterRun().
    if (const RegistryResult r = r_.installState.clearMsiStatus(); r.code != 0) {
      logit(tstrings::format("initial ClearMSIStatus() failed.  Return Code: %d, ErrorCode: %d",
                             r.code, static_cast<int>(r.lastError)));
      r_.installState.releaseInstallFlag();
      // Deployment tools count 0 as installed: report the registry error.
      endProcessNow(r.code);
    }
    // An empty folder leaves the choice to the package.
    if (!installDir_.empty()) action_.setProperty("INSTALLDIR", installDir_);
    QLOG(Info) << "MSI command line: " << action_.commandLine();

    if (r_.configuration.exportRuntimeConfig() == install_config::ExportOutcome::Failed) {
      logit("Error occurred while exporting configuration settings. Exiting installer.");
      // A configuration error like every other: -80, never a success.
      endProcessNow(exit_code::kConfigurationError);
    }

    // Level 2 wins over the upgrade: medToHigh_ then stays false.
    if (settings_.securityLevel == 2) {
      logit("WEB_QUOR_SECURITY_LEVEL set to MED/2");
    } else if (familyUpgrade_) {
      logit("Upgrade install and Security level >2, show the Med->High Security text");
      medToHigh_ = true;
    }
    msiStatus_ = MsiStatus();
    logit("Wrapper: Execute MSI ...");
  }

  int runInstaller() {
    r_.reporting.refreshOnlineStatusValues();
    return r_.installer.run(action_);
  }

  void runPackage() {
    if (settings_.silent) {
      // Taken away again in finalCleanUp(). A silent run does not look for a reinstall request, so
      // it runs the package once.
      r_.installState.setSilentInstallMarker();
      exitCode_ = runInstaller();
      return;
    }
    r_.ui.openProgressDialog();
    exitCode_ = runInstaller();
    const auto status = r_.installState.installStatus();
    // The stored status, not the exit code, asks for the repeat, and the match is case-sensitive.
    // It is checked once, so the package runs at most twice.
    if (status && limited(*status, kMaxInstallStatus) == "reinstall") {
      // If clearing fails, the package is not repeated and the registry code replaces the
      // installer's.
      if (const RegistryResult r = r_.installState.clearMsiStatus(); r.code != 0) {
        logit(tstrings::format("ClearMSIStatus() failed.  Return Code: %d, ErrorCode: %d", r.code,
                               static_cast<int>(r.lastError)));
        exitCode_ = r.code;
      } else {
        r_.installState.clearInstallStatus();
        exitCode_ = runInstaller();
      }
    }
    r_.ui.hideProgressDialog();
    if (exitCode_ != exit_code::kSuccess) {
      r_.ui.showIncompleteDialog(exitCode_);
    } else if (!settings_.launchedFromQbt) {
      // Runs before the completion page and fills removalReport_, which afterRun() sends.
      r_.removal.run(removalReport_);
      r_.ui.finishWithSecurityPrompts({installDir_, showVerifyPage_, medToHigh_, kInstallMethod});
    }
    r_.ui.closeProgressDialog();
  }

  void afterRun() {
    if (exitCode_ != exit_code::kSuccess) {
      logit("...Restoring config settings");
      r_.configuration.restoreRuntimeConfig();
      // Read before it is cleared; a failure of either is logged and the ping still goes out.
      if (const RegistryResult r = r_.installState.readMsiStatus(msiStatus_); r.code != 0) {
        logit(tstrings::format("GetMSIStatus() failed.  Return Code: %d, ErrorCode: %d", r.code,
                               static_cast<int>(r.lastError)));
      }
      if (const RegistryResult r = r_.installState.clearMsiStatus(); r.code != 0) {
        logit(tstrings::format("ClearMSIStatus() after get failed.  Return Code: %d, ErrorCode: %d",
                               r.code, static_cast<int>(r.lastError)));
      }
    } else {
      // Its result goes into the ping and does not change exitCode_.
      auResult_ = r_.installer.installUpdater(settings_.oemUpdate, settings_.autoUpdate);
    }

    PingArguments ping = pingOfThisRun();
    ping.hasPreviousVersionB = latestOtherVersion_.has_value();
    ping.previousVersionB = latestOtherVersion_.value_or(std::string());
    ping.hasDeployStatus = true;
    ping.deployStatus = r_.reporting.deployStatus();
    ping.msiStatusError = msiStatus_.error;
    ping.msiStatusExtendedError = msiStatus_.extendedError;
    // Points into this Run, so the receiver may use it during the call only.
    ping.removalReport = &removalReport_;
    r_.reporting.sendStatusPing(ping);
    if (settings_.oemUpdate) r_.reporting.removeInstallCounters();
  }

  // The ping's arguments every ping of the run carries.
  PingArguments pingOfThisRun() const {
    // Takes exitCode_ and auResult_ as they are now, so a caller sets what it wants reported
    // beforehand.
    PingArguments ping;
    ping.pingsEnabled = settings_.webAnalytics;
    ping.interactive = !settings_.silent;
    ping.hasPreviousVersionA = latestOtherVersion_.has_value();
    ping.previousVersionA = latestOtherVersion_.value_or(std::string());
    ping.result = exitCode_;
    ping.updaterResult = auResult_;
    ping.updaterVersion = auVersion_;
    return ping;
  }

  void finalCleanUp() {
    r_.installState.removeSilentInstallMarker();
    r_.installState.clearInstallStatus();
    r_.reporting.removeRunPolicyValues();
    // Released last, so that another installation does not start while the values above are being
    // removed.
    r_.installState.releaseInstallFlag();
  }

  void closingRecord() { QLOG(Info) << "Wrapper exit code: " << exitCode_; }

  const SystemFacts& facts_;
  const Roles& r_;
  RunOutcome outcome_;

  install_config::RunSettings settings_;
  int exitCode_ = exit_code::kNothingRan;
  bool showVerifyPage_ = true;
  bool familyUpgrade_ = false;
  bool medToHigh_ = false;
  std::string installDir_;
  int auResult_ = exit_code::kUpdaterNotAttempted;
  std::string auVersion_;
  std::optional<std::string> latestOtherVersion_;
  MsiStatus msiStatus_;
  RemovalReport removalReport_;
  msi::ActionData action_;
};

}  // namespace

RunOutcome runInstallation(const SystemFacts& facts, const Roles& roles) {
  return Run(facts, roles).execute();
}

}  // namespace driver
