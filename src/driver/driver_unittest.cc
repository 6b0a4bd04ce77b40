/*
 * Runs runInstallation() against one fake per role and compares the calls, log messages, pings and
 * exit code with what is expected. The fakes append texts such as "exec" to one shared CallLog, so
 * the order across roles can be checked, and they answer from scripted values that a test sets
 * before the run. The table kCases covers the paths through the run by changing a few of the
 * defaults, which describe an interactive installation that succeeds. The separate tests after it
 * look at data the call texts do not show, such as installer properties and ping fields.
 */
#include "driver/driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <deque>
#include <functional>
#include <optional>
#include <stdexcept>

#include "core/base/exit_codes.h"
#include "support/log_capture.h"

namespace driver {
namespace {

using install_config::ExportOutcome;
using install_config::RunSettings;

// The calls of every role, in the order the run made them.
struct CallLog {
  std::vector<std::string> calls;

  void add(const std::string& call) { calls.push_back(call); }
  bool called(const std::string& call) const {
    return std::find(calls.begin(), calls.end(), call) != calls.end();
  }
  // True when `sequence` occurs in the calls in this order (not necessarily adjacent).
  bool calledInOrder(const std::vector<std::string>& sequence) const {
    // Searches forward from the last match. Stepping past it makes a text listed twice need two
    // calls, as with the two "flagInUse?" entries; other calls in between are ignored and an empty
    // list passes.
    auto it = calls.begin();
    for (const auto& s : sequence) {
      it = std::find(it, calls.end(), s);
      if (it == calls.end()) return false;
      ++it;
    }
    return true;
  }
  std::string text() const {
    std::string all;
    for (const auto& call : calls) all += call + " | ";
    return all;
  }
};

// A fake role's link to the run's call log.
class Logged {
 public:
  explicit Logged(CallLog& log) : log_(log) {}

 protected:
  CallLog& log_;
};

// The next of a list of scripted answers; the last one repeats.
template <class T>
T next(std::vector<T>& answers) {
  // The list must not be empty, as front() is read first. {1603, 0} gives 1603, then 0 for every
  // later call; the script is used up in place, so a test cannot read it back in full after the
  // run.
  T value = answers.front();
  if (answers.size() > 1) answers.erase(answers.begin());
  return value;
}

class FakeConfiguration : public install_config::RunConfiguration, Logged {
 public:
  using Logged::Logged;
  int load(RunSettings& s) override {
    log_.add("loadConfig");
    // Settings are copied to the run on success alone, so after a failed load the run still has
    // its own defaults.
    if (loadResult == 0) s = settings;
    return loadResult;
  }
  ExportOutcome exportRuntimeConfig() override {
    log_.add("export");
    return exportResult;
  }
  void restoreRuntimeConfig() override { log_.add("restore"); }
  void reportErrorForTest(int code) override {
    log_.add("testConfigError:" + std::to_string(code));
  }

  RunSettings settings;
  int loadResult = 0;
  ExportOutcome exportResult = ExportOutcome::NothingNew;
};

// Not every query is logged: the family upgrade and the two version reads leave no entry, so a
// case cannot check their order.
class FakeInstallState : public InstallState, Logged {
 public:
  using Logged::Logged;
  bool isFamilyUpgrade() override { return familyUpgrade; }
  std::optional<std::string> latestOtherVersion() override { return latestOther; }
  std::optional<std::string> installedUpdaterVersion() override { return auVersion; }
  bool isInstallFlagInUse() override {
    log_.add("flagInUse?");
    // Scripted because the run may look twice and the answers can differ.
    return next(flagInUse);
  }
  bool createInstallFlag() override {
    log_.add("createFlag");
    return createFlagOk;
  }
  void releaseInstallFlag() override { log_.add("releaseFlag"); }
  ReinstallCheck checkReinstallCase(bool staticInstall, bool silent) override {
    // Records both arguments, for example "reinstallCase:static,-" for a static install that is
    // not silent.
    log_.add(std::string("reinstallCase:") + (staticInstall ? "static" : "-") + "," +
             (silent ? "silent" : "-"));
    return next(reinstallAnswers);
  }
  void clearInstallStatus() override { log_.add("clearInstallStatus"); }
  std::optional<std::string> installStatus() override {
    log_.add("installStatus?");
    return next(installStatusAnswers);
  }
  RegistryResult clearMsiStatus() override {
    log_.add("clearMsiStatus");
    // The second value is a fixed error 5, which shows up as "ErrorCode: 5" in the expected log
    // whatever the return code.
    return {next(clearMsiStatusResults), 5};
  }
  RegistryResult readMsiStatus(MsiStatus& status) override {
    log_.add("readMsiStatus");
    // Two recognisable values: the failed-run test looks for them in the ping.
    status = {1603, 77};
    return {};
  }
  void setSilentInstallMarker() override { log_.add("setSilentMarker"); }
  void removeSilentInstallMarker() override { log_.add("removeSilentMarker"); }

  // The defaults from here on describe a machine where the installation may go ahead: no flag in
  // use, no refusal, no reinstall request, and registry calls that succeed.
  bool familyUpgrade = false;
  std::optional<std::string> latestOther = std::string("9.2.0_5");
  std::optional<std::string> auVersion = std::string("2.8.90.1");
  std::vector<bool> flagInUse{false};
  bool createFlagOk = true;
  std::vector<ReinstallCheck> reinstallAnswers{ReinstallCheck::Proceed};
  std::vector<std::optional<std::string>> installStatusAnswers{std::nullopt};
  std::vector<int> clearMsiStatusResults{0};
};

class FakePackages : public PackageStore, Logged {
 public:
  using Logged::Logged;
  void removeBaseImages() override {
    log_.add("baseimage");
    // An empty function means no exception; the entry is logged before the throw.
    if (throwInBaseImages) throwInBaseImages();
  }
  std::string preparePackagePath(bool runningAs64Bit) override {
    log_.add(std::string("preparePath:") + (runningAs64Bit ? "64" : "32"));
    return "C:\\u\\qpk.msi";
  }
  Extraction extractPackage(const std::string&) override {
    // The path argument is not recorded; the package path is checked through the installer's
    // action instead.
    log_.add("extract");
    return extraction;
  }
  void removeLegacyLaunchers() override { log_.add("legacyLaunchers"); }

  std::function<void()> throwInBaseImages;
  Extraction extraction{Extraction::Written, "", 0};
};

class FakeInstaller : public InstallerRunner, Logged {
 public:
  using Logged::Logged;
  msi::Callback* messageHandler() override { return &handler; }
  int run(msi::ActionData& action) override {
    log_.add("exec");
    // The command line is kept per run and the action of the last run as a copy, because the run's
    // own action is gone once runInstallation() returns.
    commandLines.push_back(action.commandLine());
    lastAction = action;
    return next(results);
  }
  int installUpdater(bool oem, bool autoUpdate) override {
    log_.add(std::string("updater:") + (oem ? "oem" : "-") + "," +
             (autoUpdate ? "auto" : "noauto"));
    // Reported for every call, so updaterResult in a ping tells whether the updater was called at
    // all.
    return exit_code::kUpdaterInstalled;
  }

  // Needed for its address: a test compares it with the callback the installer received.
  struct NullCallback : msi::Callback {
    void onMessage(unsigned, unsigned, const std::string&) override {}
  } handler;
  std::vector<int> results{0};
  std::vector<std::string> commandLines;
  msi::ActionData lastAction;
};

class FakeUi : public ui::UserInterface, Logged {
 public:
  using Logged::Logged;
  std::string loadString(unsigned id) override { return std::to_string(id); }
  void showErrorBox(const std::string&, const std::string&) override { log_.add("errorBox"); }
  void setSilent(bool silent) override { log_.add(silent ? "silent" : "interactive"); }
  uint16_t languageId() override { return language; }
  bool initializeControls() override { return controlsOk; }
  int showMessage(ui::Message message) override {
    // The number is the enumerator's value; box() below builds the same text for the expectations.
    log_.add("box:" + std::to_string(static_cast<int>(message)));
    return boxAnswer;
  }
  void showStepFailure(const std::string& step, unsigned code) override {
    log_.add("stepFailure:" + step + ":" + std::to_string(code));
  }
  int showWelcomeDialog(bool& changeFolder) override {
    log_.add("welcome");
    // Overwrites the caller's flag in each call, so with true the folder page follows again after
    // going back.
    changeFolder = welcomeSetsChangeFolder;
    return next(welcomeResults);
  }
  int showChangeFolderDialog(bool hideBack, std::string& folder) override {
    log_.add(std::string("change:") + (hideBack ? "noback" : "back"));
    folder = chosenFolder;
    return next(changeResults);
  }
  void openProgressDialog() override { log_.add("progress:open"); }
  void hideProgressDialog() override { log_.add("progress:hide"); }
  void closeProgressDialog() override { log_.add("progress:close"); }
  void showIncompleteDialog(int code) override { log_.add("incomplete:" + std::to_string(code)); }
  void finishWithSecurityPrompts(const ui::Completion& c) override {
    log_.add("finish:" + c.installDir + ":" + (c.showVerifyPage ? "verify" : "noverify") + ":" +
             (c.medToHigh ? "medToHigh" : "-") + ":" + c.method);
  }
  void showCompletionDialogForTest(bool verify) override {
    log_.add(std::string("testFinal:") + (verify ? "verify" : "noverify"));
  }
  void showProgressDialogForTest() override { log_.add("testProgress"); }

  uint16_t language = 0x409;
  bool controlsOk = true;
  // 0 is not kButtonOk, so by default a refusal box does not end the process.
  int boxAnswer = 0;
  std::vector<int> welcomeResults{ui::kDialogOk};
  bool welcomeSetsChangeFolder = false;
  std::vector<int> changeResults{ui::kDialogOk};
  std::string chosenFolder = "D:\\Chosen";
};

class FakeReporting : public Reporting, Logged {
 public:
  using Logged::Logged;
  void setCountry(const std::string& c) override { log_.add("country:" + c); }
  void setMethod(const std::string& m) override { log_.add("method:" + m); }
  void overrideCountry(const std::string& c) override { log_.add("countryOverride:" + c); }
  void fetchOnlineOptions(bool silent) override {
    log_.add("onlineOptions");
    // Kept apart from the log, so the call text is the same for silent and interactive runs.
    optionsSilent = silent;
  }
  void refreshOnlineStatusValues() override { log_.add("refreshStatusValues"); }
  std::string deployStatus() override { return "DS"; }
  void sendStatusPing(const PingArguments& a) override {
    // The text holds the reported result, which differs from the exit code after a cancel on the
    // folder page: -20 against 0.
    log_.add("ping:" + std::to_string(a.result));
    pings.push_back(a);
    // The report belongs to the run: keep a copy that outlives it.
    reports.push_back(a.removalReport ? *a.removalReport : RemovalReport());
    // Redirected to the copy; a null report stays null, which the cancel test depends on.
    pings.back().removalReport = a.removalReport ? &reports.back() : nullptr;
  }
  void removeInstallCounters() override { log_.add("removeCounters"); }
  void removeRunPolicyValues() override { log_.add("removeRunPolicyValues"); }

  std::vector<PingArguments> pings;
  // A deque keeps its elements in place when one is added at the end, so the pointers in earlier
  // pings stay valid; a vector could move them.
  std::deque<RemovalReport> reports;
  std::optional<bool> optionsSilent;
};

class FakeRemoval : public qscrub::OutOfDateRemoval, Logged {
 public:
  using Logged::Logged;
  void run(RemovalReport& report) override {
    log_.add("removal");
    // Marks the report as filled; if the removal is skipped, present keeps the value the run
    // started with.
    report.present = true;
    report.text = "report";
  }
};

// One fake per role, all writing to one call log.
struct FakeRoles {
  // Declared first: members are built in this order and destroyed in reverse, so the log exists as
  // long as the fakes that refer to it.
  CallLog log;
  SystemFacts facts{"/s INSTALLDIR=x", false, 6};
  FakeConfiguration configuration{log};
  FakeInstallState installState{log};
  FakePackages packages{log};
  FakeInstaller installer{log};
  FakeUi ui{log};
  FakeReporting reporting{log};
  FakeRemoval removal{log};

  RunSettings& settings() { return configuration.settings; }

  RunOutcome run() {
    const Roles roles{configuration, installState, packages, installer, ui, reporting, removal};
    return runInstallation(facts, roles);
  }
};

std::string box(ui::Message message) { return "box:" + std::to_string(static_cast<int>(message)); }

// Built before kCases, which copies them: objects in one source file are initialised from top to
// bottom.
const std::string kInProgressBox = box(ui::Message::InstallationInProgress);
const std::string kUnsupportedBox = box(ui::Message::UnsupportedSystem);
const std::string kNewerBuildBox = box(ui::Message::NewerBuildInstalled);
const std::string kReinstallBox = box(ui::Message::ReinstallRefused);
const std::string kControlsBox = box(ui::Message::CommonControlsFailed);

struct Case {
  const char* name;
  // Changes the fakes before the run; an empty lambda keeps the successful interactive defaults.
  std::function<void(FakeRoles&)> setup;
  // Checked together with endNow: a cancel and a finished installation both give 0 and differ in
  // endNow.
  int exitCode;
  bool endNow;
  std::vector<std::string> inOrder;  // calls expected in this order
  std::vector<std::string> absent;   // calls that must not happen
  std::vector<std::string> logged;   // log messages expected
  // Checked in both directions: false means the last log record must be something else.
  bool closingRecord;
};

// Turns the wizard and its dialogs off, for cases that look at the steps after them.
void silent(FakeRoles& f) { f.settings().silent = true; }

// In the rows the values after the setup are the exit code, the immediate end, the ordered calls,
// the absent calls, the log messages and the closing record. The first row lists the silent
// sequence nearly from start to end and serves as a map of the order.
const Case kCases[] = {
    {"silent success installs, updates, pings and cleans up",
     silent,
     0,
     false,
     {"baseimage",
      "clearInstallStatus",
      "country:YY",
      "method:qoff",
      "loadConfig",
      "silent",
      "flagInUse?",
      "reinstallCase:-,silent",
      "reinstallCase:-,silent",
      "createFlag",
      "preparePath:32",
      "extract",
      "onlineOptions",
      "clearMsiStatus",
      "export",
      "setSilentMarker",
      "refreshStatusValues",
      "exec",
      "legacyLaunchers",
      "updater:-,auto",
      "ping:0",
      "removeSilentMarker",
      "clearInstallStatus",
      "removeRunPolicyValues",
      "releaseFlag"},
     {"welcome", "progress:open", "installStatus?", "restore"},
     {"Wrapper begin...", "Running offline QPK wrapper with command line=</s INSTALLDIR=x>",
      "Wrapper Load ConfigSettings...", "Wrapper, check for reinstall case..",
      "Wrapper: Extract MSI ...", "Wrapper: Execute MSI ...", "Wrapper exit code: 0"},
     true},
    {"interactive success shows wizard, progress, removal and completion",
     [](FakeRoles&) {},
     0,
     false,
     {"interactive", "welcome", "clearMsiStatus", "export", "progress:open", "exec",
      "installStatus?", "progress:hide", "removal", "finish::verify:-:qoff", "progress:close",
      "legacyLaunchers", "updater:-,auto", "ping:0"},
     {"setSilentMarker", "change:back", "incomplete:0"},
     {"Wrapper exit code: 0"},
     true},
    {"configuration error ends with -80 and no closing record",
     [](FakeRoles& f) { f.configuration.loadResult = 313; },
     -80,
     false,
     {"loadConfig"},
     {"silent", "interactive", "flagInUse?", "extract"},
     {"Error occurred while loading configuration settings. Exiting installer."},
     false},
    {"final dialog switch wins over all others",
     [](FakeRoles& f) {
       auto& t = f.settings().test;
       // Sets the four dialog switches at once, plus the error switch below, so the one that runs
       // shows the priority.
       t.finalDialog = t.progressDialog = t.welcomeDialog = t.changeDialog = true;
       t.configFileError = 313;
     },
     0,
     false,
     {"testFinal:verify"},
     {"testProgress", "welcome", "testConfigError:313", "extract", "flagInUse?"},
     {},
     false},
    {"progress switch before welcome",
     [](FakeRoles& f) {
       f.settings().test.progressDialog = f.settings().test.welcomeDialog = true;
     },
     0,
     false,
     {"testProgress"},
     {"welcome"},
     {},
     false},
    {"welcome and change switches: only welcome, nothing extracted",
     [](FakeRoles& f) { f.settings().test.welcomeDialog = f.settings().test.changeDialog = true; },
     0,
     false,
     {"welcome"},
     {"change:back", "change:noback", "extract", "createFlag"},
     {},
     false},
    {"change switch alone",
     [](FakeRoles& f) { f.settings().test.changeDialog = true; },
     0,
     false,
     {"change:back"},
     {"welcome", "extract"},
     {},
     false},
    {"config error test switch",
     [](FakeRoles& f) { f.settings().test.configFileError = 313; },
     0,
     false,
     {"testConfigError:313"},
     {"extract"},
     {"TEST_CONFIG_FILE_ERRORS enabled.", "Show error 313"},
     false},
    {"installation in progress: box and refusal",
     [](FakeRoles& f) {
       // Both looks find the flag taken, so the run refuses with -1 before it creates its own.
       f.installState.flagInUse = {true, true};
     },
     -1,
     false,
     {"flagInUse?", "flagInUse?", kInProgressBox},
     {"createFlag", "extract"},
     {"Another Quor installation is in progress. You must complete that installation before "
      "you can run this installer."},
     false},
    {"flag free at the second look goes on",
     [](FakeRoles& f) {
       silent(f);
       // Taken at the first look, free at the second: the run goes on without a box.
       f.installState.flagInUse = {true, false};
     },
     0,
     false,
     {"flagInUse?", "flagInUse?", "createFlag", "exec"},
     {kInProgressBox},
     {},
     true},
    {"launched from the kit ignores the flag and skips welcome",
     [](FakeRoles& f) {
       // A launch from Qbt skips the second look, the welcome page, the flag and the removal, but
       // still shows the folder page without a back button.
       f.settings().launchedFromQbt = true;
       f.installState.flagInUse = {true};
     },
     0,
     false,
     {"flagInUse?", "change:noback", "exec"},
     {"createFlag", "welcome", "removal"},
     {},
     true},
    {"newer build installed: box, then 0",
     [](FakeRoles& f) { f.installState.reinstallAnswers = {ReinstallCheck::NewerBuildInstalled}; },
     0,
     false,
     {"reinstallCase:-,-", kNewerBuildBox},
     {"createFlag", "extract"},
     {"A newer QPK  build already exists. Exit install"},
     false},
    {"second reinstall check refuses",
     [](FakeRoles& f) {
       f.settings().staticInstall = true;
       // The box answer stays 0, so the refusal returns to the caller and gives -1 instead of
       // ending the process.
       f.installState.reinstallAnswers = {ReinstallCheck::Proceed, ReinstallCheck::Refused};
     },
     -1,
     false,
     {"reinstallCase:static,-", "reinstallCase:static,-", kReinstallBox},
     {"createFlag"},
     {},
     false},
    {"first reinstall check refusing is not acted on",
     [](FakeRoles& f) {
       f.installState.reinstallAnswers = {ReinstallCheck::Refused, ReinstallCheck::Proceed};
     },
     0,
     false,
     {"reinstallCase:-,-", kReinstallBox, "reinstallCase:-,-", "createFlag", "exec"},
     {},
     {},
     true},
    {"OK on the reinstall box ends the process with 0",
     [](FakeRoles& f) {
       // With OK the first pass ends the process, so the second check is not reached and the code
       // is 0, not -1.
       f.installState.reinstallAnswers = {ReinstallCheck::Refused};
       f.ui.boxAnswer = ui::kButtonOk;
     },
     0,
     true,
     {"reinstallCase:-,-", kReinstallBox},
     {"createFlag", "extract"},
     {},
     false},
    {"flag cannot be created",
     [](FakeRoles& f) { f.installState.createFlagOk = false; },
     -1,
     false,
     {"createFlag"},
     {"extract"},
     {},
     false},
    {"unsupported system: box, then goes on",
     [](FakeRoles& f) { f.facts.osLevel = 1; },
     0,
     false,
     {kUnsupportedBox, "createFlag", "exec"},
     {},
     {"This is an unsupported operationg system."},
     true},
    {"package resource missing: clean-up and exit 1",
     [](FakeRoles& f) {
       silent(f);
       // No installer result exists on this path, so the exit code is the starting value 1, and
       // that is not pinged.
       f.packages.extraction = {Extraction::Missing, "", 0};
     },
     1,
     false,
     {"extract", "removeSilentMarker", "clearInstallStatus", "removeRunPolicyValues",
      "releaseFlag"},
     {"onlineOptions", "exec", "ping:1", "legacyLaunchers", "clearMsiStatus"},
     {"Wrapper exit code: 1"},
     true},
    {"a file error of the extraction ends the process with its code",
     [](FakeRoles& f) {
       silent(f);
       // The step text and the code 32 go to the user interface as they are, and 32 is also the
       // exit code. The final clean-up must not run.
       f.packages.extraction = {Extraction::Failed, "Installer : Wrapper.CreateFile ", 32};
     },
     32,
     true,
     {"extract", "stepFailure:Installer : Wrapper.CreateFile :32"},
     {"onlineOptions", "exec", "releaseFlag", "removeSilentMarker"},
     {},
     false},
    {"cancel in welcome ends the process with 0",
     [](FakeRoles& f) { f.ui.welcomeResults = {ui::kDialogCancel}; },
     0,
     true,
     {"welcome", "releaseFlag"},
     {"clearMsiStatus", "exec", "ping:-20"},
     {"The user cancelled from Welcome dialog. Exit code: 0"},
     false},
    {"welcome dialog that cannot be made counts as cancel",
     [](FakeRoles& f) { f.ui.welcomeResults = {-1}; },
     0,
     true,
     {"welcome", "releaseFlag"},
     {"exec"},
     {},
     false},
    {"cancel in change folder pings -20 and ends with 0",
     [](FakeRoles& f) {
       // The ticked box opens the folder page, whose cancel sends -20 in the ping while the
       // process ends with 0.
       f.ui.welcomeSetsChangeFolder = true;
       f.ui.changeResults = {ui::kDialogCancel};
     },
     0,
     true,
     {"welcome", "change:back", "ping:-20", "releaseFlag"},
     {"exec", "clearMsiStatus"},
     {"The user cancelled from Change Folder dialog. Exit code: 0"},
     false},
    {"back from change folder shows welcome again, then the folder is taken",
     [](FakeRoles& f) {
       f.ui.welcomeSetsChangeFolder = true;
       // Back leads to welcome, which ticks the box again, so the folder page opens a second time
       // and OK takes the chosen folder.
       f.ui.changeResults = {ui::kDialogBack, ui::kDialogOk};
     },
     0,
     false,
     {"welcome", "change:back", "welcome", "change:back", "exec",
      "finish:D:\\Chosen:verify:-:qoff"},
     {},
     {},
     true},
    {"back then cancel in welcome ends with 0",
     [](FakeRoles& f) {
       f.ui.welcomeSetsChangeFolder = true;
       f.ui.changeResults = {ui::kDialogBack};
       // The first OK opens the folder page; its back leads to the second welcome, where the
       // cancel ends the run.
       f.ui.welcomeResults = {ui::kDialogOk, ui::kDialogCancel};
     },
     0,
     true,
     {"welcome", "change:back", "welcome"},
     {"exec"},
     {"The user cancelled from Welcome dialog. Exit code: 0"},
     false},
    {"first clearing of the status fails: registry error, not success",
     [](FakeRoles& f) { f.installState.clearMsiStatusResults = {5}; },
     5,
     true,
     {"clearMsiStatus", "releaseFlag"},
     {"export", "exec"},
     {"initial ClearMSIStatus() failed.  Return Code: 5, ErrorCode: 5"},
     false},
    {"export failure is a configuration error",
     [](FakeRoles& f) {
       silent(f);
       // The export comes before the silent marker and the installer, so neither may appear in the
       // calls.
       f.configuration.exportResult = ExportOutcome::Failed;
     },
     -80,
     true,
     {"export"},
     {"exec", "setSilentMarker"},
     {"Error occurred while exporting configuration settings. Exiting installer."},
     false},
    {"failed run restores config, reads status, pings the failure",
     [](FakeRoles& f) {
       silent(f);
       // The fake's status is read and then cleared, in that order, before the ping with 1603.
       f.installer.results = {1603};
     },
     1603,
     false,
     {"exec", "legacyLaunchers", "restore", "readMsiStatus", "clearMsiStatus", "ping:1603",
      "releaseFlag"},
     {"updater:-,auto", "incomplete:1603"},
     {"...Restoring config settings", "Wrapper exit code: 1603"},
     true},
    {"failed interactive run shows the incomplete page, no removal",
     [](FakeRoles& f) { f.installer.results = {1603}; },
     1603,
     false,
     {"exec", "progress:hide", "incomplete:1603", "progress:close"},
     {"removal", "finish::verify:-:qoff"},
     {},
     true},
    {"reinstall request runs the package again",
     [](FakeRoles& f) {
       // The status stays "reinstall" for later reads, yet the package runs twice at most because
       // the run reads it once.
       f.installState.installStatusAnswers = {std::string("reinstall")};
       // The first run fails and the repeat succeeds, so the exit code is 0 and the updater is
       // installed.
       f.installer.results = {1603, 0};
     },
     0,
     false,
     {"refreshStatusValues", "exec", "installStatus?", "clearMsiStatus", "clearInstallStatus",
      "refreshStatusValues", "exec", "progress:hide", "removal", "updater:-,auto"},
     {"incomplete:0"},
     {},
     true},
    {"reinstall is case-sensitive",
     [](FakeRoles& f) {
       f.installState.installStatusAnswers = {std::string("Reinstall")};
       f.installer.results = {1603, 0};
     },
     1603,
     false,
     {"exec", "incomplete:1603"},
     {},
     {},
     true},
    {"reinstall with failing status clearing keeps the registry error",
     [](FakeRoles& f) {
       f.installState.installStatusAnswers = {std::string("reinstall")};
       // The clearing before the first run succeeds, the one before the repeat returns 2. That
       // replaces the installer's 0, so the run counts as failed and the updater is not called.
       f.installState.clearMsiStatusResults = {0, 2};
     },
     2,
     false,
     {"exec", "clearMsiStatus", "incomplete:2"},
     {"updater:-,auto"},
     {"ClearMSIStatus() failed.  Return Code: 2, ErrorCode: 5"},
     true},
    {"no reinstall repeat in a silent run",
     [](FakeRoles& f) {
       silent(f);
       f.installState.installStatusAnswers = {std::string("reinstall")};
       f.installer.results = {1603, 0};
     },
     1603,
     false,
     {"exec"},
     {"installStatus?"},
     {},
     true},
    {"exception skips the final clean-up but keeps the closing record",
     [](FakeRoles& f) {
       // Thrown in the first stage, before the settings are loaded: the exit code is the starting
       // 1.
       f.packages.throwInBaseImages = [] { throw std::runtime_error("DeleteFile failed"); };
     },
     1,
     false,
     {"baseimage"},
     {"loadConfig", "releaseFlag", "removeSilentMarker"},
     {"Exception with message 'DeleteFile failed' caught", "Wrapper exit code: 1"},
     true},
    {"reboot-required result is the exit code; OEM update removes the counters",
     [](FakeRoles& f) {
       silent(f);
       f.installer.results = {3010};
       f.settings().oemUpdate = true;
     },
     3010,
     false,
     {"exec", "ping:3010", "removeCounters"},
     {},
     {"Wrapper exit code: 3010"},
     true},
    {"64-bit process forces the verify page off",
     [](FakeRoles& f) { f.facts.runningAs64Bit = true; },
     0,
     false,
     {"preparePath:64", "finish::noverify:-:qoff"},
     {},
     {"The installer is 64 bit, set bShowVerifyPage = FALSE"},
     true},
    {"no verify page and a family upgrade",
     [](FakeRoles& f) {
       // One flag per source: the verify page comes from the settings, the upgrade from the
       // installation state, and both must arrive at the completion page.
       f.settings().showVerifyPage = false;
       f.installState.familyUpgrade = true;
     },
     0,
     false,
     {"finish::noverify:medToHigh:qoff"},
     {},
     {"Upgrade install and Security level >2, show the Med->High Security text"},
     true},
    {"security level 2 keeps the medium text",
     [](FakeRoles& f) {
       // Without this level the family upgrade below would give medToHigh.
       f.settings().securityLevel = 2;
       f.installState.familyUpgrade = true;
     },
     0,
     false,
     {"finish::verify:-:qoff"},
     {},
     {"WEB_QUOR_SECURITY_LEVEL set to MED/2"},
     true},
    {"country override is written to the policy",
     [](FakeRoles& f) {
       silent(f);
       f.settings().countryOverride = std::string("DE");
     },
     0,
     false,
     {"loadConfig", "countryOverride:DE", "exec"},
     {},
     {},
     true},
    {"updater settings reach the updater",
     [](FakeRoles& f) {
       silent(f);
       f.settings().oemUpdate = true;
       f.settings().autoUpdate = false;
     },
     0,
     false,
     {"exec", "updater:oem,noauto"},
     {},
     {},
     true},
    {"no updater version installed",
     [](FakeRoles& f) {
       silent(f);
       f.installState.auVersion.reset();
     },
     0,
     false,
     {"exec"},
     {},
     {"No Old AU Version found\r\n"},  // the text's own line break, as written
     true},
    {"common controls failure shows its box before the configuration",
     [](FakeRoles& f) {
       silent(f);
       // The box comes before the load, although the settings ask for a silent run, since the run
       // does not know them yet.
       f.ui.controlsOk = false;
     },
     0,
     false,
     {kControlsBox, "loadConfig", "silent", "exec"},
     {},
     {},
     true},
};

// GoogleTest finds this by argument-dependent lookup and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class DriverRunTest : public testing::TestWithParam<Case> {};

TEST_P(DriverRunTest, Run) {
  const Case& c = GetParam();
  test_support::ScopedLogCapture log;
  FakeRoles roles;
  c.setup(roles);
  const RunOutcome outcome = roles.run();
  EXPECT_EQ(c.exitCode, outcome.exitCode);
  EXPECT_EQ(c.endNow, outcome.endProcessNow);
  EXPECT_TRUE(roles.log.calledInOrder(c.inOrder)) << "calls: " << roles.log.text();
  for (const auto& a : c.absent) {
    EXPECT_FALSE(roles.log.called(a)) << a << " in calls: " << roles.log.text();
  }
  auto messages = log.messages();
  for (const auto& m : c.logged) {
    EXPECT_NE(messages.end(), std::find(messages.begin(), messages.end(), m)) << m;
  }
  // front() and back() need at least one message, so the test stops here if there is none.
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ("Wrapper begin...", messages.front());
  // rfind with position 0 matches at the start alone, so this tests for the prefix.
  const bool closing = messages.back().rfind("Wrapper exit code: ", 0) == 0;
  EXPECT_EQ(c.closingRecord, closing) << messages.back();
  if (closing) {
    EXPECT_EQ("Wrapper exit code: " + std::to_string(c.exitCode), messages.back());
  }
}

std::string caseName(const testing::TestParamInfo<Case>& info) {
  std::string name;
  for (const char* p = info.param.name; *p; ++p) {
    // GoogleTest allows letters, digits and underscores in these names; the cast is needed because
    // isalnum is undefined for negative char values.
    name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  }
  // The index keeps names apart that become equal after the replacement. The first row gives
  // 0_silent_success_installs__updates__pings_and_cleans_up.
  return std::to_string(info.index) + "_" + name;
}

INSTANTIATE_TEST_SUITE_P(Cases, DriverRunTest, testing::ValuesIn(kCases), caseName);

TEST(DriverTest, InteractivePropertiesAndCommandLine) {
  test_support::ScopedLogCapture log;
  FakeRoles roles;
  roles.ui.language = 1031;
  roles.settings().installDir = std::string("C:\\Program Files\\Quor");
  roles.settings().baseCommandLine = "/qn ADDLOCAL=x AUTO_UPDATE=\"1\"";
  roles.settings().installerLogPath = "C:\\msi.log";
  roles.run();
  ASSERT_EQ(1u, roles.installer.commandLines.size());
  // The configured base comes first, then the properties in alphabetical order; the folder, which
  // contains a blank, is the one in quotes.
  EXPECT_EQ(
      "/qn ADDLOCAL=x AUTO_UPDATE=\"1\" ENDDIALOG=0 INSTALLDIR=\"C:\\Program Files\\Quor\" PROG=0 "
      "SKIPLICENSE=1 TRANSFORMS=:1031",
      roles.installer.commandLines[0]);
  const msi::ActionData& action = roles.installer.lastAction;
  EXPECT_EQ("C:\\u\\qpk.msi", action.packagePath);
  EXPECT_EQ(&roles.installer.handler, action.callback);
  EXPECT_EQ(msi::kUiLevelNone, action.uiLevel);
  EXPECT_EQ("C:\\msi.log", action.logFilePath);
  EXPECT_TRUE(log.contains("MSI command line: " + roles.installer.commandLines[0]));
}

TEST(DriverTest, SilentRunSetsNoWizardProperties) {
  test_support::ScopedLogCapture log;
  FakeRoles roles;
  silent(roles);
  // The leading blank does not appear in the command line below, and no ENDDIALOG, PROG or
  // SKIPLICENSE follows.
  roles.settings().baseCommandLine = " STATIC=\"1\"";
  roles.run();
  ASSERT_EQ(1u, roles.installer.commandLines.size());
  EXPECT_EQ("STATIC=\"1\"", roles.installer.commandLines[0]);
}

TEST(DriverTest, LanguageSelectsTheTransform) {
  // The configured language wins over the preferred one. 1033 is 0x409 in decimal, so it needs no
  // transform; 2057 ends up without one too, and 7 is not accepted, which leaves the preferred
  // 1031.
  const struct {
    uint16_t preferred;
    std::optional<int> lang;  // none: no /lang
    const char* transforms;   // nullptr: no property
  } cases[] = {
      {0x409, std::nullopt, nullptr},
      {1031, std::nullopt, ":1031"},
      {0x409, 1041, ":1041"},
      {1031, 1033, nullptr},
      {1031, 7, ":1031"},
      {0x409, 2057, nullptr},
  };
  for (const auto& c : cases) {
    test_support::ScopedLogCapture log;
    FakeRoles roles;
    silent(roles);
    roles.ui.language = c.preferred;
    roles.settings().languageId = c.lang;
    roles.run();
    auto& props = roles.installer.lastAction.properties;
    const std::string label =
        std::to_string(c.preferred) + " " + std::to_string(c.lang.value_or(0));
    if (c.transforms) {
      EXPECT_EQ(c.transforms, props["TRANSFORMS"]) << label;
    } else {
      // count() tells an absent property from an empty one, and does not create it as operator[]
      // would.
      EXPECT_EQ(0u, props.count("TRANSFORMS")) << label;
    }
    // Without a value the comparison is false, so rows without a language skip this.
    if (c.lang == 7) {
      // An unsupported language is logged and the user interface's stays.
      EXPECT_TRUE(log.text().find("Exception with message '") != std::string::npos) << label;
    }
  }
}

TEST(DriverTest, ChangeFolderCancelPingHasNoReportOrSecondVersion) {
  test_support::ScopedLogCapture log;
  FakeRoles roles;
  roles.ui.welcomeSetsChangeFolder = true;
  roles.ui.changeResults = {ui::kDialogCancel};
  roles.run();
  ASSERT_EQ(1u, roles.reporting.pings.size());
  const PingArguments& p = roles.reporting.pings[0];
  EXPECT_EQ(exit_code::kChangeFolderCancelled, p.result);
  EXPECT_EQ(exit_code::kUpdaterNotAttempted, p.updaterResult);
  EXPECT_EQ("2.8.90.1", p.updaterVersion);
  // This ping fills version A and leaves B out; the ping after an installer run fills both.
  EXPECT_TRUE(p.hasPreviousVersionA);
  EXPECT_EQ("9.2.0_5", p.previousVersionA);
  EXPECT_FALSE(p.hasPreviousVersionB);
  EXPECT_FALSE(p.hasDeployStatus);
  EXPECT_EQ(nullptr, p.removalReport);
}

TEST(DriverTest, FailedRunPingCarriesStatusValues) {
  test_support::ScopedLogCapture log;
  FakeRoles roles;
  silent(roles);
  // Without an installed updater the version is sent as XX; without another version both flags
  // stay false.
  roles.installState.auVersion.reset();
  roles.installState.latestOther.reset();
  roles.installer.results = {1603};
  roles.run();
  ASSERT_EQ(1u, roles.reporting.pings.size());
  const PingArguments& p = roles.reporting.pings[0];
  EXPECT_EQ(1603, p.result);
  EXPECT_EQ(exit_code::kUpdaterNotAttempted, p.updaterResult);
  EXPECT_EQ("XX", p.updaterVersion);
  EXPECT_FALSE(p.hasPreviousVersionA);
  EXPECT_FALSE(p.hasPreviousVersionB);
  // The values the fake's readMsiStatus() gave, so the status was read before the ping was built.
  EXPECT_EQ(1603u, p.msiStatusError);
  EXPECT_EQ(77u, p.msiStatusExtendedError);
  // A silent run never lets a system dialog show.
  EXPECT_FALSE(p.interactive);
  EXPECT_EQ(std::optional<bool>(true), roles.reporting.optionsSilent);
  EXPECT_TRUE(p.pingsEnabled);
  EXPECT_TRUE(p.hasDeployStatus);
  EXPECT_EQ("DS", p.deployStatus);
  ASSERT_NE(nullptr, p.removalReport);
  // The report is sent even though no removal ran; present is what tells the two apart.
  EXPECT_FALSE(p.removalReport->present);
}

TEST(DriverTest, SuccessfulInteractivePingCarriesTheRemovalReport) {
  test_support::ScopedLogCapture log;
  FakeRoles roles;
  roles.run();
  ASSERT_EQ(1u, roles.reporting.pings.size());
  const PingArguments& p = roles.reporting.pings[0];
  // Shows that the updater ran before the ping.
  EXPECT_EQ(exit_code::kUpdaterInstalled, p.updaterResult);
  ASSERT_NE(nullptr, p.removalReport);
  // The removal writes this text during the run, so it has to happen before the ping.
  EXPECT_EQ("report", p.removalReport->text);
  EXPECT_TRUE(p.hasPreviousVersionB);
  EXPECT_EQ("9.2.0_5", p.previousVersionB);
  EXPECT_TRUE(p.interactive);
  EXPECT_EQ(std::optional<bool>(false), roles.reporting.optionsSilent);
}

TEST(DriverTest, PingsFollowWebAnalytics) {
  test_support::ScopedLogCapture log;
  FakeRoles roles;
  silent(roles);
  // The ping is still handed to the reporting role; the flag in it tells that role that pings are
  // off.
  roles.settings().webAnalytics = false;
  roles.run();
  ASSERT_EQ(1u, roles.reporting.pings.size());
  EXPECT_FALSE(roles.reporting.pings[0].pingsEnabled);
}

}  // namespace
}  // namespace driver
