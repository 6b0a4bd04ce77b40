#include "driver/driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <deque>
#include <functional>
#include <map>
#include <stdexcept>

#include "support/log_capture.h"

namespace driver {
namespace {

// Records every call the run makes, answers from scripted values.
class FakeEnvironment : public DriverEnvironment {
 public:
  std::vector<std::string> calls;
  std::map<std::string, std::string> config{{"STATIC", "0"}, {"AUTO_UPDATE", "1"}};
  int loadResult = 0;
  bool commonControlsOk = true;
  std::vector<bool> flagInUse{false, false};  // answers of successive looks
  std::vector<int> reinstallAnswers{1, 1};
  bool as64 = false;
  int os = 6;
  bool createFlagOk = true;
  int extractResult = 1;
  std::vector<int> welcomeResults{kDialogOk};
  bool welcomeSetsChangeFolder = false;
  std::vector<int> changeResults{kDialogOk};
  std::string chosenFolder = "D:\\Chosen";
  std::vector<int> clearMsiStatusResults{0};
  ExportResult exportResult = ExportResult::NothingNew;
  std::vector<int> execResults{0};
  std::string installStatus;  // "" means no value
  uint16_t preferredLang = 0x409;
  std::function<void()> throwInBaseImageCache;
  bool latestOther = true;
  std::vector<PingArguments> pings;
  std::deque<RemovalReport> reports;
  std::vector<std::string> commandLines;
  unsigned lastErrorValue = 5;

  bool called(const std::string& call) const {
    return std::find(calls.begin(), calls.end(), call) != calls.end();
  }
  int count(const std::string& call) const {
    return static_cast<int>(std::count(calls.begin(), calls.end(), call));
  }
  // True when `sequence` occurs in the calls in this order (not necessarily adjacent).
  bool calledInOrder(const std::vector<std::string>& sequence) const {
    auto it = calls.begin();
    for (const auto& s : sequence) {
      it = std::find(it, calls.end(), s);
      if (it == calls.end()) return false;
      ++it;
    }
    return true;
  }

  template <class T>
  static T next(std::vector<T>& answers) {
    T value = answers.front();
    if (answers.size() > 1) answers.erase(answers.begin());
    return value;
  }

  std::string commandLineText() override { return "/s INSTALLDIR=x"; }
  void removeCurrentDirectoryFromDllSearchPath() override { calls.push_back("dllpath"); }
  void removeBaseImageCache() override {
    calls.push_back("baseimage");
    if (throwInBaseImageCache) throwInBaseImageCache();
  }
  bool initCommonControls() override { return commonControlsOk; }
  int messageBox(const std::string& text, const std::string& caption, unsigned flags) override {
    calls.push_back("box:" + caption + ":" + std::to_string(flags));
    lastBoxText = text;
    return 1;
  }
  std::string lastBoxText;
  std::string loadString(unsigned id) override {
    if (id == 120) return "Quor %s requires a newer version of Windows.";
    return "string " + std::to_string(id);
  }
  bool isThisAFamilyUpgrade() override { return familyUpgrade; }
  bool familyUpgrade = false;
  bool clearInstallStatus() override {
    calls.push_back("clearInstallStatus");
    return true;
  }
  void setCountryText(const std::string& c) override { calls.push_back("country:" + c); }
  void setMethodText(const std::string& m) override { calls.push_back("method:" + m); }
  bool getLatestQpkKey(std::string& v) override {
    v = "9.2.0_5";
    return latestOther;
  }
  bool readAuVersion(std::string& v) override {
    v = "2.8.90.1";
    return auPresent;
  }
  bool auPresent = true;

  int loadConfiguration() override {
    calls.push_back("loadConfig");
    return loadResult;
  }
  bool configHas(const std::string& key) override { return config.count(key) != 0; }
  bool configIsEnabled(const std::string& key) override {
    auto it = config.find(key);
    if (it == config.end() || it->second.empty()) throw std::runtime_error("no value: " + key);
    return it->second != "0";
  }
  std::string configText(const std::string& key) override { return config.at(key); }
  int configNumber(const std::string& key) override { return std::stoi(config.at(key)); }
  std::string installerLogPath() override { return "C:\\msi.log"; }

  uint16_t preferredLanguageId() override { return preferredLang; }
  uint16_t languageIdFromLangId(int id) override {
    if (id == 1031 || id == 1033 || id == 1041) return static_cast<uint16_t>(id);
    throw std::runtime_error("unsupported locale langId: " + std::to_string(id));
  }
  bool setPolicyValue(const std::string& n, const std::string& v) override {
    calls.push_back("setPolicy:" + n + "=" + v);
    return true;
  }
  bool deletePolicyValue(const std::string& n) override {
    calls.push_back("deletePolicy:" + n);
    return true;
  }

  void showFinalDialogForTest(bool verify) override {
    calls.push_back(std::string("testFinal:") + (verify ? "verify" : "noverify"));
  }
  void showProgressDialogForTest() override { calls.push_back("testProgress"); }
  void showConfigErrorForTest(int code) override {
    calls.push_back("testConfigError:" + std::to_string(code));
  }
  int showWelcomeDialog(bool& changeFolder) override {
    calls.push_back("welcome");
    changeFolder = welcomeSetsChangeFolder;
    return next(welcomeResults);
  }
  int showChangeFolderDialog(bool hideBack, std::string& folder) override {
    calls.push_back(std::string("change:") + (hideBack ? "noback" : "back"));
    folder = chosenFolder;
    return next(changeResults);
  }

  bool isInstallFlagInUse() override {
    calls.push_back("flagInUse?");
    return next(flagInUse);
  }
  bool createInstallFlag() override {
    calls.push_back("createFlag");
    return createFlagOk;
  }
  void releaseInstallFlag() override { calls.push_back("releaseFlag"); }
  int checkReinstallCase(bool staticInstall, bool silent) override {
    calls.push_back(std::string("reinstallCase:") + (staticInstall ? "static" : "-") + "," +
                    (silent ? "silent" : "-"));
    return next(reinstallAnswers);
  }
  bool isRunningAs64BitProcess() override { return as64; }
  int osLevel() override { return os; }
  int clearMsiStatus() override {
    calls.push_back("clearMsiStatus");
    return next(clearMsiStatusResults);
  }
  int getMsiStatus(uint32_t& e, uint32_t& x) override {
    calls.push_back("getMsiStatus");
    e = 1603;
    x = 77;
    return 0;
  }
  bool getProductValue(const std::string& name, std::string& value) override {
    calls.push_back("getProductValue:" + name);
    value = installStatus;
    bool present = !installStatus.empty();
    installStatus = nextInstallStatus;
    return present;
  }
  std::string nextInstallStatus;
  void setSilentInstallMarker() override { calls.push_back("setSilentMarker"); }
  void removeSilentInstallMarker() override { calls.push_back("removeSilentMarker"); }
  unsigned lastError() override { return lastErrorValue; }

  std::string prepareMsiPath(bool as64bit) override {
    calls.push_back(std::string("prepareMsiPath:") + (as64bit ? "64" : "32"));
    return "C:\\u\\qpk.msi";
  }
  int extractPackage(const std::string&) override {
    calls.push_back("extract");
    return extractResult;
  }
  void fetchOnlineOptions() override { calls.push_back("onlineOptions"); }
  void removeLegacySystemLaunchers() override { calls.push_back("legacyLaunchers"); }
  ExportResult exportRuntimeConfig() override {
    calls.push_back("export");
    return exportResult;
  }
  void restoreRuntimeConfig() override { calls.push_back("restore"); }
  struct NullCallback : msi::Callback {
    void onMessage(unsigned, unsigned, const std::string&) override {}
  } handler;
  msi::Callback* installerMessageHandler() override { return &handler; }
  int execCommand(msi::ActionData& action) override {
    calls.push_back("exec");
    commandLines.push_back(action.commandLine());
    lastAction = action;
    return next(execResults);
  }
  msi::ActionData lastAction;
  void createProgressDialog() override { calls.push_back("progress:create"); }
  void hideProgressDialog() override { calls.push_back("progress:hide"); }
  void destroyProgressDialog() override { calls.push_back("progress:destroy"); }
  void showIncompleteDialog(int code) override {
    calls.push_back("incomplete:" + std::to_string(code));
  }
  void runRemovalSequence(RemovalReport& report) override {
    calls.push_back("removal");
    report.present = true;
    report.text = "report";
  }
  void finishWithSecurityPrompts(const std::string& dir, bool verify, bool medToHigh,
                                 const std::string& method) override {
    calls.push_back("finish:" + dir + ":" + (verify ? "verify" : "noverify") + ":" +
                    (medToHigh ? "medToHigh" : "-") + ":" + method);
  }
  int installUpdater(bool oem, bool autoUpdate) override {
    calls.push_back(std::string("updater:") + (oem ? "oem" : "-") + "," +
                    (autoUpdate ? "auto" : "noauto"));
    return 0;
  }
  std::string readDeployStatus() override { return "DS"; }
  void sendStatusPing(const PingArguments& a) override {
    calls.push_back("ping:" + std::to_string(a.result));
    pings.push_back(a);
    // The report belongs to the run: keep a copy that outlives it.
    reports.push_back(a.removalReport ? *a.removalReport : RemovalReport());
    pings.back().removalReport = a.removalReport ? &reports.back() : nullptr;
  }
  void removeQpkMetrics() override { calls.push_back("removeQpkMetrics"); }
};

const std::vector<std::string> kFinalCleanUp = {"removeSilentMarker", "clearInstallStatus",
                                                "deletePolicy:VisitorId", "deletePolicy:Method",
                                                "releaseFlag"};

struct Case {
  const char* name;
  std::function<void(FakeEnvironment&)> setup;
  int exitCode;
  bool endNow;
  std::vector<std::string> inOrder;  // calls expected in this order
  std::vector<std::string> absent;   // calls that must not happen
  std::vector<std::string> logged;   // log messages expected
  bool closingRecord;
};

void silent(FakeEnvironment& e) { e.config["/s"] = ""; }

const Case kCases[] = {
    {"silent success installs, updates, pings and cleans up",
     silent,
     0,
     false,
     {"dllpath",
      "baseimage",
      "clearInstallStatus",
      "country:YY",
      "method:qoff",
      "loadConfig",
      "flagInUse?",
      "reinstallCase:-,silent",
      "reinstallCase:-,silent",
      "createFlag",
      "prepareMsiPath:32",
      "extract",
      "onlineOptions",
      "clearMsiStatus",
      "export",
      "setSilentMarker",
      "exec",
      "legacyLaunchers",
      "updater:-,auto",
      "ping:0",
      "removeSilentMarker",
      "clearInstallStatus",
      "deletePolicy:VisitorId",
      "deletePolicy:Method",
      "releaseFlag"},
     {"welcome", "progress:create", "getProductValue:InstallStatus", "restore"},
     {"Wrapper begin...", "Running offline QPK wrapper with command line=</s INSTALLDIR=x>",
      "Wrapper Load ConfigSettings...", "Wrapper, check for reinstall case..",
      "Wrapper: Extract MSI ...", "Wrapper: Execute MSI ...", "Wrapper exit code: 0"},
     true},
    {"-download and INSTALL_SILENT=1 are silent too",
     [](FakeEnvironment& e) {
       e.config["-download"] = "";
       e.flagInUse = {true, true};
     },
     -1,
     false,
     {"flagInUse?", "flagInUse?"},
     {"box:string 116:64", "createFlag"},
     {"Another Quor installation is in progress. You must complete that installation before "
      "you can run this installer."},
     false},
    {"INSTALL_SILENT=1 is silent, INSTALL_SILENT=0 is not",
     [](FakeEnvironment& e) { e.config["INSTALL_SILENT"] = "1"; },
     0,
     false,
     {"setSilentMarker", "exec"},
     {"welcome"},
     {},
     true},
    {"INSTALL_SILENT=0 shows the wizard",
     [](FakeEnvironment& e) { e.config["INSTALL_SILENT"] = "0"; },
     0,
     false,
     {"welcome", "exec"},
     {"setSilentMarker"},
     {},
     true},
    {"interactive success shows wizard, progress, removal and completion",
     [](FakeEnvironment& e) { e.welcomeSetsChangeFolder = false; },
     0,
     false,
     {"welcome", "clearMsiStatus", "export", "progress:create", "exec",
      "getProductValue:InstallStatus", "progress:hide", "removal", "finish::verify:-:qoff",
      "progress:destroy", "legacyLaunchers", "updater:-,auto", "ping:0"},
     {"setSilentMarker", "change:back", "incomplete:0"},
     {"Wrapper exit code: 0"},
     true},
    {"configuration error ends with -80 and no closing record",
     [](FakeEnvironment& e) { e.loadResult = 313; },
     -80,
     false,
     {"loadConfig"},
     {"flagInUse?", "extract"},
     {"Error occurred while loading configuration settings. Exiting installer."},
     false},
    {"final dialog switch wins over all others",
     [](FakeEnvironment& e) {
       for (auto k : {"TEST_FINAL_DIALOG", "TEST_PROGRESS_DIALOG", "TEST_WELCOME_DIALOG",
                      "TEST_CHANGE_DIALOG"})
         e.config[k] = "1";
       e.config["TEST_CONFIG_FILE_ERRORS"] = "313";
     },
     0,
     false,
     {"testFinal:verify"},
     {"testProgress", "welcome", "testConfigError:313", "extract", "flagInUse?"},
     {},
     false},
    {"progress switch before welcome",
     [](FakeEnvironment& e) {
       e.config["TEST_PROGRESS_DIALOG"] = "1";
       e.config["TEST_WELCOME_DIALOG"] = "1";
     },
     0,
     false,
     {"testProgress"},
     {"welcome"},
     {},
     false},
    {"welcome and change switches: only welcome, nothing extracted",
     [](FakeEnvironment& e) {
       e.config["TEST_WELCOME_DIALOG"] = "1";
       e.config["TEST_CHANGE_DIALOG"] = "1";
     },
     0,
     false,
     {"welcome"},
     {"change:back", "change:noback", "extract", "createFlag"},
     {},
     false},
    {"a switch set to Disable does not run",
     [](FakeEnvironment& e) {
       e.config["TEST_WELCOME_DIALOG"] = "0";
       e.config["TEST_CHANGE_DIALOG"] = "1";
     },
     0,
     false,
     {"change:back"},
     {"welcome", "extract"},
     {},
     false},
    {"config error test switch",
     [](FakeEnvironment& e) { e.config["TEST_CONFIG_FILE_ERRORS"] = "313"; },
     0,
     false,
     {"testConfigError:313"},
     {"extract"},
     {"TEST_CONFIG_FILE_ERRORS enabled.", "Show error 313"},
     false},
    {"installation in progress shows box and refuses",
     [](FakeEnvironment& e) {
       e.flagInUse = {true, true};
     },
     -1,
     false,
     {"box:string 116:64"},
     {"createFlag", "extract"},
     {},
     false},
    {"flag free at the second look goes on",
     [](FakeEnvironment& e) {
       silent(e);
       e.flagInUse = {true, false};
     },
     0,
     false,
     {"flagInUse?", "flagInUse?", "createFlag", "exec"},
     {},
     {},
     true},
    {"launched from the kit ignores the flag and skips welcome",
     [](FakeEnvironment& e) {
       e.config["LAUNCHEDFROMQBT"] = "1";
       e.flagInUse = {true, true};
     },
     0,
     false,
     {"flagInUse?", "change:noback", "exec"},
     {"createFlag", "welcome", "removal"},
     {},
     true},
    {"newer build installed ends with 0",
     [](FakeEnvironment& e) { e.reinstallAnswers = {0}; },
     0,
     false,
     {"reinstallCase:-,-"},
     {"createFlag", "extract"},
     {"A newer QPK  build already exists. Exit install"},
     false},
    {"second reinstall check refuses",
     [](FakeEnvironment& e) {
       e.config["STATIC"] = "1";
       e.reinstallAnswers = {1, -1};
     },
     -1,
     false,
     {"reinstallCase:static,-", "reinstallCase:static,-"},
     {"createFlag"},
     {},
     false},
    {"first reinstall check refusing is not acted on",
     [](FakeEnvironment& e) {
       e.reinstallAnswers = {-1, 1};
     },
     0,
     false,
     {"reinstallCase:-,-", "reinstallCase:-,-", "createFlag", "exec"},
     {},
     {},
     true},
    {"flag cannot be created",
     [](FakeEnvironment& e) { e.createFlagOk = false; },
     -1,
     false,
     {"createFlag"},
     {"extract"},
     {},
     false},
    {"unsupported system: box unless silent, then goes on",
     [](FakeEnvironment& e) { e.os = 1; },
     0,
     false,
     {"box:string 115:8256", "createFlag", "exec"},
     {},
     {"This is an unsupported operationg system."},
     true},
    {"unsupported system silent: no box",
     [](FakeEnvironment& e) {
       silent(e);
       e.os = 0;
     },
     0,
     false,
     {"exec"},
     {"box:string 115:8256"},
     {"This is an unsupported operationg system."},
     true},
    {"package resource missing: clean-up and exit 1",
     [](FakeEnvironment& e) {
       silent(e);
       e.extractResult = 0;
     },
     1,
     false,
     {"extract", "removeSilentMarker", "clearInstallStatus", "deletePolicy:VisitorId",
      "deletePolicy:Method", "releaseFlag"},
     {"onlineOptions", "exec", "ping:1", "legacyLaunchers", "clearMsiStatus"},
     {"Wrapper exit code: 1"},
     true},
    {"cancel in welcome ends the process with 0",
     [](FakeEnvironment& e) { e.welcomeResults = {kDialogCancel}; },
     0,
     true,
     {"welcome", "releaseFlag"},
     {"clearMsiStatus", "exec", "ping:-20"},
     {"The user cancelled from Welcome dialog. Exit code: 0"},
     false},
    {"welcome dialog that cannot be made counts as cancel",
     [](FakeEnvironment& e) { e.welcomeResults = {-1}; },
     0,
     true,
     {"welcome", "releaseFlag"},
     {"exec"},
     {},
     false},
    {"cancel in change folder pings -20 and ends with 0",
     [](FakeEnvironment& e) {
       e.welcomeSetsChangeFolder = true;
       e.changeResults = {kDialogCancel};
     },
     0,
     true,
     {"welcome", "change:back", "ping:-20", "releaseFlag"},
     {"exec", "clearMsiStatus"},
     {"The user cancelled from Change Folder dialog. Exit code: 0"},
     false},
    {"back from change folder shows welcome again, then the folder is taken",
     [](FakeEnvironment& e) {
       e.welcomeSetsChangeFolder = true;
       e.changeResults = {kDialogBack, kDialogOk};
     },
     0,
     false,
     {"welcome", "change:back", "welcome", "change:back", "exec",
      "finish:D:\\Chosen:verify:-:qoff"},
     {},
     {},
     true},
    {"back then cancel in welcome ends with 0",
     [](FakeEnvironment& e) {
       e.welcomeSetsChangeFolder = true;
       e.changeResults = {kDialogBack};
       e.welcomeResults = {kDialogOk, kDialogCancel};
     },
     0,
     true,
     {"welcome", "change:back", "welcome"},
     {"exec"},
     {"The user cancelled from Welcome dialog. Exit code: 0"},
     false},
    {"first clearing of the status fails: registry error, not success",
     [](FakeEnvironment& e) { e.clearMsiStatusResults = {5}; },
     5,
     true,
     {"clearMsiStatus", "releaseFlag"},
     {"export", "exec"},
     {"initial ClearMSIStatus() failed.  Return Code: 5, ErrorCode: 5"},
     false},
    {"export failure is a configuration error",
     [](FakeEnvironment& e) {
       silent(e);
       e.exportResult = ExportResult::Failed;
     },
     -80,
     true,
     {"export"},
     {"exec", "setSilentMarker"},
     {"Error occurred while exporting configuration settings. Exiting installer."},
     false},
    {"failed run restores config, reads status, pings the failure",
     [](FakeEnvironment& e) {
       silent(e);
       e.execResults = {1603};
     },
     1603,
     false,
     {"exec", "legacyLaunchers", "restore", "getMsiStatus", "clearMsiStatus", "ping:1603",
      "releaseFlag"},
     {"updater:-,auto", "incomplete:1603"},
     {"...Restoring config settings", "Wrapper exit code: 1603"},
     true},
    {"failed interactive run shows the incomplete page, no removal",
     [](FakeEnvironment& e) { e.execResults = {1603}; },
     1603,
     false,
     {"exec", "progress:hide", "incomplete:1603", "progress:destroy"},
     {"removal", "finish::verify:-:qoff"},
     {},
     true},
    {"reinstall request runs the package again",
     [](FakeEnvironment& e) {
       e.installStatus = "reinstall";
       e.execResults = {1603, 0};
     },
     0,
     false,
     {"exec", "getProductValue:InstallStatus", "clearMsiStatus", "clearInstallStatus", "exec",
      "progress:hide", "removal", "updater:-,auto"},
     {"incomplete:0"},
     {},
     true},
    {"reinstall is case-sensitive",
     [](FakeEnvironment& e) {
       e.installStatus = "Reinstall";
       e.execResults = {1603, 0};
     },
     1603,
     false,
     {"exec", "incomplete:1603"},
     {},
     {},
     true},
    {"reinstall with failing status clearing keeps the registry error",
     [](FakeEnvironment& e) {
       e.installStatus = "reinstall";
       e.clearMsiStatusResults = {0, 2};
       e.execResults = {0};
     },
     2,
     false,
     {"exec", "clearMsiStatus", "incomplete:2"},
     {"updater:-,auto"},
     {"ClearMSIStatus() failed.  Return Code: 2, ErrorCode: 5"},
     true},
    {"no reinstall repeat in a silent run",
     [](FakeEnvironment& e) {
       silent(e);
       e.installStatus = "reinstall";
       e.execResults = {1603, 0};
     },
     1603,
     false,
     {"exec"},
     {"getProductValue:InstallStatus"},
     {},
     true},
    {"exception skips the final clean-up but keeps the closing record",
     [](FakeEnvironment& e) {
       e.throwInBaseImageCache = [] { throw std::runtime_error("DeleteFile failed"); };
     },
     1,
     false,
     {"baseimage"},
     {"loadConfig", "releaseFlag", "removeSilentMarker"},
     {"Exception with message 'DeleteFile failed' caught", "Wrapper exit code: 1"},
     true},
    {"reboot-required result is the exit code; OEM update removes the counters",
     [](FakeEnvironment& e) {
       silent(e);
       e.execResults = {3010};
       e.lastErrorValue = 0;
       e.config["OEMUPDATE"] = "1";
     },
     3010,
     false,
     {"exec", "ping:3010", "removeQpkMetrics"},
     {},
     {"Wrapper exit code: 3010"},
     true},
    {"64-bit process forces the verify page off",
     [](FakeEnvironment& e) { e.as64 = true; },
     0,
     false,
     {"prepareMsiPath:64", "finish::noverify:-:qoff"},
     {},
     {"The installer is 64 bit, set bShowVerifyPage = FALSE"},
     true},
    {"NO_VERIFY and a family upgrade",
     [](FakeEnvironment& e) {
       e.config["NO_VERIFY"] = "1";
       e.familyUpgrade = true;
     },
     0,
     false,
     {"finish::noverify:medToHigh:qoff"},
     {},
     {"Upgrade install and Security level >2, show the Med->High Security text"},
     true},
    {"security level 2 keeps the medium text",
     [](FakeEnvironment& e) {
       e.config["WEB_QUOR_SECURITY_LEVEL"] = "2";
       e.familyUpgrade = true;
     },
     0,
     false,
     {"finish::verify:-:qoff"},
     {},
     {"WEB_QUOR_SECURITY_LEVEL set to MED/2"},
     true},
    {"country override is written to the policy",
     [](FakeEnvironment& e) {
       silent(e);
       e.config["COUNTRYOVERRIDE"] = "DE";
     },
     0,
     false,
     {"loadConfig", "setPolicy:Country=DE", "exec"},
     {},
     {},
     true},
    {"no updater version installed",
     [](FakeEnvironment& e) {
       silent(e);
       e.auPresent = false;
     },
     0,
     false,
     {"exec"},
     {},
     {"No Old AU Version found\r\n"},  // the text's own line break, as written
     true},
    {"common controls failure shows a box even when silent",
     [](FakeEnvironment& e) {
       silent(e);
       e.commonControlsOk = false;
     },
     0,
     false,
     {"box:Failure:16", "exec"},
     {},
     {},
     true},
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class DriverRunTest : public testing::TestWithParam<Case> {};

TEST_P(DriverRunTest, Run) {
  const Case& c = GetParam();
  test_support::ScopedLogCapture log;
  FakeEnvironment env;
  c.setup(env);
  RunOutcome outcome = runInstallation(env);
  EXPECT_EQ(c.exitCode, outcome.exitCode);
  EXPECT_EQ(c.endNow, outcome.endProcessNow);
  std::string all;
  for (auto& call : env.calls) all += call + " | ";
  EXPECT_TRUE(env.calledInOrder(c.inOrder)) << "calls: " << all;
  for (const auto& a : c.absent) EXPECT_FALSE(env.called(a)) << a << " in calls: " << all;
  auto messages = log.messages();
  for (const auto& m : c.logged) {
    EXPECT_NE(messages.end(), std::find(messages.begin(), messages.end(), m)) << m;
  }
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ("Wrapper begin...", messages.front());
  bool closing = messages.back().rfind("Wrapper exit code: ", 0) == 0;
  EXPECT_EQ(c.closingRecord, closing) << messages.back();
  if (closing) {
    EXPECT_EQ("Wrapper exit code: " + std::to_string(c.exitCode), messages.back());
  }
}

std::string caseName(const testing::TestParamInfo<Case>& info) {
  std::string name;
  for (const char* p = info.param.name; *p; ++p) {
    name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  }
  return std::to_string(info.index) + "_" + name;
}

INSTANTIATE_TEST_SUITE_P(Cases, DriverRunTest, testing::ValuesIn(kCases), caseName);

TEST(DriverTest, InteractivePropertiesAndCommandLine) {
  test_support::ScopedLogCapture log;
  FakeEnvironment env;
  env.preferredLang = 1031;
  env.config["INSTALLDIR"] = "C:\\Program Files\\Quor";
  env.config["MSI_CMDLINE"] = "/qn ADDLOCAL=x";
  env.config["CMDLINE"] = "AUTO_UPDATE=\"1\"";
  runInstallation(env);
  ASSERT_EQ(1u, env.commandLines.size());
  EXPECT_EQ(
      "/qn ADDLOCAL=x AUTO_UPDATE=\"1\" ENDDIALOG=0 INSTALLDIR=\"C:\\Program Files\\Quor\" PROG=0 "
      "SKIPLICENSE=1 TRANSFORMS=:1031",
      env.commandLines[0]);
  EXPECT_EQ("C:\\u\\qpk.msi", env.lastAction.packagePath);
  EXPECT_EQ(&env.handler, env.lastAction.callback);
  EXPECT_EQ(msi::kUiLevelNone, env.lastAction.uiLevel);
  EXPECT_EQ("C:\\msi.log", env.lastAction.logFilePath);
  EXPECT_TRUE(log.contains("MSI command line: " + env.commandLines[0]));
}

TEST(DriverTest, SilentRunSetsNoWizardProperties) {
  test_support::ScopedLogCapture log;
  FakeEnvironment env;
  silent(env);
  env.config["CMDLINE"] = "STATIC=\"1\"";
  runInstallation(env);
  ASSERT_EQ(1u, env.commandLines.size());
  EXPECT_EQ("STATIC=\"1\"", env.commandLines[0]);
}

TEST(DriverTest, LangSwitchSelectsTransform) {
  struct LangCase {
    uint16_t preferred;
    const char* lang;        // nullptr: no /lang
    const char* transforms;  // nullptr: no property
  } cases[] = {
      {0x409, nullptr, nullptr}, {1031, nullptr, ":1031"}, {0x409, "1041", ":1041"},
      {1031, "1033", nullptr},   {1031, "7", ":1031"},     {0x409, "2057", nullptr},
  };
  for (const auto& c : cases) {
    test_support::ScopedLogCapture log;
    FakeEnvironment env;
    silent(env);
    env.preferredLang = c.preferred;
    if (c.lang) env.config["/lang"] = c.lang;
    runInstallation(env);
    auto& props = env.lastAction.properties;
    if (c.transforms) {
      EXPECT_EQ(c.transforms, props["TRANSFORMS"]) << c.preferred << " " << (c.lang ? c.lang : "");
    } else {
      EXPECT_EQ(0u, props.count("TRANSFORMS")) << c.preferred << " " << (c.lang ? c.lang : "");
    }
    if (c.lang && c.transforms && std::string(c.lang) == "7") {
      EXPECT_TRUE(log.contains("Exception with message 'unsupported locale langId: 7' caught"));
    }
  }
}

TEST(DriverTest, ChangeFolderCancelPingHasNoReportOrSecondVersion) {
  test_support::ScopedLogCapture log;
  FakeEnvironment env;
  env.welcomeSetsChangeFolder = true;
  env.changeResults = {kDialogCancel};
  runInstallation(env);
  ASSERT_EQ(1u, env.pings.size());
  const PingArguments& p = env.pings[0];
  EXPECT_EQ(-20, p.result);
  EXPECT_EQ(-99, p.updaterResult);
  EXPECT_EQ("2.8.90.1", p.updaterVersion);
  EXPECT_TRUE(p.hasPreviousVersionA);
  EXPECT_EQ("9.2.0_5", p.previousVersionA);
  EXPECT_FALSE(p.hasPreviousVersionB);
  EXPECT_FALSE(p.hasDeployStatus);
  EXPECT_EQ(nullptr, p.removalReport);
}

TEST(DriverTest, FailedRunPingCarriesStatusValues) {
  test_support::ScopedLogCapture log;
  FakeEnvironment env;
  silent(env);
  env.auPresent = false;
  env.execResults = {1603};
  runInstallation(env);
  ASSERT_EQ(1u, env.pings.size());
  const PingArguments& p = env.pings[0];
  EXPECT_EQ(1603, p.result);
  EXPECT_EQ(-99, p.updaterResult);
  EXPECT_EQ("XX", p.updaterVersion);
  EXPECT_EQ(1603u, p.msiStatusError);
  EXPECT_EQ(77u, p.msiStatusExtendedError);
  EXPECT_TRUE(p.hasDeployStatus);
  EXPECT_EQ("DS", p.deployStatus);
  ASSERT_NE(nullptr, p.removalReport);
  EXPECT_FALSE(p.removalReport->present);
}

TEST(DriverTest, UnsupportedSystemBoxNamesTheFamily) {
  test_support::ScopedLogCapture log;
  FakeEnvironment env;
  env.os = 1;
  runInstallation(env);
  EXPECT_EQ("Quor 3 requires a newer version of Windows.", env.lastBoxText);
}

}  // namespace
}  // namespace driver
