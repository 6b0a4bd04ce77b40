/*
 * Drives the whole installation run over scripted fakes and checks what it did: the order of its
 * calls, its exit code, its log records and the data it handed on. Each fake writes its calls as
 * text into one shared log and answers from public fields that a test sets before the run. The
 * fakes for the installer and the user interface also move a common clock, so deadlines come out
 * as exact numbers. Most decisions of the run are covered by a table of cases that one
 * parameterised test goes through. The separate tests after it look at values the call texts do
 * not show, such as installer properties, ping fields and deadlines.
 */
#include "driver/driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <deque>
#include <functional>
#include <optional>
#include <stdexcept>

#include "core/base/build_constants.h"
#include "core/base/exit_codes.h"
#include "support/log_capture.h"

namespace driver {
namespace {

using install_config::ExportOutcome;
using install_config::RunSettings;
using roles::Completion;
using roles::Extraction;
using roles::Message;
using roles::MessageId;
using roles::MsiStatus;
using roles::RegistryResult;
using roles::ReinstallCheck;
using roles::RestartRequests;

// The calls of every role, in the order the run made them.
struct CallLog {
  // An entry is a call's name, often with its arguments after colons or commas. This text is the
  // contract between the fakes and the expectations below: changing an entry in a fake means
  // changing each case that names it.
  std::vector<std::string> calls;

  void add(const std::string& call) { calls.push_back(call); }
  // Compares whole entries, so "progress:end" does not match "progress:end:full". A name that no
  // fake writes is therefore never found, and listing it as forbidden would check nothing.
  bool called(const std::string& call) const {
    return std::find(calls.begin(), calls.end(), call) != calls.end();
  }
  // True when `sequence` occurs in the calls in this order (not necessarily adjacent).
  bool calledInOrder(const std::vector<std::string>& sequence) const {
    // The search position only moves forward, which is what makes this a check of order and not
    // just of presence.
    auto it = calls.begin();
    for (const auto& s : sequence) {
      // Taking the earliest match is enough: it leaves the longest possible rest for the names
      // that follow.
      it = std::find(it, calls.end(), s);
      if (it == calls.end()) return false;
      // Steps past the match so that one call cannot serve two expectations. The sequence
      // "flagInUse?", "flagInUse?" needs two such calls.
      ++it;
    }
    return true;
  }
  // Joins all calls into one line for the failure messages of the tests.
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
  // Held by reference, so the log must outlive each fake that writes to it.
  CallLog& log_;
};

// The run's clock, moved by the fakes as the work they stand for would take
// time; moments are read as milliseconds since the run began.
class FakeClock : public roles::Clock {
 public:
  // Time stands still between calls to advance, so the run sees no time pass except what the fakes
  // add.
  time_point now() override { return now_; }
  void advance(std::chrono::milliseconds by) { now_ += by; }
  // The count is in the clock's own unit. Reading it as milliseconds holds only while that unit is
  // the millisecond, and expected values such as 700 + 30000 rest on this.
  static long long msOf(time_point moment) { return moment.time_since_epoch().count(); }

 private:
  // Starts at the epoch, so a moment's count is also the time since the run began, unless a test
  // advances the clock beforehand.
  time_point now_{};
};

// The next of a list of scripted answers; the last one repeats.
template <class T>
T next(std::vector<T>& answers) {
  // The list must not be empty, as front() would then be undefined. The copy is typed T and not
  // auto because front() of a vector<bool> gives a proxy into the list, which the erase below
  // would change.
  T value = answers.front();
  // Uses up an answer only while another one follows. The list {1603, 0} yields 1603, then 0, then
  // 0 again for as long as it is asked.
  if (answers.size() > 1) answers.erase(answers.begin());
  return value;
}

// Logged is a private base here and in the fakes below: the log is for the fake's own use and is
// not part of the role that the run sees.
class FakeConfiguration : public roles::RunConfiguration, Logged {
 public:
  using Logged::Logged;
  int load(RunSettings& s) override {
    log_.add("loadConfig");
    // The prepared settings are handed over only on success. After a failed load the run is left
    // with what it passed in, as a case with a load error expects it to stop before using any
    // settings.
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

  // What the run will receive from load. Setup steps change it before the run starts; the run
  // works on a copy.
  RunSettings settings;
  // 0 means loaded. Another value is an error code: with 313 the run is expected to end with -80,
  // not with the code itself.
  int loadResult = 0;
  ExportOutcome exportResult = ExportOutcome::NothingNew;
};

class FakeInstallState : public roles::InstallState, Logged {
 public:
  using Logged::Logged;
  // This query and the two below it answer without writing to the log, so no case can expect or
  // forbid them. Their effect is seen in ping fields, log records and the completion page.
  bool isThisAFamilyUpgrade() override { return familyUpgrade; }
  std::optional<std::string> getLatestQpkKey() override { return latestOther; }
  std::optional<std::string> installedUpdaterVersion() override { return auVersion; }
  bool isInstallFlagInUse() override {
    log_.add("flagInUse?");
    // Taken from a list because the run may look twice: with {true, false} the flag is in use at
    // first and free at the second look.
    return next(flagInUse);
  }
  bool createInstallFlag() override {
    log_.add("createFlag");
    return createFlagOk;
  }
  void releaseInstallFlag() override { log_.add("releaseFlag"); }
  ReinstallCheck checkReinstallCase(bool staticInstall, bool silent, bool uninstall) override {
    // Puts the three arguments into one entry. A static, interactive check made before the user
    // agreed reads "reinstallCase:static,-,asking"; the same check with the uninstall allowed
    // reads "reinstallCase:static,-".
    log_.add(std::string("reinstallCase:") + (staticInstall ? "static" : "-") + "," +
             (silent ? "silent" : "-") + (uninstall ? "" : ",asking"));
    // Asked before the user agreed: what the uninstall would do.
    if (!uninstall && pendingAnswer) return *pendingAnswer;
    // Reached by asking checks too when no pending answer is set, so both kinds of check then use
    // up the same list in turn.
    return next(reinstallAnswers);
  }
  void clearInstallStatus() override { log_.add("clearInstallStatus"); }
  std::optional<std::string> readInstallStatus() override {
    log_.add("installStatus?");
    return next(installStatusAnswers);
  }
  RegistryResult clearMsiStatus() override {
    log_.add("clearMsiStatus");
    // The second number is the error code and stays 5 whatever the result is. A scripted result of
    // 2 therefore logs "Return Code: 2, ErrorCode: 5", which shows that the two are not mixed up.
    return {next(clearMsiStatusResults), 5};
  }
  RegistryResult getMsiStatus(MsiStatus& status) override {
    log_.add("readMsiStatus");
    // Two different numbers, so a test of the ping would notice if error and extended error
    // changed places.
    status = {1603, 77};
    return {};
  }
  void recordDecline() override { log_.add("recordDecline"); }
  RestartRequests readRestartRequests() override {
    log_.add("readRestartRequests");
    return restartRequests;
  }
  void deleteRestartRequests(const RestartRequests& requests) override {
    // Records only which browsers were asked for, as in "deleteRestartRequests:ie,-". The views
    // are left out of the text and are checked on the completion's copy of the requests.
    log_.add(std::string("deleteRestartRequests:") + (requests.internetExplorer ? "ie" : "-") +
             "," + (requests.firefox ? "firefox" : "-"));
  }
  void setSilentInstallMarker() override { log_.add("setSilentMarker"); }
  void removeSilentInstallMarker() override { log_.add("removeSilentMarker"); }

  bool familyUpgrade = false;
  // The same value answers each call, so it turns up both as the version before the run and as the
  // one looked up after a finished run. An empty optional means that no other version exists.
  std::optional<std::string> latestOther = std::string("9.2.0_5");
  // When reset, the run is expected to log that no old version was found and to send "XX" as the
  // updater version.
  std::optional<std::string> auVersion = std::string("2.8.90.1");
  std::vector<bool> flagInUse{false};
  bool createFlagOk = true;
  // Used in order by successive checks. {Proceed, Refused} lets the first check pass and refuses
  // at the second.
  std::vector<ReinstallCheck> reinstallAnswers{ReinstallCheck::Proceed};
  // The answer before the user agreed, when not the next of `reinstallAnswers`.
  std::optional<ReinstallCheck> pendingAnswer;
  // An empty optional stands for no status written. The text "reinstall", in exactly this
  // spelling, makes an interactive run repeat a failed package.
  std::vector<std::optional<std::string>> installStatusAnswers{std::nullopt};
  // 0 is success and another value is a registry error that becomes the exit code. {0, 2} passes
  // the clearing at the start and fails the one before a repeat.
  std::vector<int> clearMsiStatusResults{0};
  RestartRequests restartRequests;
};

class FakePackages : public roles::PackageStore, Logged {
 public:
  using Logged::Logged;
  void removeBaseImageCache() override {
    log_.add("baseimage");
    // An empty function counts as false, so the default does nothing. Calling it unset would throw
    // bad_function_call and end the run for the wrong reason.
    if (throwInBaseImages) throwInBaseImages();
  }
  std::string prepareMsiPath(bool runningAs64Bit) override {
    log_.add(std::string("preparePath:") + (runningAs64Bit ? "64" : "32"));
    // A fixed path that a later test expects to find again in the package path of the installer's
    // action.
    return "C:\\u\\qpk.msi";
  }
  Extraction extractResourceToFile(const std::string&) override {
    log_.add("extract");
    return extraction;
  }
  void removeLegacySystemLaunchers() override { log_.add("legacyLaunchers"); }
  void discardPackage() override { log_.add("discardPackage"); }
  void releasePackage() override { log_.add("releasePackage"); }
  std::vector<char> readBanner() override {
    log_.add("readBanner");
    return keptBanner;
  }
  void keepBanner(const std::vector<char>& picture) override {
    // The picture's bytes are written as text after the colon. An empty picture gives exactly
    // "keepBanner:", which is how a case sees that the run had no new banner to keep.
    log_.add("keepBanner:" + std::string(picture.begin(), picture.end()));
  }

  // Set by a case that wants an exception to leave the first step of the run.
  std::function<void()> throwInBaseImages;
  std::vector<char> keptBanner;
  // Result, name of the failing step and its error code. The last two matter for Failed, where the
  // run is expected to show both and to exit with the code.
  Extraction extraction{Extraction::Written, "", 0};
};

class FakeInstaller : public roles::InstallerRunner, Logged {
 public:
  // Written out where other fakes inherit the constructor, because this one also needs the clock.
  FakeInstaller(CallLog& log, FakeClock& clock) : Logged(log), clock_(clock) {}
  msi::Callback* messageHandler() override { return &handler; }
  int execCommand(msi::ActionData& action) override {
    log_.add("exec");
    // Time passes before the result is known, so a failing package takes as long as a successful
    // one, and a repeated package takes its time twice.
    clock_.advance(kPackageTakes);
    // One line is kept for each run of the package, while the action below holds only the latest.
    // Tests that read the line first make sure there was exactly one.
    commandLines.push_back(action.commandLine());
    lastAction = action;
    return next(results);
  }
  int extractAndInstallUpdater(bool oem, bool autoUpdate) override {
    log_.add(std::string("updater:") + (oem ? "oem" : "-") + "," +
             (autoUpdate ? "auto" : "noauto"));
    clock_.advance(kUpdaterTakes);
    // The updater always reports success here, so kUpdaterNotAttempted in a ping can only mean
    // that the run did not call it.
    return exit_code::kUpdaterInstalled;
  }

  // The package, the updater and the completion pages take clearly different times, so a wrong sum
  // in a deadline shows which part was left out or counted twice.
  static constexpr std::chrono::milliseconds kPackageTakes{1000};
  static constexpr std::chrono::milliseconds kUpdaterTakes{2000};

  // Does nothing with messages. Only its address matters: a test checks that the action carries
  // this very handler.
  struct NullCallback : msi::Callback {
    void onMessage(unsigned, unsigned, const std::string&) override {}
  } handler;
  // Exit codes of successive package runs. {1603, 0} fails first and succeeds on a repeat.
  std::vector<int> results{0};
  std::vector<std::string> commandLines;
  msi::ActionData lastAction;

 private:
  FakeClock& clock_;
};

// "box:<name>" and the box's arguments after colons.
std::string box(MessageId id, const std::vector<std::string>& arguments = {}) {
  // Indexed by the numeric value of MessageId, so the names must stand in the order of that
  // enumeration, and an id without a name here would read past the end.
  static const char* const kNames[] = {"CommonControlsFailed", "InstallationInProgress",
                                       "UnsupportedSystem",    "NewerBuildInstalled",
                                       "ReinstallRefused",     "Usage"};
  std::string text = std::string("box:") + kNames[static_cast<int>(id)];
  // Arguments follow the name one by one. The box for an unsupported system thus reads
  // "box:UnsupportedSystem:" and then the family number.
  for (const auto& argument : arguments) text += ":" + argument;
  return text;
}

class FakeUi : public roles::UserInterface, Logged {
 public:
  FakeUi(CallLog& log, FakeClock& clock) : Logged(log), clock_(clock) {}
  // Gives back the number itself as text, so no string resources are needed.
  std::string loadString(unsigned id) override { return std::to_string(id); }
  void showErrorBox(const std::string&, const std::string&) override { log_.add("errorBox"); }
  void setSilent(bool silent) override { log_.add(silent ? "silent" : "interactive"); }
  uint16_t languageId() override { return language; }
  bool initializeControls() override { return controlsOk; }
  // All boxes of a run get the same answer. With the default 0 a refused reinstall goes on to its
  // next step; with kButtonOk it ends the process.
  int showMessage(const Message& message) override {
    log_.add(box(message.id, message.arguments));
    return boxAnswer;
  }
  void showStepFailure(const std::string& step, unsigned code) override {
    log_.add("stepFailure:" + step + ":" + std::to_string(code));
  }
  int showWelcomeDialog(bool& changeFolder) override {
    log_.add("welcome");
    // Overwrites the check box's state whatever came in, also when the dialog is then cancelled.
    // Without this flag the folder page is not reached from the welcome page.
    changeFolder = welcomeSetsChangeFolder;
    return next(welcomeResults);
  }
  int showChangeFolderDialog(bool hideBack, std::string& folder) override {
    log_.add(std::string("change:") + (hideBack ? "noback" : "back"));
    // Logged before the folder is changed below, so the entry holds what the page showed on
    // opening: empty the first time, and "D:\Chosen" after Back.
    log_.add("folderShown:" + folder);
    const int result = next(changeResults);
    // The page gives back the folder it shows, also for Back.
    if (result == roles::kDialogOk || result == roles::kDialogBack) folder = chosenFolder;
    return result;
  }
  void openProgressDialog(const std::vector<char>& banner) override {
    // An empty banner adds nothing, giving "progress:open", and the picture B gives
    // "progress:open:B". Cases that expect the plain entry rely on there being no banner.
    log_.add("progress:open" +
             (banner.empty() ? "" : ":" + std::string(banner.begin(), banner.end())));
  }
  void showInstallationEnd(bool installed) override {
    // The two endings are separate entries, so expecting one never accepts the other.
    log_.add(installed ? "progress:end:full" : "progress:end");
  }
  void hideProgressDialog() override { log_.add("progress:hide"); }
  void closeProgressDialog() override { log_.add("progress:close"); }
  void showIncompleteDialog(int code) override { log_.add("incomplete:" + std::to_string(code)); }
  void finishUIInstallationWithSecurityPrompts(const Completion& c) override {
    // Puts the fields in fixed order, for example "finish:D:\Chosen:verify:-:qoff". The restart
    // part is appended only when Windows must restart, so the plain entry also proves that no
    // restart was announced.
    log_.add("finish:" + c.installDir + ":" + (c.showVerifyPage ? "verify" : "noverify") + ":" +
             (c.medToHigh ? "medToHigh" : "-") + ":" + c.method +
             (c.windowsRestartRequired ? ":restartWindows" : ""));
    completions.push_back(c);
    // Lets the reading time pass on the run's clock. A deadline fixed before the pages would come
    // out 30000 ms too early, which the test of the services' grace would notice.
    clock_.advance(kPagesTake);
  }
  void showCompletionDialogAlone(bool verify, const RestartRequests& requests) override {
    log_.add(std::string("testFinal:") + (verify ? "verify" : "noverify"));
    aloneRequests.push_back(requests);
  }
  void showProgressDialogForTest() override { log_.add("testProgress"); }

  // 0x409 is 1033, US English. The package needs no transform for it, so cases that leave it alone
  // get no TRANSFORMS property.
  uint16_t language = 0x409;
  bool controlsOk = true;
  int boxAnswer = 0;
  // One answer for each time the page is shown. A page that cannot be made is scripted as -1,
  // which the run treats as a cancel but does not record as a decline.
  std::vector<int> welcomeResults{roles::kDialogOk};
  bool welcomeSetsChangeFolder = false;
  // The folder page's answers. {kDialogBack, kDialogOk} goes back to the welcome page once and
  // accepts on the second visit.
  std::vector<int> changeResults{roles::kDialogOk};
  std::string chosenFolder = "D:\\Chosen";
  std::vector<Completion> completions;
  std::vector<RestartRequests> aloneRequests;
  // The user reads the completion pages this long.
  static constexpr std::chrono::milliseconds kPagesTake{30000};

 private:
  FakeClock& clock_;
};

class FakeReporting : public roles::Reporting, Logged {
 public:
  using Logged::Logged;
  void setCountry(const std::string& c) override { log_.add("country:" + c); }
  void setMethod(const std::string& m) override { log_.add("method:" + m); }
  void overrideCountry(const std::string& c) override { log_.add("countryOverride:" + c); }
  void beginOnlineOptions() override { log_.add("onlineOptions"); }
  void refreshOnlineStatusValues() override { log_.add("refreshStatusValues"); }
  std::string readDeployStatus() override { return "DS"; }
  void awaitPingTexts(roles::Deadline deadline) override {
    log_.add("awaitPingTexts");
    // Keeps the deadline as a number. Nothing waits here, and the clock does not move.
    textsDeadlines.push_back(FakeClock::msOf(deadline));
  }
  void keepLookedUpCountry() override { log_.add("keepCountry"); }
  std::vector<char> arrivedBanner() override { return banner; }
  void preparePing(const PingArguments& a) override {
    // Only the result goes into the log text. The other fields are read from the stored arguments.
    log_.add("preparePing:" + std::to_string(a.result));
    pings.push_back(a);
    // The report belongs to the run: keep a copy that outlives it.
    reports.push_back(a.removalReport ? *a.removalReport : RemovalReport());
    // Points the stored ping at the copy, as the run's own report is gone when the test reads it.
    // A null pointer stays null, so a ping without a report can still be told from one whose
    // report is empty.
    pings.back().removalReport = a.removalReport ? &reports.back() : nullptr;
  }
  void sendStatusPing(roles::Deadline deadline) override {
    log_.add("sendStatusPing");
    pingDeadlines.push_back(FakeClock::msOf(deadline));
  }
  void endOnlineServices() override { log_.add("endOnlineServices"); }
  void removeQpkMetrics() override { log_.add("removeCounters"); }
  void removeRunPolicyValues() override { log_.add("removeRunPolicyValues"); }

  // The banner that arrived during this run. Empty means none did, and the run is then expected to
  // fall back on the one kept earlier.
  std::vector<char> banner;
  std::vector<PingArguments> pings;
  // A deque because stored pings point into it: adding at its end leaves earlier elements where
  // they are, while a vector could move them and leave the pointers dangling.
  std::deque<RemovalReport> reports;
  // Each deadline in ms on the run's clock.
  std::vector<long long> textsDeadlines;
  // One entry for each ping sent. Comparing the whole list with one expected value also proves
  // that it was sent once.
  std::vector<long long> pingDeadlines;
};

class FakeRemoval : public roles::OutOfDateRemoval, Logged {
 public:
  using Logged::Logged;
  void beginLatestVersionDocument() override { log_.add("beginLatestVersions"); }
  void awaitLatestVersionDocument(roles::Deadline deadline) override {
    log_.add("awaitLatestVersions");
    // The deadline that the run worked out from the moment of its request, recorded when it comes
    // to wait.
    documentDeadlines.push_back(FakeClock::msOf(deadline));
  }
  void endLatestVersionDocument() override { log_.add("endLatestVersions"); }
  void runSequence(RemovalReport& report) override {
    log_.add("removal");
    // Fills in the report that the run passed by reference. Tests look for this mark and text in
    // the ping to see that the report travelled from the removal to the end of the run.
    report.present = true;
    report.text = "report";
  }

  std::vector<long long> documentDeadlines;
};

// One fake per role, all writing to one call log.
struct FakeRoles {
  // The log and the clock come before the fakes because members are made in the order of their
  // declaration and the fakes keep references to both. For the same reason an object of this type
  // must not be copied: the copy's fakes would still write to the first one's log.
  CallLog log;
  FakeClock clock;
  // A 32-bit process on the newest level, with 5 seconds of grace for the services and 30 seconds
  // for the latest-version document. The deadline tests repeat these as 5000 and 30000 and must
  // change with them.
  SystemFacts facts{"/s INSTALLDIR=x", false, 6, std::chrono::seconds(5), std::chrono::seconds(30)};
  FakeConfiguration configuration{log};
  FakeInstallState installState{log};
  FakePackages packages{log};
  FakeInstaller installer{log, clock};
  FakeUi ui{log, clock};
  FakeReporting reporting{log};
  FakeRemoval removal{log};

  // Shortcut for setup steps. It gives the settings by reference, so changes made through it
  // before the run take effect.
  RunSettings& settings() { return configuration.settings; }

  RunOutcome run() {
    // Only references are gathered here, in the order in which Roles declares them. The fakes stay
    // in this object and can be examined after the run.
    const Roles roles{clock, configuration, installState, packages, installer,
                      ui,    reporting,     removal};
    return runInstallation(facts, roles);
  }
};

// This and the next four expected entries are built at start-up by the same function that the fake
// uses. They must stand above the table, since objects of one source file are initialised in order
// and the table copies them.
const std::string kInProgressBox = box(MessageId::InstallationInProgress);
// Takes the family number from the build constants, so the expectation follows when the number
// changes.
const std::string kUnsupportedBox =
    box(MessageId::UnsupportedSystem, {std::to_string(build_constants::kFamilyNumber)});
const std::string kNewerBuildBox = box(MessageId::NewerBuildInstalled);
const std::string kReinstallBox = box(MessageId::ReinstallRefused);
const std::string kControlsBox = box(MessageId::CommonControlsFailed);

// One run of the driver over the fakes and what it must show, built with
// named steps: Case("name").given(setup).exits(code).calls({...}) ...
struct Case {
  // Deliberately needs only a name. The defaults describe a run that ends with 0 and writes its
  // closing record, and each step then states a difference.
  explicit Case(const char* caseName) : name(caseName) {}

  // A second call replaces the first setup instead of adding to it. A case that needs a silent run
  // and more calls silent inside its own setup.
  Case given(std::function<void(FakeRoles&)> f) const {
    return with([&](Case& c) { c.setup = f; });
  }
  Case exits(int code) const {
    return with([&](Case& c) { c.exitCode = code; });
  }
  // Calls expected in this order (not necessarily adjacent).
  Case calls(std::vector<std::string> v) const {
    return with([&](Case& c) { c.inOrder = v; });
  }
  // Calls that must not happen.
  Case never(std::vector<std::string> v) const {
    return with([&](Case& c) { c.absent = v; });
  }
  // A call made exactly `times` times.
  Case counts(const std::string& call, int times) const {
    // Adds to the list where the other steps replace theirs, so several counts can be chained in
    // one case.
    return with([&](Case& c) { c.counted.emplace_back(call, times); });
  }
  // Log messages expected.
  Case logs(std::vector<std::string> v) const {
    // Each message must appear in full somewhere in the log. The order is not checked.
    return with([&](Case& c) { c.logged = v; });
  }
  // For ends that stop early: their last record must not be the one that states the exit code.
  Case withoutClosingRecord() const {
    return with([](Case& c) { c.closingRecord = false; });
  }

  // Kept as a bare pointer, so it must be a literal or something else that lives as long as the
  // table.
  const char* name;
  // Does nothing by default, so the test can call it without asking whether a setup was given.
  std::function<void(FakeRoles&)> setup = [](FakeRoles&) {};
  int exitCode = 0;
  std::vector<std::string> inOrder;
  std::vector<std::string> absent;
  std::vector<std::pair<std::string, int>> counted;
  std::vector<std::string> logged;
  bool closingRecord = true;

 private:
  template <class F>
  Case with(F change) const {
    // Changes a copy and returns it, so each step can be chained onto a temporary and the case it
    // started from stays as it was.
    Case copy = *this;
    change(copy);
    return copy;
  }
};

// Serves both as a complete setup and as the first line of longer ones. A silent run shows no
// wizard, progress or completion page.
void silent(FakeRoles& f) { f.settings().silent = true; }

// Each entry is one complete run from defaults. Expected calls may have others between them, so a
// case names just those its point depends on, and a forbidden call shows where the run must stop
// or which path it must not take. New cases for a decision usually come in pairs, one on each side
// of it.
const std::vector<Case> kCases = {
    Case("silent success installs, updates, pings and cleans up")
        .given(silent)
        .exits(0)
        .calls({"baseimage",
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
                "awaitPingTexts",
                "keepCountry",
                "keepBanner:",
                "installStatus?",
                "preparePing:0",
                "removeSilentMarker",
                "clearInstallStatus",
                "removeRunPolicyValues",
                "endOnlineServices",
                "endLatestVersions",
                "releasePackage",
                "releaseFlag",
                "sendStatusPing"})
        .never({"welcome", "progress:open", "restore", "readRestartRequests"})
        // The status the ping carries is the only read of it.
        .counts("installStatus?", 1)
        .logs({"Wrapper begin...",
               "Running offline QPK wrapper with command line=</s INSTALLDIR=x>",
               "Wrapper Load ConfigSettings...", "Wrapper, check for reinstall case..",
               "Wrapper: Extract MSI ...", "Wrapper: Execute MSI ...", "Wrapper exit code: 0"}),
    Case("interactive success shows wizard, progress, removal and completion")
        .exits(0)
        // The removal's document is asked for while the package installs and
        // waited for while the progress dialog shows the installation's end;
        // everything is written before the flag goes, the ping is sent after.
        .calls({"interactive",
                "welcome",
                "clearMsiStatus",
                "export",
                "readBanner",
                "progress:open",
                "beginLatestVersions",
                "exec",
                "installStatus?",
                "progress:end:full",
                "awaitLatestVersions",
                "progress:hide",
                "removal",
                "finish::verify:-:qoff",
                "progress:close",
                "legacyLaunchers",
                "updater:-,auto",
                "awaitPingTexts",
                "preparePing:0",
                "clearInstallStatus",
                "releaseFlag",
                "sendStatusPing"})
        .never({"setSilentMarker", "change:back", "incomplete:0", "discardPackage"})
        .logs({"Wrapper exit code: 0"}),
    Case("configuration error ends with -80 and no closing record")
        .given([](FakeRoles& f) { f.configuration.loadResult = 313; })
        .exits(-80)
        .calls({"loadConfig"})
        .never({"silent", "interactive", "flagInUse?", "extract"})
        .logs({"Error occurred while loading configuration settings. Exiting installer."})
        .withoutClosingRecord(),
    Case("usage: the box, then 0 before anything changes")
        .given([](FakeRoles& f) {
          f.settings().showUsage = true;
          // Set together with the usage switch to show which is looked at first: neither the test
          // dialog nor the country override below may take effect.
          f.settings().test.finalDialog = true;
          f.settings().countryOverride = "DE";
        })
        .exits(0)
        .calls({"loadConfig", "interactive", box(MessageId::Usage)})
        .never({"testFinal:verify", "countryOverride:DE", "flagInUse?", "createFlag", "extract",
                "onlineOptions", "exec", "preparePing:0"})
        .logs({"Usage requested: nothing is installed."})
        .withoutClosingRecord(),
    Case("usage in a silent run: the user interface shows nothing")
        .given([](FakeRoles& f) {
          // The run asks for the usage box even when silent, and the fake records that. Keeping it
          // off the screen is left to the user interface.
          silent(f);
          f.settings().showUsage = true;
        })
        .exits(0)
        .calls({"loadConfig", "silent", box(MessageId::Usage)})
        .never({"flagInUse?", "extract", "exec"})
        .withoutClosingRecord(),
    Case("final dialog switch wins over all others")
        .given([](FakeRoles& f) {
          auto& t = f.settings().test;
          // All test switches are on at once, so the forbidden calls prove the order of precedence
          // and not merely that the others are off.
          t.finalDialog = t.progressDialog = t.welcomeDialog = t.changeDialog = true;
          t.configFileError = 313;
        })
        .exits(0)
        .calls({"testFinal:verify"})
        .never({"testProgress", "welcome", "testConfigError:313", "extract", "flagInUse?"})
        .withoutClosingRecord(),
    Case("progress switch before welcome")
        .given([](FakeRoles& f) {
          f.settings().test.progressDialog = f.settings().test.welcomeDialog = true;
        })
        .exits(0)
        .calls({"testProgress"})
        .never({"welcome"})
        .withoutClosingRecord(),
    Case("welcome and change switches: only welcome, nothing extracted")
        .given([](FakeRoles& f) {
          f.settings().test.welcomeDialog = f.settings().test.changeDialog = true;
        })
        .exits(0)
        .calls({"welcome"})
        .never({"change:back", "change:noback", "extract", "createFlag"})
        .withoutClosingRecord(),
    Case("change switch alone")
        .given([](FakeRoles& f) { f.settings().test.changeDialog = true; })
        .exits(0)
        .calls({"change:back"})
        .never({"welcome", "extract"})
        .withoutClosingRecord(),
    Case("config error test switch")
        .given([](FakeRoles& f) { f.settings().test.configFileError = 313; })
        .exits(0)
        .calls({"testConfigError:313"})
        .never({"extract"})
        .logs({"TEST_CONFIG_FILE_ERRORS enabled.", "Show error 313"})
        .withoutClosingRecord(),
    Case("installation in progress: box and refusal")
        .given([](FakeRoles& f) {
          // Both looks find the flag in use, so the run must refuse. A flag released between the
          // looks is the next case.
          f.installState.flagInUse = {true, true};
        })
        .exits(-1)
        .calls({"flagInUse?", "flagInUse?", kInProgressBox})
        .never({"createFlag", "extract"})
        .logs(
            {"Another Quor installation is in progress. You must complete that installation before "
             "you can run this installer."})
        .withoutClosingRecord(),
    Case("flag free at the second look goes on")
        .given([](FakeRoles& f) {
          silent(f);
          f.installState.flagInUse = {true, false};
        })
        .exits(0)
        .calls({"flagInUse?", "flagInUse?", "createFlag", "exec"})
        .never({kInProgressBox}),
    Case("launched from the kit ignores the flag and skips welcome")
        .given([](FakeRoles& f) {
          f.settings().launchedFromQbt = true;
          // The flag counts as in use throughout and the run still goes on. It then creates no
          // flag of its own either.
          f.installState.flagInUse = {true};
        })
        .exits(0)
        .calls({"flagInUse?", "change:noback", "exec"})
        .never({"createFlag", "welcome", "beginLatestVersions", "awaitLatestVersions", "removal"}),
    Case("newer build installed: box, then 0")
        .given([](FakeRoles& f) {
          f.installState.reinstallAnswers = {ReinstallCheck::NewerBuildInstalled};
        })
        .exits(0)
        .calls({"reinstallCase:-,-,asking", kNewerBuildBox})
        .never({"createFlag", "extract"})
        .logs({"A newer QPK  build already exists. Exit install"})
        .withoutClosingRecord(),
    Case("second reinstall check refuses")
        .given([](FakeRoles& f) {
          f.settings().staticInstall = true;
          // The first check uses up Proceed and the second gets Refused. The box is answered with
          // 0, so the run ends with -1; an OK would have made it 0.
          f.installState.reinstallAnswers = {ReinstallCheck::Proceed, ReinstallCheck::Refused};
        })
        .exits(-1)
        .calls({"reinstallCase:static,-,asking", "reinstallCase:static,-,asking", kReinstallBox})
        .never({"createFlag"})
        .withoutClosingRecord(),
    Case("first reinstall check refusing is not acted on")
        .given([](FakeRoles& f) {
          // The same two answers the other way round: the first refusal only shows its box, and
          // the second check decides.
          f.installState.reinstallAnswers = {ReinstallCheck::Refused, ReinstallCheck::Proceed};
        })
        .exits(0)
        .calls({"reinstallCase:-,-,asking", kReinstallBox, "reinstallCase:-,-,asking", "createFlag",
                "exec"}),
    Case("OK on the reinstall box ends the process with 0")
        .given([](FakeRoles& f) {
          f.installState.reinstallAnswers = {ReinstallCheck::Refused};
          // With OK the process ends after the first refusal. The exit code is 0 and no flag is
          // created.
          f.ui.boxAnswer = roles::kButtonOk;
        })
        .exits(0)
        .calls({"reinstallCase:-,-,asking", kReinstallBox})
        .never({"createFlag", "extract"})
        .withoutClosingRecord(),
    Case("flag cannot be created")
        .given([](FakeRoles& f) { f.installState.createFlagOk = false; })
        .exits(-1)
        .calls({"createFlag"})
        .never({"extract"})
        .withoutClosingRecord(),
    Case("unsupported system: box, then goes on")
        .given([](FakeRoles& f) { f.facts.osLevel = 1; })
        .exits(0)
        .calls({kUnsupportedBox, "createFlag", "exec"})
        .logs({"This is an unsupported operationg system."}),
    Case("package resource missing: clean-up and exit 1")
        .given([](FakeRoles& f) {
          silent(f);
          // A missing package takes the ordinary clean-up and writes the closing record with exit
          // code 1. A failed extraction, in the next case, does neither.
          f.packages.extraction = {Extraction::Missing, "", 0};
        })
        .exits(1)
        .calls({"extract", "removeSilentMarker", "clearInstallStatus", "removeRunPolicyValues",
                "releaseFlag"})
        .never({"onlineOptions", "exec", "preparePing:1", "legacyLaunchers", "clearMsiStatus"})
        .logs({"Wrapper exit code: 1"}),
    Case("a file error of the extraction ends the process with its code")
        .given([](FakeRoles& f) {
          silent(f);
          // The step's text and the code 32 must both reach the failure display unchanged, and 32
          // is then the exit code.
          f.packages.extraction = {Extraction::Failed, "Installer : Wrapper.CreateFile ", 32};
        })
        .exits(32)
        .calls({"extract", "stepFailure:Installer : Wrapper.CreateFile :32"})
        .never({"onlineOptions", "exec", "removeSilentMarker"})
        .withoutClosingRecord(),
    Case("cancel in welcome ends the process with 0")
        .given([](FakeRoles& f) { f.ui.welcomeResults = {roles::kDialogCancel}; })
        .exits(0)
        .calls({"welcome", "releaseFlag"})
        .never({"clearMsiStatus", "exec", "preparePing:-20"})
        .logs({"The user cancelled from Welcome dialog. Exit code: 0"})
        .withoutClosingRecord(),
    Case("welcome dialog that cannot be made counts as cancel")
        .given([](FakeRoles& f) { f.ui.welcomeResults = {-1}; })
        .exits(0)
        .calls({"welcome", "releaseFlag"})
        .never({"exec"})
        .withoutClosingRecord(),
    Case("cancel in change folder pings -20 and ends with 0")
        .given([](FakeRoles& f) {
          f.ui.welcomeSetsChangeFolder = true;
          // The ping reports -20 while the process ends with 0, so the cancel is visible in the
          // report but not to the caller.
          f.ui.changeResults = {roles::kDialogCancel};
        })
        .exits(0)
        // The ping is made while the flag is held and sent once it is not.
        .calls({"welcome", "change:back", "discardPackage", "awaitPingTexts",
                "keepBanner:", "preparePing:-20", "releaseFlag", "sendStatusPing"})
        .never({"exec", "clearMsiStatus"})
        .logs({"The user cancelled from Change Folder dialog. Exit code: 0"})
        .withoutClosingRecord(),
    Case("back from change folder shows welcome again, then the folder is taken")
        .given([](FakeRoles& f) {
          f.ui.welcomeSetsChangeFolder = true;
          // The welcome page's single OK repeats, so it is accepted again on the second showing
          // without a longer list.
          f.ui.changeResults = {roles::kDialogBack, roles::kDialogOk};
        })
        .exits(0)
        .calls({"welcome", "change:back", "welcome", "change:back", "exec",
                "finish:D:\\Chosen:verify:-:qoff"}),
    Case("the folder chosen before Back is the one shown again")
        .given([](FakeRoles& f) {
          f.ui.welcomeSetsChangeFolder = true;
          f.ui.changeResults = {roles::kDialogBack, roles::kDialogOk};
        })
        .exits(0)
        .calls({"change:back", "folderShown:", "welcome", "change:back", "folderShown:D:\\Chosen"}),
    Case("3010: installed, Windows must restart; the success path, the code kept")
        .given([](FakeRoles& f) { f.installer.results = {exit_code::kSuccessRestartRequired}; })
        .exits(3010)
        .calls({"exec", "progress:end:full", "awaitLatestVersions", "progress:hide", "removal",
                "finish::verify:-:qoff:restartWindows", "updater:-,auto", "preparePing:3010"})
        .never({"incomplete:3010", "restore", "readMsiStatus"})
        .logs({"Wrapper exit code: 3010"}),
    Case("1641 in a silent run installs the updater and keeps the configuration")
        .given([](FakeRoles& f) {
          silent(f);
          // 1641 means that the package succeeded and has started a restart. The run must
          // therefore treat it as success: the updater follows and the configuration is not
          // restored.
          f.installer.results = {exit_code::kSuccessRestartInitiated};
        })
        .exits(1641)
        .calls({"exec", "updater:-,auto", "preparePing:1641"})
        .never({"restore", "readMsiStatus"}),
    Case("same build installed: an interactive run uninstalls it once the user agreed")
        .given([](FakeRoles& f) {
          // Answers only the check made before the user agreed. The checks that may uninstall
          // still take Proceed from the usual list.
          f.installState.pendingAnswer = ReinstallCheck::UninstallPending;
          // Adds the folder page between the welcome page and the uninstall, to show that the
          // uninstall waits for both.
          f.ui.welcomeSetsChangeFolder = true;
        })
        .exits(0)
        .calls({"reinstallCase:-,-,asking", "createFlag", "extract", "welcome", "change:back",
                "reinstallCase:-,-", "reinstallCase:-,-", "clearMsiStatus", "exec"})
        .counts("reinstallCase:-,-,asking", 1)
        .never({"discardPackage"}),
    Case("same build installed: a cancel on the welcome page uninstalls nothing")
        .given([](FakeRoles& f) {
          f.installState.pendingAnswer = ReinstallCheck::UninstallPending;
          // The package has been extracted by now, so the cancel must discard it, and no check
          // that may uninstall is allowed.
          f.ui.welcomeResults = {roles::kDialogCancel};
        })
        .exits(0)
        .calls({"reinstallCase:-,-,asking", "extract", "welcome", "discardPackage", "releaseFlag"})
        .never({"reinstallCase:-,-", "exec"})
        .withoutClosingRecord(),
    Case("a silent run uninstalls the same build before the package is written")
        .given([](FakeRoles& f) {
          silent(f);
          // Would come into play only if a silent run asked first. The forbidden entry proves that
          // it does not.
          f.installState.pendingAnswer = ReinstallCheck::UninstallPending;
        })
        .exits(0)
        .calls(
            {"reinstallCase:-,silent", "reinstallCase:-,silent", "createFlag", "extract", "exec"})
        .never({"reinstallCase:-,silent,asking"}),
    Case("back then cancel in welcome ends with 0")
        .given([](FakeRoles& f) {
          f.ui.welcomeSetsChangeFolder = true;
          f.ui.changeResults = {roles::kDialogBack};
          // The second welcome page is the one cancelled, so the folder page's repeating Back is
          // used only once.
          f.ui.welcomeResults = {roles::kDialogOk, roles::kDialogCancel};
        })
        .exits(0)
        .calls({"welcome", "change:back", "welcome", "discardPackage"})
        .never({"exec"})
        .logs({"The user cancelled from Welcome dialog. Exit code: 0"})
        .withoutClosingRecord(),
    Case("first clearing of the status fails: registry error, not success")
        .given([](FakeRoles& f) { f.installState.clearMsiStatusResults = {5}; })
        .exits(5)
        .calls({"clearMsiStatus", "releaseFlag"})
        .never({"export", "exec"})
        .logs({"initial ClearMSIStatus() failed.  Return Code: 5, ErrorCode: 5"})
        .withoutClosingRecord(),
    Case("export failure is a configuration error")
        .given([](FakeRoles& f) {
          silent(f);
          f.configuration.exportResult = ExportOutcome::Failed;
        })
        .exits(-80)
        .calls({"export"})
        .never({"exec", "setSilentMarker"})
        .logs({"Error occurred while exporting configuration settings. Exiting installer."})
        .withoutClosingRecord(),
    Case("failed run restores config, reads status, pings the failure")
        .given([](FakeRoles& f) {
          silent(f);
          // 1603 is the general failure code of Windows Installer. It must come out unchanged as
          // the exit code and as the ping's result.
          f.installer.results = {1603};
        })
        .exits(1603)
        .calls({"exec", "legacyLaunchers", "restore", "readMsiStatus", "clearMsiStatus",
                "preparePing:1603", "releaseFlag"})
        .never({"updater:-,auto", "incomplete:1603"})
        .logs({"...Restoring config settings", "Wrapper exit code: 1603"}),
    Case("failed interactive run shows the incomplete page, no removal")
        .given([](FakeRoles& f) { f.installer.results = {1603}; })
        .exits(1603)
        .calls({"beginLatestVersions", "exec", "progress:end", "progress:hide", "incomplete:1603",
                "progress:close"})
        .never({"awaitLatestVersions", "removal", "finish::verify:-:qoff"}),
    Case("reinstall request runs the package again")
        .given([](FakeRoles& f) {
          f.installState.installStatusAnswers = {std::string("reinstall")};
          // The first package run fails and the repeat succeeds, so an exit code of 0 proves that
          // the repeat took place and that its result counts.
          f.installer.results = {1603, 0};
        })
        .exits(0)
        .calls({"refreshStatusValues", "exec", "installStatus?", "clearMsiStatus",
                "clearInstallStatus", "refreshStatusValues", "exec", "progress:end:full", "removal",
                "updater:-,auto"})
        .never({"incomplete:0"}),
    Case("reinstall is case-sensitive")
        .given([](FakeRoles& f) {
          // Differs from the accepted text only in the capital letter. The second scripted result
          // is 0, so a repeat would change the expected exit code of 1603.
          f.installState.installStatusAnswers = {std::string("Reinstall")};
          f.installer.results = {1603, 0};
        })
        .exits(1603)
        .calls({"exec", "incomplete:1603"}),
    Case("reinstall with failing status clearing keeps the registry error")
        .given([](FakeRoles& f) {
          f.installState.installStatusAnswers = {std::string("reinstall")};
          // The clearing at the start succeeds and the one before the repeat gives 2. That error
          // replaces the package's 1603 as exit code and is shown on the incomplete page.
          f.installState.clearMsiStatusResults = {0, 2};
        })
        .exits(2)
        .calls({"exec", "clearMsiStatus", "incomplete:2"})
        .never({"updater:-,auto"})
        .logs({"ClearMSIStatus() failed.  Return Code: 2, ErrorCode: 5"}),
    Case("no reinstall repeat in a silent run")
        .given([](FakeRoles& f) {
          silent(f);
          // The same answers that make an interactive run repeat the package. Silent, it must run
          // once and read the status once, for the ping.
          f.installState.installStatusAnswers = {std::string("reinstall")};
          f.installer.results = {1603, 0};
        })
        .exits(1603)
        .calls({"exec"})
        .counts("exec", 1)
        .counts("installStatus?", 1),
    Case("exception skips the final clean-up but keeps the closing record")
        .given([](FakeRoles& f) {
          // Thrown in an early step, before the configuration is loaded. The exception's text must
          // appear in the log, the exit code becomes 1, and the flag is still let go.
          f.packages.throwInBaseImages = [] { throw std::runtime_error("DeleteFile failed"); };
        })
        .exits(1)
        .calls({"baseimage", "releaseFlag"})
        .never({"loadConfig", "removeSilentMarker"})
        .logs({"Exception with message 'DeleteFile failed' caught", "Wrapper exit code: 1"}),
    Case("reboot-required result is the exit code; OEM update removes the counters")
        .given([](FakeRoles& f) {
          silent(f);
          f.installer.results = {3010};
          f.settings().oemUpdate = true;
        })
        .exits(3010)
        .calls({"exec", "preparePing:3010", "removeCounters"})
        .logs({"Wrapper exit code: 3010"}),
    Case("64-bit process forces the verify page off")
        .given([](FakeRoles& f) { f.facts.runningAs64Bit = true; })
        .exits(0)
        .calls({"preparePath:64", "finish::noverify:-:qoff"})
        .logs({"The installer is 64 bit, set bShowVerifyPage = FALSE"}),
    Case("no verify page and a family upgrade")
        .given([](FakeRoles& f) {
          f.settings().showVerifyPage = false;
          // Needed for the medium-to-high text together with a security level above 2. The verify
          // page, switched off above, has no part in that.
          f.installState.familyUpgrade = true;
        })
        .exits(0)
        .calls({"finish::noverify:medToHigh:qoff"})
        .logs({"Upgrade install and Security level >2, show the Med->High Security text"}),
    Case("security level 2 keeps the medium text")
        .given([](FakeRoles& f) {
          f.settings().securityLevel = 2;
          // A family upgrade alone would bring the medium-to-high text. Level 2 prevents it, which
          // the "-" in the completion entry shows.
          f.installState.familyUpgrade = true;
        })
        .exits(0)
        .calls({"finish::verify:-:qoff"})
        .logs({"WEB_QUOR_SECURITY_LEVEL set to MED/2"}),
    Case("country override is written to the policy")
        .given([](FakeRoles& f) {
          silent(f);
          f.settings().countryOverride = std::string("DE");
        })
        .exits(0)
        .calls({"loadConfig", "countryOverride:DE", "exec"}),
    Case("updater settings reach the updater")
        .given([](FakeRoles& f) {
          silent(f);
          f.settings().oemUpdate = true;
          // Both values are the opposite of what the other cases use, giving "oem,noauto". If the
          // run swapped the two arguments the entry would read "-,auto" instead.
          f.settings().autoUpdate = false;
        })
        .exits(0)
        .calls({"exec", "updater:oem,noauto"}),
    Case("no updater version installed")
        .given([](FakeRoles& f) {
          silent(f);
          // Only a log record is expected to change. The installation itself goes on as usual.
          f.installState.auVersion.reset();
        })
        .exits(0)
        .calls({"exec"})
        .logs({"No Old AU Version found\r\n"}),
    Case("common controls failure shows its box before the configuration")
        .given([](FakeRoles& f) {
          silent(f);
          // The failure is reported before the configuration is read, so the run does not yet know
          // that it is silent. It then goes on to install.
          f.ui.controlsOk = false;
        })
        .exits(0)
        .calls({kControlsBox, "loadConfig", "silent", "exec"}),
    Case("a confirmed cancel of the welcome page is recorded as a decline")
        .given([](FakeRoles& f) { f.ui.welcomeResults = {roles::kDialogCancel}; })
        .exits(0)
        .calls({"welcome", "recordDecline", "releaseFlag"})
        .withoutClosingRecord(),
    Case("a welcome page that cannot be made records no decline")
        .given([](FakeRoles& f) { f.ui.welcomeResults = {-1}; })
        .exits(0)
        .never({"recordDecline"})
        .withoutClosingRecord(),
    Case("the welcome switch records a confirmed cancel too")
        .given([](FakeRoles& f) {
          f.settings().test.welcomeDialog = true;
          f.ui.welcomeResults = {roles::kDialogCancel};
        })
        .exits(0)
        .calls({"welcome", "recordDecline"})
        .never({"createFlag", "extract"})
        .withoutClosingRecord(),
    Case("the completion pages get the restart requests, which are deleted after them")
        .given([](FakeRoles& f) { f.installState.restartRequests.firefox = true; })
        .exits(0)
        .calls({"exec", "removal", "readRestartRequests", "finish::verify:-:qoff",
                "deleteRestartRequests:-,firefox", "progress:close", "preparePing:0"}),
    Case("a failed run leaves the restart requests to the next")
        .given([](FakeRoles& f) { f.installer.results = {1603}; })
        .exits(1603)
        .never({"readRestartRequests", "deleteRestartRequests:-,-"}),
    Case("the final dialog switch acts on the restart requests and deletes them")
        .given([](FakeRoles& f) {
          f.settings().test.finalDialog = true;
          f.installState.restartRequests.internetExplorer = true;
        })
        .exits(0)
        .calls({"readRestartRequests", "testFinal:verify", "deleteRestartRequests:ie,-"})
        .withoutClosingRecord(),

};

// Found by the test library through the type's namespace. Without it a failing case would be
// printed as raw bytes instead of its name.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class DriverRunTest : public testing::TestWithParam<Case> {};

TEST_P(DriverRunTest, Run) {
  const Case& c = GetParam();
  // Made before the run so that it catches the first record, which is checked below.
  test_support::ScopedLogCapture log;
  FakeRoles roles;
  c.setup(roles);
  const RunOutcome outcome = roles.run();
  EXPECT_EQ(c.exitCode, outcome.exitCode);
  // Every end lets go of what the run holds, the flag last; after it the
  // run only sends the ping it has made.
  const auto& calls = roles.log.calls;
  // Searches from the back, because only the last occurrence begins the closing sequence.
  const auto letGo = std::find(calls.rbegin(), calls.rend(), "endOnlineServices");
  // base() of a reverse iterator points one element behind the one found, so one step back reaches
  // it. With "exec", "endOnlineServices", "releaseFlag" the base is index 2 and the copy starts at
  // index 1. If the entry is missing the list stays empty and the comparison below fails.
  std::vector<std::string> end(letGo == calls.rend() ? calls.end() : letGo.base() - 1, calls.end());
  std::vector<std::string> kEnd = {"endOnlineServices", "endLatestVersions", "releasePackage",
                                   "releaseFlag"};
  // A ping that was prepared must also be sent, after the flag is gone. Without one nothing at all
  // may follow the release.
  if (!roles.reporting.pings.empty()) kEnd.push_back("sendStatusPing");
  // Compares the complete tail, so an additional call after the release of the flag fails each
  // case, not only those that forbid it.
  EXPECT_EQ(kEnd, end) << "calls: " << roles.log.text();
  EXPECT_TRUE(roles.log.calledInOrder(c.inOrder)) << "calls: " << roles.log.text();
  for (const auto& a : c.absent) {
    EXPECT_FALSE(roles.log.called(a)) << a << " in calls: " << roles.log.text();
  }
  for (const auto& [call, times] : c.counted) {
    EXPECT_EQ(times, std::count(roles.log.calls.begin(), roles.log.calls.end(), call))
        << call << " in calls: " << roles.log.text();
  }
  auto messages = log.messages();
  for (const auto& m : c.logged) {
    EXPECT_NE(messages.end(), std::find(messages.begin(), messages.end(), m)) << m;
  }
  // Stops the test here when nothing was logged, as front and back of an empty list are undefined.
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ("Wrapper begin...", messages.front());
  // Searching backwards from position 0 can match only at the start, which makes this a test for
  // the prefix.
  const bool closing = messages.back().rfind("Wrapper exit code: ", 0) == 0;
  EXPECT_EQ(c.closingRecord, closing) << messages.back();
  if (closing) {
    // Also compares the number in the record with the case's exit code, so the log cannot state a
    // different result from the one returned.
    EXPECT_EQ("Wrapper exit code: " + std::to_string(c.exitCode), messages.back());
  }
}

// Builds a name the test library accepts, where only letters, digits and underscores are allowed.
// A name with "with -80" becomes "with__80".
std::string caseName(const testing::TestParamInfo<Case>& info) {
  std::string name;
  for (const char* p = info.param.name; *p; ++p) {
    // The cast keeps characters outside ASCII from becoming negative values, for which isalnum is
    // undefined.
    name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  }
  // The index keeps names unique even if two cases differ only in punctuation. It is the position
  // in the table, so inserting a case renumbers those after it.
  return std::to_string(info.index) + "_" + name;
}

INSTANTIATE_TEST_SUITE_P(Cases, DriverRunTest, testing::ValuesIn(kCases), caseName);

TEST(DriverTest, InteractivePropertiesAndCommandLine) {
  test_support::ScopedLogCapture log;
  FakeRoles roles;
  // A language other than 1033, so that the command line must end with a transform.
  roles.ui.language = 1031;
  roles.settings().installDir = std::string("C:\\Program Files\\Quor");
  // The configured text is expected to stay in front unchanged, followed by the run's own
  // properties in alphabetical order and with the folder in quotes because of its blank.
  roles.settings().baseCommandLine = "/qn ADDLOCAL=x AUTO_UPDATE=\"1\"";
  roles.settings().installerLogPath = "C:\\msi.log";
  roles.run();
  // Must hold before the first element is read below.
  ASSERT_EQ(1u, roles.installer.commandLines.size());
  EXPECT_EQ(
      "/qn ADDLOCAL=x AUTO_UPDATE=\"1\" ENDDIALOG=0 INSTALLDIR=\"C:\\Program Files\\Quor\" PROG=0 "
      "SKIPLICENSE=1 TRANSFORMS=:1031",
      roles.installer.commandLines[0]);
  const msi::ActionData& action = roles.installer.lastAction;
  EXPECT_EQ("C:\\u\\qpk.msi", action.packagePath);
  EXPECT_EQ(&roles.installer.handler, action.callback);
  EXPECT_EQ(msi::kUiLevelNone, action.uiLevel);
  EXPECT_EQ("C:\\msi.log", action.logFilePath);
  // The log must show exactly the line that was given to the installer.
  EXPECT_TRUE(log.contains("MSI command line: " + roles.installer.commandLines[0]));
}

TEST(DriverTest, SilentRunSetsNoWizardProperties) {
  test_support::ScopedLogCapture log;
  FakeRoles roles;
  silent(roles);
  // The leading blank must not reach the installer. With a silent run and the default language no
  // property is added, so the trimmed text is the complete line.
  roles.settings().baseCommandLine = " STATIC=\"1\"";
  roles.run();
  ASSERT_EQ(1u, roles.installer.commandLines.size());
  EXPECT_EQ("STATIC=\"1\"", roles.installer.commandLines[0]);
}

TEST(DriverTest, LanguageSelectsTheTransform) {
  // The configured language goes before the user interface's: 1041 over 0x409 gives ":1041", and
  // 1033 over 1031 gives no property. 2057 needs none either. 7 is not supported, so 1031 stays in
  // force.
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
  // Each row gets new fakes and a new log capture, so nothing carries over to the next.
  for (const auto& c : cases) {
    test_support::ScopedLogCapture log;
    FakeRoles roles;
    silent(roles);
    roles.ui.language = c.preferred;
    roles.settings().languageId = c.lang;
    roles.run();
    // The properties of the action as it was at the latest package run.
    auto& props = roles.installer.lastAction.properties;
    const std::string label =
        std::to_string(c.preferred) + " " + std::to_string(c.lang.value_or(0));
    if (c.transforms) {
      EXPECT_EQ(c.transforms, props["TRANSFORMS"]) << label;
    } else {
      // Uses count and not the index operator, which would create the property that must be
      // absent.
      EXPECT_EQ(0u, props.count("TRANSFORMS")) << label;
    }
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
  roles.ui.changeResults = {roles::kDialogCancel};
  roles.run();
  // The cancel is reported exactly once, although no package was run.
  ASSERT_EQ(1u, roles.reporting.pings.size());
  const PingArguments& p = roles.reporting.pings[0];
  EXPECT_EQ(exit_code::kChangeFolderCancelled, p.result);
  EXPECT_EQ(exit_code::kUpdaterNotAttempted, p.updaterResult);
  EXPECT_EQ("2.8.90.1", p.updaterVersion);
  // The version found before the wizard is already known at this point. The one that is looked up
  // after a package run, checked below, is not.
  EXPECT_TRUE(p.hasPreviousVersionA);
  EXPECT_EQ("9.2.0_5", p.previousVersionA);
  EXPECT_FALSE(p.hasPreviousVersionB);
  EXPECT_FALSE(p.hasDeployStatus);
  // Null here means that no report belongs to this ping. A run that got as far as the package
  // carries a report, even if it is empty.
  EXPECT_EQ(nullptr, p.removalReport);
}

TEST(DriverTest, PingCarriesTheInstallStatusReadForIt) {
  test_support::ScopedLogCapture log;
  FakeRoles roles;
  silent(roles);
  // The status the package left after its run; the ping's own read sees it.
  roles.installState.installStatusAnswers = {std::string("decline")};
  roles.run();
  ASSERT_EQ(1u, roles.reporting.pings.size());
  EXPECT_EQ("decline", roles.reporting.pings[0].installStatus);
  // Reading the status before the package ran would carry a value from an earlier run, so the
  // order matters as much as the value.
  EXPECT_TRUE(roles.log.calledInOrder({"exec", "installStatus?", "preparePing:0"}))
      << roles.log.text();
}

TEST(DriverTest, CompletionCarriesTheRestartRequests) {
  test_support::ScopedLogCapture log;
  FakeRoles roles;
  // Both browsers are asked for, with different views, so a view stored for the wrong browser
  // would be noticed.
  roles.installState.restartRequests = {true, true, 0x200, 0x100};
  roles.run();
  ASSERT_EQ(1u, roles.ui.completions.size());
  const RestartRequests& requests = roles.ui.completions[0].restartRequests;
  EXPECT_TRUE(requests.internetExplorer);
  EXPECT_TRUE(requests.firefox);
  EXPECT_EQ(0x200u, requests.internetExplorerView);
  EXPECT_EQ(0x100u, requests.firefoxView);
  EXPECT_TRUE(roles.log.called("deleteRestartRequests:ie,firefox")) << roles.log.text();
}

TEST(DriverTest, FailedRunPingCarriesStatusValues) {
  test_support::ScopedLogCapture log;
  FakeRoles roles;
  silent(roles);
  // No updater and no other version are installed, so the ping must show the placeholder and leave
  // both previous versions out.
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
  // These come from the status that the run read after the failure, not from the package's exit
  // code, even though the first number is the same.
  EXPECT_EQ(1603u, p.msiStatusError);
  EXPECT_EQ(77u, p.msiStatusExtendedError);
  EXPECT_TRUE(p.pingsEnabled);
  EXPECT_TRUE(p.hasDeployStatus);
  EXPECT_EQ("DS", p.deployStatus);
  // The report exists but is marked as not present, because a failed silent run never starts the
  // removal.
  ASSERT_NE(nullptr, p.removalReport);
  EXPECT_FALSE(p.removalReport->present);
}

TEST(DriverTest, SuccessfulInteractivePingCarriesTheRemovalReport) {
  test_support::ScopedLogCapture log;
  FakeRoles roles;
  roles.run();
  ASSERT_EQ(1u, roles.reporting.pings.size());
  const PingArguments& p = roles.reporting.pings[0];
  EXPECT_EQ(exit_code::kUpdaterInstalled, p.updaterResult);
  ASSERT_NE(nullptr, p.removalReport);
  // Read through the copy that the fake kept, as the run has already returned.
  EXPECT_EQ("report", p.removalReport->text);
  EXPECT_TRUE(p.hasPreviousVersionB);
  EXPECT_EQ("9.2.0_5", p.previousVersionB);
}

TEST(DriverTest, TheServicesHaveTheirGraceAfterTheRunsOwnWork) {
  // The same grace as in the facts given to the run, in milliseconds.
  const long long grace = 5000;
  const long long package = FakeInstaller::kPackageTakes.count();
  const long long pages = FakeUi::kPagesTake.count();
  const long long updater = FakeInstaller::kUpdaterTakes.count();
  // With 1000 for the package, 30000 for the pages, 2000 for the updater and 5000 of grace the
  // deadlines are 6000 when silent, 38000 when interactive, 6000 for a failed run and 5000 for a
  // cancel. In the silent run the updater uses 2000 of the grace, leaving 3000 to wait.
  const struct {
    const char* name;
    std::function<void(FakeRoles&)> setup;
    long long deadline;  // of the ping's texts and of the ping
  } cases[] = {
      // From the installation's end: the updater's time is the services' too.
      {"silent", silent, package + grace},
      // From the end of the pages and the updater, however long the user read.
      {"interactive", [](FakeRoles&) {}, package + pages + updater + grace},
      {"failed interactive", [](FakeRoles& f) { f.installer.results = {1603}; }, package + grace},
      // A cancel of the folder page: from the cancel, before any package ran.
      {"folder page cancelled",
       [](FakeRoles& f) {
         f.ui.welcomeSetsChangeFolder = true;
         f.ui.changeResults = {roles::kDialogCancel};
       },
       grace},
  };
  for (const auto& c : cases) {
    test_support::ScopedLogCapture log;
    FakeRoles roles;
    c.setup(roles);
    roles.run();
    EXPECT_EQ(std::vector<long long>{c.deadline}, roles.reporting.textsDeadlines) << c.name;
    // The same moment as for the texts: both waits share one grace, so waiting for the texts
    // leaves less time for the ping.
    EXPECT_EQ(std::vector<long long>{c.deadline}, roles.reporting.pingDeadlines) << c.name;
  }
}

TEST(DriverTest, TheLatestVersionDocumentHasItsTimeFromItsRequest) {
  test_support::ScopedLogCapture log;
  FakeRoles roles;
  // Starts the run away from zero, so the deadline is seen to count from the request. Counted from
  // the end of the package it would be 31700 instead of 30700.
  roles.clock.advance(std::chrono::milliseconds(700));
  roles.run();
  // Asked for as the package began, waited for after it ended.
  EXPECT_EQ(std::vector<long long>{700 + 30000}, roles.removal.documentDeadlines);
}

TEST(DriverTest, TheBannerThatArrivedIsShownAndKeptElseAnEarlierOne) {
  {
    // Each half has its own block, so the first log capture has ended before the second begins.
    test_support::ScopedLogCapture log;
    FakeRoles roles;
    roles.reporting.banner = {'B'};
    // An earlier banner exists too, which makes the choice between the two visible.
    roles.packages.keptBanner = {'K'};
    roles.run();
    EXPECT_TRUE(roles.log.calledInOrder({"progress:open:B", "keepBanner:B", "releaseFlag"}))
        << roles.log.text();
    // With a banner at hand the stored one is not even read.
    EXPECT_FALSE(roles.log.called("readBanner")) << roles.log.text();
  }
  {
    test_support::ScopedLogCapture log;
    FakeRoles roles;
    roles.packages.keptBanner = {'K'};
    roles.run();
    // None arrived: the earlier one is shown, and what has the name is checked.
    EXPECT_TRUE(roles.log.calledInOrder({"readBanner", "progress:open:K", "keepBanner:"}))
        << roles.log.text();
  }
}

TEST(DriverTest, PingsFollowWebAnalytics) {
  test_support::ScopedLogCapture log;
  FakeRoles roles;
  silent(roles);
  // Switches the ping off by its setting alone. It is still prepared and handed over, carrying the
  // setting with it.
  roles.settings().webAnalytics = false;
  roles.run();
  ASSERT_EQ(1u, roles.reporting.pings.size());
  EXPECT_FALSE(roles.reporting.pings[0].pingsEnabled);
}

}  // namespace
}  // namespace driver
