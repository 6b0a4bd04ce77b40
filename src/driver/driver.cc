#include "driver/driver.h"

#include <exception>
#include <sstream>

#include "core/base/build_constants.h"
#include "core/base/log.h"
#include "core/base/tstrings.h"

namespace driver {
namespace {

constexpr int kExitNothingRan = 1;
constexpr int kExitRefused = -1;
constexpr int kExitConfigError = -80;
constexpr int kPingResultChangeFolderCancelled = -20;
constexpr int kUpdaterNotAttempted = -99;
constexpr std::size_t kMaxFolderFromDialog = 259;
constexpr std::size_t kMaxInstallDir = 2047;
constexpr std::size_t kMaxAuVersion = 127;
constexpr uint16_t kEnglishUnitedStates = 0x409;

// String table entries of the driver's boxes.
constexpr unsigned kStrUnsupportedCaption = 115;
constexpr unsigned kStrInProgressCaption = 116;
constexpr unsigned kStrInProgressText = 117;
constexpr unsigned kStrUnsupportedText = 120;

std::string limited(const std::string& text, std::size_t maxLength) {
  return text.size() > maxLength ? text.substr(0, maxLength) : text;
}

std::string replaceFirst(std::string text, const std::string& what, const std::string& with) {
  auto pos = text.find(what);
  if (pos != std::string::npos) text.replace(pos, what.size(), with);
  return text;
}

// Thrown by a step that ends the process at once; caught by the run before
// its outer handler, so it never counts as a failure.
struct EndProcess {
  int code;
};

class Run {
 public:
  explicit Run(DriverEnvironment& env) : env_(env) {}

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
    closingRecord();
    return RunOutcome{exitCode_, false};
  }

 private:
  // Returns true when the run ended early with outcome_ (no closing record),
  // false when it reached the closing record.
  bool steps() {
    start();
    if (int code = loadConfiguration(); code != 0) return finish(code);
    chooseLanguage();
    if (configHas("COUNTRYOVERRIDE")) {
      env_.setPolicyValue("Country", env_.configText("COUNTRYOVERRIDE"));
    }
    if (configHas("INSTALLDIR"))
      installDir_ = limited(env_.configText("INSTALLDIR"), kMaxInstallDir);
    if (runTestSwitch()) return finish(0);

    action_.baseCommandLine = baseCommandLine();
    if (int code = checkInstallations(); code != kContinue) return finish(code);

    action_.packagePath = env_.prepareMsiPath(runningAs64Bit_);
    action_.logFilePath = env_.installerLogPath();
    logit("Wrapper: Extract MSI ...");
    if (env_.extractPackage(action_.packagePath) == 0) {
      finalCleanUp();
      return false;
    }
    env_.fetchOnlineOptions();

    if (!silent_) wizard();
    prepareRun();
    runPackage();
    env_.removeLegacySystemLaunchers();
    afterRun();
    finalCleanUp();
    return false;
  }

  bool finish(int code) {
    outcome_ = RunOutcome{code, false};
    return true;
  }

  [[noreturn]] void endProcessNow(int code) { throw EndProcess{code}; }

  bool configHas(const std::string& key) { return env_.configHas(key); }
  // "present and true".
  bool configIsTrue(const std::string& key) {
    return env_.configHas(key) && env_.configIsEnabled(key);
  }

  void start() {
    logit("Wrapper begin...");
    QLOG(Info) << "Running offline QPK wrapper with command line=<" << env_.commandLineText()
               << ">";
    env_.removeCurrentDirectoryFromDllSearchPath();
    env_.removeBaseImageCache();
    if (!env_.initCommonControls()) {
      env_.messageBox("Could not initialize common controls!", "Failure", kBoxIconError);
    }
    // The installer action starts with no properties, no base command line,
    // no installer user interface, and the launcher's message handler.
    action_ = msi::ActionData();
    action_.callback = env_.installerMessageHandler();

    familyUpgrade_ = env_.isThisAFamilyUpgrade();
    env_.clearInstallStatus();
    env_.setCountryText("YY");
    env_.setMethodText(method_);
    std::string latest;
    if (env_.getLatestQpkKey(latest)) {
      hasLatestOtherVersion_ = true;
      latestOtherVersion_ = latest;
    }
    std::string au;
    if (env_.readAuVersion(au)) {
      auVersion_ = limited(au, kMaxAuVersion);
    } else {
      auVersion_ = "XX";
      logit("No Old AU Version found\n");
    }
  }

  int loadConfiguration() {
    logit("Wrapper Load ConfigSettings...");
    if (env_.loadConfiguration() != 0) {
      logit("Error occurred while loading configuration settings. Exiting installer.");
      return kExitConfigError;
    }
    staticInstall_ = env_.configIsEnabled("STATIC");
    oemUpdate_ = configIsTrue("OEMUPDATE");
    silent_ = configHas("/s") || configHas("-download") || configIsTrue("INSTALL_SILENT");
    showVerifyPage_ = !configIsTrue("NO_VERIFY");
    launchedFromQbt_ = configIsTrue("LAUNCHEDFROMQBT");
    return 0;
  }

  void chooseLanguage() {
    uint16_t langId = env_.preferredLanguageId();
    if (configHas("/lang")) {
      try {
        langId = env_.languageIdFromLangId(env_.configNumber("/lang"));
      } catch (...) {
        LOG_CURRENT_EXCEPTION();
      }
    }
    if (langId != kEnglishUnitedStates) {
      action_.setProperty("TRANSFORMS", ":" + std::to_string(langId));
    }
  }

  // Runs the first test switch that is set; true when one ran.
  bool runTestSwitch() {
    if (configIsTrue("TEST_FINAL_DIALOG")) {
      env_.showFinalDialogForTest(showVerifyPage_);
      return true;
    }
    if (configIsTrue("TEST_PROGRESS_DIALOG")) {
      env_.showProgressDialogForTest();
      return true;
    }
    if (configIsTrue("TEST_WELCOME_DIALOG")) {
      bool changeFolder = false;
      env_.showWelcomeDialog(changeFolder);
      return true;
    }
    if (configIsTrue("TEST_CHANGE_DIALOG")) {
      std::string folder;
      env_.showChangeFolderDialog(false, folder);
      return true;
    }
    if (configHas("TEST_CONFIG_FILE_ERRORS")) {
      logit("TEST_CONFIG_FILE_ERRORS enabled.");
      int code = env_.configNumber("TEST_CONFIG_FILE_ERRORS");
      logit("Show error " + std::to_string(code));
      env_.showConfigErrorForTest(code);
      return true;
    }
    return false;
  }

  std::string baseCommandLine() {
    std::string text;
    if (configHas("MSI_CMDLINE")) text = env_.configText("MSI_CMDLINE");
    if (configHas("CMDLINE")) text += " " + env_.configText("CMDLINE");
    return text;
  }

  static constexpr int kContinue = 2;

  int checkInstallations() {
    if (env_.isInstallFlagInUse() && !launchedFromQbt_ && env_.isInstallFlagInUse()) {
      if (!silent_) {
        env_.messageBox(env_.loadString(kStrInProgressText), env_.loadString(kStrInProgressCaption),
                        kBoxIconInformation);
      }
      logit(
          "Another Quor installation is in progress. You must complete that installation before "
          "you can run this installer.");
      return kExitRefused;
    }

    logit("Wrapper, check for reinstall case..");
    if (env_.checkReinstallCase(staticInstall_, silent_) == 0) {
      QLOG(Info) << "A newer QPK  build already exists. Exit install";
      return 0;
    }
    if (env_.checkReinstallCase(staticInstall_, silent_) < 0) return kExitRefused;

    runningAs64Bit_ = env_.isRunningAs64BitProcess();
    if (runningAs64Bit_) {
      QLOG(Info) << "The installer is 64 bit, set bShowVerifyPage = FALSE";
      showVerifyPage_ = false;
    }

    if (env_.osLevel() < 2) {
      if (!silent_) {
        env_.messageBox(replaceFirst(env_.loadString(kStrUnsupportedText), "%s",
                                     std::to_string(build_constants::kFamilyNumber)),
                        env_.loadString(kStrUnsupportedCaption),
                        kBoxIconInformation | kBoxTaskModal);
      }
      logit("This is an unsupported operationg system.");
    }

    if (!launchedFromQbt_ && !env_.createInstallFlag()) return kExitRefused;
    return kContinue;
  }

  void wizard() {
    bool changeFolder = false;
    if (!launchedFromQbt_ && env_.showWelcomeDialog(changeFolder) != kDialogOk) {
      env_.releaseInstallFlag();
      QLOG(Info) << "The user cancelled from Welcome dialog. Exit code: 0";
      endProcessNow(0);
    }
    action_.setProperty("SKIPLICENSE", "1");
    action_.setProperty("PROG", "0");
    action_.setProperty("ENDDIALOG", "0");

    while (changeFolder || launchedFromQbt_) {
      std::string folder;
      int result = env_.showChangeFolderDialog(launchedFromQbt_, folder);
      if (result == kDialogOk) {
        installDir_ = limited(folder, kMaxFolderFromDialog);
        break;
      }
      if (result == kDialogCancel) {
        exitCode_ = kPingResultChangeFolderCancelled;
        // No removal report, no second version, no deploy status.
        env_.sendStatusPing(pingOfThisRun());
        env_.releaseInstallFlag();
        QLOG(Info) << "The user cancelled from Change Folder dialog. Exit code: 0";
        endProcessNow(0);
      }
      if (result != kDialogBack) break;
      if (env_.showWelcomeDialog(changeFolder) != kDialogOk) {
        QLOG(Info) << "The user cancelled from Welcome dialog. Exit code: 0";
        endProcessNow(0);
      }
    }
  }

  void prepareRun() {
    if (int r = env_.clearMsiStatus(); r != 0) {
      logit(tstrings::format("initial ClearMSIStatus() failed.  Return Code: %d, ErrorCode: %d", r,
                             static_cast<int>(env_.lastError())));
      env_.releaseInstallFlag();
      // Deployment tools count 0 as installed: report the registry error.
      endProcessNow(r);
    }
    if (!installDir_.empty()) action_.setProperty("INSTALLDIR", installDir_);
    QLOG(Info) << "MSI command line: " << action_.commandLine();

    switch (env_.exportRuntimeConfig()) {
      case ExportResult::NothingNew:
      case ExportResult::Removed:
      case ExportResult::Written:
        break;
      case ExportResult::Failed:
        logit("Error occurred while exporting configuration settings. Exiting installer.");
        // A configuration error like every other: -80, never a success.
        endProcessNow(kExitConfigError);
    }

    if (configHas("WEB_QUOR_SECURITY_LEVEL") && env_.configNumber("WEB_QUOR_SECURITY_LEVEL") == 2) {
      logit("WEB_QUOR_SECURITY_LEVEL set to MED/2");
    } else if (familyUpgrade_) {
      logit("Upgrade install and Security level >2, show the Med->High Security text");
      medToHigh_ = true;
    }
    msiStatusError_ = 0;
    msiStatusExtendedError_ = 0;
    logit("Wrapper: Execute MSI ...");
  }

  void runPackage() {
    if (silent_) {
      env_.setSilentInstallMarker();
      exitCode_ = env_.execCommand(action_);
      return;
    }
    env_.createProgressDialog();
    exitCode_ = env_.execCommand(action_);
    std::string status;
    if (env_.getProductValue("InstallStatus", status) && limited(status, 511) == "reinstall") {
      if (int r = env_.clearMsiStatus(); r != 0) {
        logit(tstrings::format("ClearMSIStatus() failed.  Return Code: %d, ErrorCode: %d", r,
                               static_cast<int>(env_.lastError())));
        exitCode_ = r;
      } else {
        env_.clearInstallStatus();
        exitCode_ = env_.execCommand(action_);
      }
    }
    env_.hideProgressDialog();
    if (exitCode_ != 0) {
      env_.showIncompleteDialog(exitCode_);
    } else if (!launchedFromQbt_) {
      env_.runRemovalSequence(removalReport_);
      env_.finishWithSecurityPrompts(installDir_, showVerifyPage_, medToHigh_, method_);
    }
    env_.destroyProgressDialog();
  }

  void afterRun() {
    if (exitCode_ != 0) {
      logit("...Restoring config settings");
      env_.restoreRuntimeConfig();
      if (int r = env_.getMsiStatus(msiStatusError_, msiStatusExtendedError_); r != 0) {
        logit(tstrings::format("GetMSIStatus() failed.  Return Code: %d, ErrorCode: %d", r,
                               static_cast<int>(env_.lastError())));
      }
      if (int r = env_.clearMsiStatus(); r != 0) {
        logit(tstrings::format("ClearMSIStatus() after get failed.  Return Code: %d, ErrorCode: %d",
                               r, static_cast<int>(env_.lastError())));
      }
    } else {
      auResult_ = env_.installUpdater(oemUpdate_, env_.configIsEnabled("AUTO_UPDATE"));
    }

    PingArguments ping = pingOfThisRun();
    ping.hasPreviousVersionB = hasLatestOtherVersion_;
    ping.previousVersionB = latestOtherVersion_;
    ping.hasDeployStatus = true;
    ping.deployStatus = env_.readDeployStatus();
    ping.msiStatusError = msiStatusError_;
    ping.msiStatusExtendedError = msiStatusExtendedError_;
    ping.removalReport = &removalReport_;
    env_.sendStatusPing(ping);
    if (oemUpdate_) env_.removeQpkMetrics();
  }

  // The ping's arguments every ping of the run carries.
  PingArguments pingOfThisRun() const {
    PingArguments ping;
    ping.hasPreviousVersionA = hasLatestOtherVersion_;
    ping.previousVersionA = latestOtherVersion_;
    ping.result = exitCode_;
    ping.updaterResult = auResult_;
    ping.updaterVersion = auVersion_;
    return ping;
  }

  void finalCleanUp() {
    env_.removeSilentInstallMarker();
    env_.clearInstallStatus();
    env_.deletePolicyValue("VisitorId");
    env_.deletePolicyValue("Method");
    env_.releaseInstallFlag();
  }

  void closingRecord() { QLOG(Info) << "Wrapper exit code: " << exitCode_; }

  DriverEnvironment& env_;
  RunOutcome outcome_;

  int exitCode_ = kExitNothingRan;
  bool staticInstall_ = false;
  bool silent_ = false;
  bool oemUpdate_ = false;
  bool showVerifyPage_ = true;
  bool launchedFromQbt_ = false;
  bool familyUpgrade_ = false;
  bool medToHigh_ = false;
  bool runningAs64Bit_ = false;
  std::string installDir_;
  int auResult_ = kUpdaterNotAttempted;
  std::string auVersion_;
  bool hasLatestOtherVersion_ = false;
  std::string latestOtherVersion_;
  uint32_t msiStatusError_ = 0;
  uint32_t msiStatusExtendedError_ = 0;
  RemovalReport removalReport_;
  msi::ActionData action_;
  const std::string method_ = "qoff";
};

}  // namespace

RunOutcome runInstallation(DriverEnvironment& env) { return Run(env).execute(); }

}  // namespace driver
