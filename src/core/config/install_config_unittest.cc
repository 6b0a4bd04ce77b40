/*
 * Runs the loading of the launcher's configuration from arguments and files and checks values,
 * result codes, error boxes, the log and the runtime configuration file. The fixture gives each
 * test its own temporary folder, which is also the current directory, and a fake platform that
 * records boxes. load() builds a configuration and checks the result code; a test then queries the
 * object, or exports the runtime file and restores it afterwards. Recorded boxes, a forced verdict
 * and the runtime file last for the whole test, so a test with several loads clears or replaces
 * them where they matter.
 */
#include "core/config/install_config.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>

#include "core/config/run_settings.h"
#include "core/settings/settings_error.h"
#include "resource_ids.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace {

using namespace install_config;

// How the fake message sinks show a message of the string table.
std::string tag(unsigned id) { return "[" + std::to_string(id) + "]"; }
using test_support::fileExists;
using test_support::readFile;
using test_support::ScopedLogCapture;
using test_support::ScopedTempDir;
using test_support::writeFile;

// The system as the configuration sees it: messages that show their
// arguments, boxes recorded, the runtime configuration file read from disk
// unless a verdict is forced.
class FakePlatform : public ConfigPlatform, public MessageSink {
 public:
  // Splits at each single blank and knows no quoting; two blanks in a row give an empty argument.
  // Each UTF-16 unit is narrowed to one char, so the text given should be ASCII.
  bool splitCommandLine(const std::u16string& commandLine,
                        std::vector<std::string>& arguments) override {
    std::string text(commandLine.begin(), commandLine.end());
    std::size_t start = 0;
    while (start <= text.size()) {
      const std::size_t end = text.find(' ', start);
      // For the last argument end is npos, and substr cuts the huge count down to what is left.
      arguments.push_back(text.substr(start, end - start));
      if (end == std::string::npos) break;
      start = end + 1;
    }
    return true;
  }
  std::string loadString(unsigned id) override {
    if (id == IDS_CONFIG_ERROR_TITLE) return "Title";
    return "[" + std::to_string(id) + "] %s|%s";
  }
  void showErrorBox(const std::string& text, const std::string&) override { boxes.push_back(text); }
  // A forced verdict comes back before the disk is looked at. Otherwise a missing file gives
  // kCannotOpenFile, which the load accepts for the runtime file.
  int readRuntimeConfigFile(const std::string& path, std::string& bytes) override {
    if (runtimeVerdict != 0) return runtimeVerdict;
    if (!fileExists(path)) return settings::kCannotOpenFile;
    bytes = readFile(path);
    return 0;
  }
  bool canOpenForReading(const std::string& path) override { return fileExists(path); }
  bool deleteFile(const std::string& path) override {
    std::remove(path.c_str());
    // Judged by whether the file is gone, so deleting one that was not there counts as success.
    return !fileExists(path);
  }

  // 0 reads the file from disk. A forced value stays for later loads of the same test until it is
  // set back.
  int runtimeVerdict = 0;
  // The texts in the order shown, without their titles. They add up over several loads, so tests
  // clear the list before comparing it whole.
  std::vector<std::string> boxes;
};

namespace fs = std::filesystem;

// Changes the current directory of the whole process for the object's lifetime, so two of them
// must end in the reverse order of their start.
class ScopedCurrentDirectory {
 public:
  // The old directory is saved in the initializer, before the body changes it.
  explicit ScopedCurrentDirectory(const std::string& path) : saved_(fs::current_path()) {
    fs::current_path(fs::u8path(path));
  }
  ~ScopedCurrentDirectory() { fs::current_path(saved_); }

 private:
  fs::path saved_;
};

// The install configuration file must be named with a drive. Without drives
// such a name is read relative to the current directory: the test runs in
// its folder, which holds a "C:".
#ifdef _WIN32
std::string installConfigPath(const ScopedTempDir& dir) { return dir.file("install.cfg"); }
std::string installConfigFile(const ScopedTempDir& dir) { return dir.file("install.cfg"); }
#else
// The name given on the command line: it passes as an absolute path with a drive, although this
// system sees a relative one.
std::string installConfigPath(const ScopedTempDir&) { return "C:\\cfg\\install.cfg"; }
// The file behind that name, by its real place in the test's folder. It is found under the name
// only while that folder is the current directory.
std::string installConfigFile(const ScopedTempDir& dir) {
  return dir.path() + "/C:/cfg/install.cfg";
}
#endif

// Each test gets a new fixture, and with it an empty folder, no runtime file and no recorded
// boxes.
class InstallConfigTest : public ::testing::Test {
 protected:
  // cwd_ can use dir_ here because dir_ is declared, and so constructed, first.
  InstallConfigTest() : cwd_(dir_.path()) {
    fs::create_directories(fs::u8path(dir_.path()) / "C:" / "cfg");
    runtimePath_ = dir_.file("quor.settings.cfg");
    installCfgArgument_ = "INSTALLCFG=" + installConfigPath(dir_);
  }

  void writeInstallConfig(const std::string& text) { writeFile(installConfigFile(dir_), text); }
  void writeRuntimeConfig(const std::string& text) { writeFile(runtimePath_, text); }
  std::string runtimeConfig() { return readFile(runtimePath_); }

  // Returns the object after a failed load too, so that a test can look at what it holds. The
  // check is an EXPECT, so the test goes on after a wrong code.
  std::unique_ptr<InstallConfigData> load(std::vector<std::string> arguments, int expected = 0) {
    // loadArguments takes the program name first, as a command line has it; tests list only what
    // follows.
    arguments.insert(arguments.begin(), "quor-setup.exe");
    // The one fake serves as both system and message sink. The object uses it again when
    // exporting, so it must not outlive the fixture.
    auto data = std::make_unique<InstallConfigData>(platform_, platform_, runtimePath_);
    EXPECT_EQ(expected, data->loadArguments(arguments));
    return data;
  }

  ScopedTempDir dir_;
  // Declared after dir_, so it is destroyed before it: the process leaves the folder before the
  // folder object goes.
  ScopedCurrentDirectory cwd_;
  std::string runtimePath_;
  FakePlatform platform_;
  std::string installCfgArgument_;
};

// Tells a default from an absent key: EULA reads as false by its default, while NO_VERIFY has
// none, so isEnabled throws and only isSwitchOn answers false.
TEST_F(InstallConfigTest, DefaultsAreTyped) {
  auto data = load({});
  EXPECT_FALSE(data->isEnabled(kInstallSilent));
  EXPECT_FALSE(data->isEnabled(kStatic));
  EXPECT_TRUE(data->isEnabled(kAutoUpdate));
  EXPECT_TRUE(data->isEnabled(kSponsors));
  EXPECT_TRUE(data->isEnabled(kWebAnalytics));
  EXPECT_FALSE(data->isEnabled(kEula));
  EXPECT_FALSE(data->isEnabled(kOemUpdate));
  EXPECT_FALSE(data->isSilent());
  EXPECT_FALSE(data->isPresent("NO_VERIFY"));
  EXPECT_FALSE(data->isSwitchOn(kNoVerify));
  EXPECT_THROW(data->isEnabled(kNoVerify), settings::Exception);
  EXPECT_THROW(data->getStringAt(kInstallDir), settings::Exception);
  EXPECT_EQ("", data->installerLogPath());
  EXPECT_FALSE(data->IsInstallerEnterprise());
  EXPECT_EQ(runtimePath_, data->runtimeConfigFilePath());
}

// Each row stacks the sources. With Disable in the runtime file and 1 in the install file the
// result is true; adding AUTO_UPDATE=0 as an argument makes it false again. A null installDir
// expects the key to be absent.
TEST_F(InstallConfigTest, CommandLineOverInstallFileOverRuntimeFileOverDefaults) {
  const struct {
    const char* runtime;  // null: no file
    const char* install;  // null: no INSTALLCFG
    std::vector<std::string> arguments;
    bool autoUpdate;
    const char* installDir;
  } cases[] = {
      {nullptr, nullptr, {}, true, nullptr},
      {"AUTO_UPDATE=Disable\nINSTALLDIR=C:\\runtime", nullptr, {}, false, "C:\\runtime"},
      {"AUTO_UPDATE=Disable\nINSTALLDIR=C:\\runtime",
       "AUTO_UPDATE=1\nINSTALLDIR=C:\\install",
       {},
       true,
       "C:\\install"},
      {"AUTO_UPDATE=Disable\nINSTALLDIR=C:\\runtime",
       "AUTO_UPDATE=1\nINSTALLDIR=C:\\install",
       {"AUTO_UPDATE=0", "INSTALLDIR=C:\\arg"},
       false,
       "C:\\arg"},
      {nullptr, "AUTO_UPDATE=Disable", {}, false, nullptr},
      {"AUTO_UPDATE=0", nullptr, {"auto_update=Enable"}, true, nullptr},
  };
  for (const auto& c : cases) {
    // The rows share one folder; without this, a row that has no runtime file would read the one
    // an earlier row left.
    std::remove(runtimePath_.c_str());
    if (c.runtime) writeRuntimeConfig(c.runtime);
    std::vector<std::string> arguments = c.arguments;
    if (c.install) {
      writeInstallConfig(c.install);
      // Added behind the row's own arguments, yet the file still ranks below them: precedence goes
      // by source, not by position.
      arguments.push_back(installCfgArgument_);
    }
    auto data = load(arguments);
    EXPECT_EQ(c.autoUpdate, data->isEnabled(kAutoUpdate)) << c.arguments.size();
    if (c.installDir) {
      EXPECT_EQ(c.installDir, data->getStringAt(kInstallDir));
    } else {
      EXPECT_FALSE(data->isPresent("INSTALLDIR"));
    }
  }

  // The command line wins over the file in the other direction too.
  writeInstallConfig("INSTALL_SILENT=Disable");
  EXPECT_TRUE(load({"INSTALL_SILENT=1", installCfgArgument_})->isEnabled(kInstallSilent));
}

// Keys are matched in any letter case but stored under the table's name. The level VH reads as 4,
// and 0x407 is 4 * 256 + 7 = 1031.
TEST_F(InstallConfigTest, LetterCaseOfKeysAndValues) {
  auto data = load({"install_silent=Enable", "web_quor_security_level=VH", "/LANG=0x407"});
  EXPECT_TRUE(data->isEnabled(kInstallSilent));
  EXPECT_TRUE(data->isPresent("INSTALL_SILENT"));
  EXPECT_FALSE(data->isPresent("install_silent"));
  EXPECT_EQ(4, data->getIntAt(kWebQuorSecurityLevel));
  EXPECT_EQ(1031, data->getIntAt(kLang));

  for (const char* refused :
       {"INSTALL_SILENT=enable", "INSTALL_SILENT=ENABLE", "INSTALL_SILENT=yes",
        "WEB_QUOR_SECURITY_LEVEL=m", "WEB_QUOR_SECURITY_LEVEL=5", "/lang=German"}) {
    ScopedLogCapture log;
    platform_.boxes.clear();
    load({refused}, 313);
    EXPECT_TRUE(log.contains(std::string("Loading arg ") + refused + " failed with 313"))
        << refused;
    // The box quotes the argument as typed and ends each one with a semicolon; the second place of
    // the message stays empty.
    EXPECT_EQ(std::vector<std::string>{(tag(IDS_CONFIG_SWITCH_ERRORS) + " \"") + refused + "\";|"},
              platform_.boxes);
  }

  // The same rules in a file: the refused line is named.
  writeRuntimeConfig("# written by hand\nauto_update=Disable\nEULA=enable\n");
  platform_.boxes.clear();
  load({}, 313);
  EXPECT_EQ(std::vector<std::string>{tag(IDS_CONFIG_MALFORMED) + " " + runtimePath_ + "|3"},
            platform_.boxes);
}

// /l*v takes the next argument as the log path, blanks included, so that one is not matched as an
// argument itself; /lang after it is read normally.
TEST_F(InstallConfigTest, Switches) {
  auto data = load({"/s", "/h", "-no_override", "/qn", "ADDLOCAL=x", "REBOOT=ReallySuppress",
                    "/l*v", "C:\\logs\\msi log.txt", "/lang=1031"});
  EXPECT_TRUE(data->isSilent());
  for (const char* name : {"/s", "/h", "-no_override", "/q", "/l"}) {
    EXPECT_TRUE(data->isPresent(name)) << name;
  }
  // A prefix match is stored under the table's name /q. The spelling /qn lives on only in
  // MSI_CMDLINE.
  EXPECT_FALSE(data->isPresent("/qn"));
  EXPECT_FALSE(data->isPresent("-download"));
  EXPECT_EQ("x", data->getStringAt(kAddLocal));
  // The parts follow the order of the arguments. /l*v is not among them, as its path is kept apart
  // in installerLogPath.
  EXPECT_EQ("/qn ADDLOCAL=\"x\" REBOOT=\"ReallySuppress\"", data->getStringAt(kMsiCmdLine));
  EXPECT_EQ("C:\\logs\\msi log.txt", data->installerLogPath());
  EXPECT_EQ(1031, data->getIntAt(kLang));

  // Three ways lead to a silent run: /s, -download and INSTALL_SILENT enabled.
  EXPECT_TRUE(load({"-download"})->isSilent());
  EXPECT_TRUE(load({"INSTALL_SILENT=1"})->isSilent());
  EXPECT_FALSE(load({"INSTALL_SILENT=0"})->isSilent());
  EXPECT_FALSE(load({"", "STATIC=1", ""})->isSilent());  // empty arguments are skipped
}

// Usage and silence are independent: /? alone is not silent, and with /s both settings are true.
TEST_F(InstallConfigTest, TheUsageSwitches) {
  for (const char* usage : {"/?", "/help"}) {
    auto data = load({usage});
    EXPECT_TRUE(data->isPresent(usage)) << usage;
    EXPECT_FALSE(data->isSilent()) << usage;
    EXPECT_TRUE(readRunSettings(*data).showUsage) << usage;
    EXPECT_TRUE(readRunSettings(*load({"/s", usage})).silent) << usage;
    EXPECT_TRUE(readRunSettings(*load({"/s", usage})).showUsage) << usage;
  }
  EXPECT_FALSE(readRunSettings(*load({"/s"})).showUsage);
  // Exact switches: neither another letter case nor a value.
  load({"/HELP"}, 313);
  load({"/?=1"}, 313);
  load({"/??"}, 313);
  // The loads before these three were accepted and raised no box, so the list needs no clearing.
  EXPECT_EQ(3u, platform_.boxes.size());  // each refused in its box
}

// Loading goes on after a refused argument, so that one message can name them all in the order
// given; STATIC=1 is valid and not listed. /l stands last and has no path after it. /S matches the
// switch /s but is refused for its letter case.
TEST_F(InstallConfigTest, RejectedArgumentsAreListedInOneMessage) {
  ScopedLogCapture log;
  load({"bogus", "/S", "INSTALL_SILENT", "/s=1", "INSTALLDIR=relative\\path", "STATIC=1", "/l"},
       313);
  EXPECT_TRUE(log.contains("arg bogus is not supported"));
  EXPECT_TRUE(log.contains("Loading arg /S failed with 313"));
  EXPECT_TRUE(log.contains("arg INSTALL_SILENT is not supported"));
  EXPECT_TRUE(log.contains("arg /s=1 is not supported"));
  EXPECT_TRUE(log.contains("Loading arg INSTALLDIR=relative\\path failed with 313"));
  EXPECT_TRUE(log.contains("arg /l is incorrect"));
  EXPECT_TRUE(log.contains("Error occurred while importing important args. Exiting installer."));
  const std::string message =
      tag(IDS_CONFIG_SWITCH_ERRORS) +
      " \"bogus\";\"/S\";\"INSTALL_SILENT\";\"/s=1\";\"INSTALLDIR=relative\\path\";\"/l\";|";
  EXPECT_TRUE(log.contains(message));
  EXPECT_EQ(std::vector<std::string>{message}, platform_.boxes);

  // A silent run says the same in the log only.
  platform_.boxes.clear();
  // /s comes after the refused argument and still suppresses the box, so silence is settled from
  // the whole command line.
  load({"bogus", "/s"}, 313);
  EXPECT_TRUE(platform_.boxes.empty());
  EXPECT_TRUE(load({"INSTALLDIR=C:\\X\\Y"})->isPresent("INSTALLDIR"));
}

// If the argument were taken as configuration text, the part after the break would be a second
// setting.
TEST_F(InstallConfigTest, AnArgumentWithALineBreakIsNotSupported) {
  for (const char* argument : {"STATIC=1\nAUTO_UPDATE=Disable", "STATIC=1\rAUTO_UPDATE=Disable",
                               "/s\nAUTO_UPDATE=Disable"}) {
    ScopedLogCapture log;
    auto data = std::make_unique<InstallConfigData>(platform_, platform_, runtimePath_);
    EXPECT_EQ(313, data->loadArguments({"quor-setup.exe", argument}));
    // The log writes the line break escaped: the argument cannot begin a record.
    EXPECT_TRUE(
        log.contains(escapeLogMessage(std::string("arg ") + argument + " is not supported")))
        << argument;
    // Still the default Enable: the part behind the line break had no effect.
    EXPECT_TRUE(data->isEnabled(kAutoUpdate));
    EXPECT_FALSE(data->isPresent("STATIC=1"));
  }
}

TEST_F(InstallConfigTest, OnlyTheSwitchesMayComeWithoutValue) {
  // A bare key in either file is a malformed line, not a key that later
  // cannot be read.
  const struct {
    const char* runtime;
    const char* install;
    std::string file;
    const char* line;
  } cases[] = {
      {"AUTO_UPDATE=Enable\nINSTALL_SILENT\n", nullptr, "runtime", "2"},
      {nullptr, "STATIC=1\n\n  NO_VERIFY  \n", "install", "3"},
      {nullptr, "/s\n", "install", "1"},
      {"-download", nullptr, "runtime", "1"},
  };
  for (const auto& c : cases) {
    std::remove(runtimePath_.c_str());
    std::vector<std::string> arguments;
    if (c.runtime) writeRuntimeConfig(c.runtime);
    if (c.install) {
      writeInstallConfig(c.install);
      arguments.push_back(installCfgArgument_);
    }
    ScopedLogCapture log;
    platform_.boxes.clear();
    load(arguments, 313);
    // The box names the install file as the command line did, not by its place on disk.
    const std::string path = c.file == "runtime" ? runtimePath_ : installConfigPath(dir_);
    EXPECT_EQ(std::vector<std::string>{tag(IDS_CONFIG_MALFORMED) + " " + path + "|" + c.line},
              platform_.boxes)
        << c.file << " " << c.line;
    EXPECT_TRUE(
        log.contains("Error occurred while importing configuration settings. Exiting "
                     "installer."));
  }
}

// SPONSORS comes from the runtime file and is passed on like an argument, while keys that have
// only their default, such as AUTO_UPDATE, are left out. REBOOT goes to MSI_CMDLINE; the text
// REBOOT inside the /installmethod value stays quoted there.
TEST_F(InstallConfigTest, InstallerPropertiesAndSwitchesForTheCommandLine) {
  writeRuntimeConfig("SPONSORS=Disable\nCOUNTRYOVERRIDE=DE\n");
  auto data = load({"/s", "INSTALLDIR=C:\\Program Files\\Quor", "/installmethod=a\" REBOOT=\"Force",
                    "WEB_QUOR_SECURITY_LEVEL=M", "STATIC=1", "/qn", "REBOOT=ReallySuppress"});
  EXPECT_EQ(
      "STATIC=\"1\" SPONSORS=\"Disable\" INSTALLDIR=\"C:\\Program Files\\Quor\" "
      "/installmethod=\"a\"\" REBOOT=\"\"Force\" WEB_QUOR_SECURITY_LEVEL=\"M\"",
      data->getStringAt(kCmdLine));
  EXPECT_EQ("/qn REBOOT=\"ReallySuppress\"", data->getStringAt(kMsiCmdLine));

  // Nothing to pass: no CMDLINE, no MSI_CMDLINE.
  std::remove(runtimePath_.c_str());
  // COUNTRYOVERRIDE is no installer property, so both keys stay absent instead of holding an empty
  // text.
  auto plain = load({"COUNTRYOVERRIDE=DE"});
  EXPECT_FALSE(plain->isPresent("CMDLINE"));
  EXPECT_FALSE(plain->isPresent("MSI_CMDLINE"));
}

// Blanks and quotes in a value stay inside its own quotes: ADDLOCAL=ALL REBOOT=Force gives one
// ADDLOCAL property whose value contains the rest.
TEST_F(InstallConfigTest, OneInstallerSwitchArgumentIsOneProperty) {
  struct Case {
    std::vector<std::string> arguments;
    const char* msiCmdLine;
  } cases[] = {
      {{"ADDLOCAL=ALL REBOOT=Force INSTALLDIR=\\\\server\\share"},
       "ADDLOCAL=\"ALL REBOOT=Force INSTALLDIR=\\\\server\\share\""},
      {{"REBOOT=a\" INSTALLDIR=\"C:\\Evil"}, "REBOOT=\"a\"\" INSTALLDIR=\"\"C:\\Evil\""},
      {{"addlocal:x", "/qb-"}, "ADDLOCAL=\"x\" /qb-"},
      {{"ADDLOCAL="}, "ADDLOCAL=\"\""},
  };
  for (const Case& c : cases) {
    auto data = load(c.arguments);
    ASSERT_NE(nullptr, data) << c.arguments[0];
    EXPECT_EQ(c.msiCmdLine, data->getStringAt(kMsiCmdLine)) << c.arguments[0];
    // The INSTALLDIR text inside a value must not turn into a key of the configuration either.
    EXPECT_FALSE(data->isPresent("INSTALLDIR")) << c.arguments[0];
  }
  // A quiet switch has no room for properties.
  for (const char* argument : {"/qn REBOOT=Force", "/qn\tREBOOT=Force", "/qn\"REBOOT=Force"}) {
    platform_.boxes.clear();
    // A blank, a tab and a double quote each make installerSwitchText return none, and the load
    // ends with 313.
    load({argument}, 313);
  }
}

// The three exported keys come from three sources: argument, runtime file and install file.
// INSTALLDIR, NO_VERIFY and STATIC are given too but not marked persisted, and WEB_ANALYTICS has
// only its default.
TEST_F(InstallConfigTest, ExportHoldsOnlyExplicitPersistedKeys) {
  writeRuntimeConfig("EULA=1\nINSTALLDIR=C:\\r\n");
  writeInstallConfig("SPONSORS=Disable\nNO_VERIFY=1\n");
  auto data =
      load({"AUTO_UPDATE=Disable", "INSTALLDIR=C:\\x", "STATIC=1", "/s", installCfgArgument_});
  EXPECT_EQ((std::vector<std::string>{"AUTO_UPDATE", "EULA", "SPONSORS"}),
            data->exportConfig().keys());
  // The backup holds the runtime file's own keys, INSTALLDIR included, because it serves to write
  // that file back.
  EXPECT_EQ((std::vector<std::string>{"EULA", "INSTALLDIR"}), data->backupConfig().keys());
}

// The load ends with its own code, kRejectedArguments, and the box names only the key, without its
// value.
TEST_F(InstallConfigTest, EnterpriseKeysAreRefused) {
  for (const char* argument : {"USAGETRACKER_CFG=C:\\u.cfg", "DEPLOYMENT_RULE_SET=C:\\r.cfg"}) {
    ScopedLogCapture log;
    platform_.boxes.clear();
    load({argument}, kRejectedArguments);
    EXPECT_TRUE(log.contains("The param is not supported."));
    const std::string key = std::string(argument).substr(0, std::string(argument).find('='));
    EXPECT_TRUE(log.contains("CheckParams(" + key + ") failed with 3090"));
    EXPECT_EQ(std::vector<std::string>{tag(IDS_CONFIG_SWITCH_ERRORS) + " \"" + key + "\";|"},
              platform_.boxes);
  }
  // Given in a file, too.
  writeRuntimeConfig("DEPLOYMENT_RULE_SET=C:\\r.cfg\n");
  // A silent run and a key from a file change nothing in the result.
  load({"/s"}, kRejectedArguments);
}

TEST_F(InstallConfigTest, RuntimeFileProblems) {
  // Missing: fine.
  ScopedLogCapture log;
  // No runtime file is the normal state before the first export: the load succeeds and only logs
  // it.
  load({});
  EXPECT_TRUE(log.contains(
      "Runtime configuration file doesn't exist. It will be created later by settings_api."));

  const struct {
    int verdict;
    const char* content;
    int result;
    std::string box;
  } cases[] = {
      {305, nullptr, 305, tag(IDS_CONFIG_PERMISSIONS) + " " + runtimePath_ + "|"},
      {307, nullptr, 307, tag(IDS_CONFIG_READ_ERROR) + " " + runtimePath_ + "|"},
      {315, nullptr, 315, tag(IDS_CONFIG_TOO_LONG) + " " + runtimePath_ + "|"},
      {0, "AUTO_UPDATE=Enable\n\xC3", 314,
       tag(IDS_CONFIG_NOT_PLAIN_TEXT) + " " + runtimePath_ + "|"},
      {0, "AUTO_UPDATE=Enable", 0, ""},
  };
  for (const auto& c : cases) {
    // The first three rows force a verdict and need no file. The last two set it to 0, so the
    // content decides: a byte above 0x7F gives 314, plain ASCII text loads.
    platform_.runtimeVerdict = c.verdict;
    if (c.content) writeRuntimeConfig(c.content);
    platform_.boxes.clear();
    ScopedLogCapture caseLog;
    load({}, c.result);
    if (c.result != 0) {
      EXPECT_EQ(std::vector<std::string>{c.box}, platform_.boxes) << c.result;
      EXPECT_TRUE(caseLog.contains("Runtime configuration file import failed with " +
                                   std::to_string(c.result)));
    }
  }
  // A NUL would cut the text short: not plain text.
  platform_.runtimeVerdict = 0;
  // The length is given because a plain literal would end at the first NUL, after 19 characters.
  // 30 takes in that NUL, the nine characters behind it and the literal's closing NUL.
  writeRuntimeConfig(std::string("AUTO_UPDATE=Enable\n\0STATIC=1\n", 30));
  load({"/s"}, 314);
}

TEST_F(InstallConfigTest, InstallFileProblems) {
  platform_.boxes.clear();
  const std::string missing = installConfigPath(dir_) + ".missing";
  // Unlike the runtime file, an install file named on the command line has to exist.
  load({"INSTALLCFG=" + missing}, 304);
  EXPECT_EQ(std::vector<std::string>{tag(IDS_CONFIG_CANNOT_OPEN) + " " + missing + "|"},
            platform_.boxes);
  // 1024 * 1024 = 1048576 bytes are already too long. The text is a single comment line, so only
  // its size can be refused.
  writeInstallConfig(std::string(1048576, '#'));
  platform_.boxes.clear();
  load({installCfgArgument_}, 315);
  EXPECT_EQ(
      std::vector<std::string>{tag(IDS_CONFIG_TOO_LONG) + " " + installConfigPath(dir_) + "|"},
      platform_.boxes);
}

// The first table holds the defaults with the arguments on top. The backup is empty without a
// runtime file, and the export has only AUTO_UPDATE, since INSTALL_SILENT has just its default and
// /s is not persisted.
TEST_F(InstallConfigTest, LogTablesAndSteps) {
  ScopedLogCapture log;
  load({"/s", "AUTO_UPDATE=Disable"});
  const std::vector<std::string> expected = {
      "-->Loading Important args...",
      "...Importing command line arguments",
      "|------Important args config (TMP)--------|\n\n"
      "INSTALL_SILENT = Disable\nSTATIC = Disable\nAUTO_UPDATE = Disable\nSPONSORS = Enable\n"
      "WEB_ANALYTICS = Enable\nEULA = Disable\nOEMUPDATE = Disable\n/s = 1\n"
      "|-------------------------------------|\n",
      "-->Loading Config...",
      "-->Saving backup...",
      "|------Config to backup--------|\n\n|-------------------------------------|\n",
      "-->Loading export config...",
      "-->Adding CMDLINE to config...",
      "-->Normalizing Export...",
      "|------Config to export--------|\n\nAUTO_UPDATE = Disable\n"
      "|-------------------------------------|\n",
  };
  std::vector<std::string> messages = log.messages();
  std::size_t next = 0;
  // A table's line breaks are written escaped; its last line end stays.
  for (const std::string& message : messages) {
    std::string text = message;
    // The log ends a message with a carriage return and line feed; it is put back to a line feed
    // to compare with the escaped expected text.
    if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0) {
      text.replace(text.size() - 2, 2, "\n");
    }
    // Moves on only at a match, so other messages may stand between, but the expected ones must
    // come in this order.
    if (next < expected.size() && text == escapeLogMessage(expected[next])) ++next;
  }
  // On failure this shows the first expected message that was not found in its turn.
  EXPECT_EQ(expected.size(), next) << (next < expected.size() ? expected[next] : "");
  std::string defaults = escapeLogMessage("Default config settings are: \n" + defaultsText());
  if (!defaults.empty() && defaults.back() == '\n')
    defaults.replace(defaults.size() - 1, 1, "\r\n");
  EXPECT_TRUE(log.contains(defaults));
}

// The blocks share the runtime file and run in order; some start from what the block before left.
TEST_F(InstallConfigTest, ExportAndRestore) {
  // Nothing given, no file: nothing to do either way.
  {
    auto data = load({});
    EXPECT_EQ(ExportOutcome::NothingNew, data->exportRuntimeConfig());
    // With nothing exported, restoring must not create a file.
    data->restoreRuntimeConfig();
    EXPECT_FALSE(fileExists(runtimePath_));
  }
  // A new setting over the file's: written with the file's other entries,
  // and put back when the installation fails.
  {
    writeRuntimeConfig("AUTO_UPDATE=Enable\nINSTALL_SILENT=Enable\n");
    auto data = load({"AUTO_UPDATE=Disable"});
    EXPECT_EQ(ExportOutcome::Written, data->exportRuntimeConfig());
    // The export merges: INSTALL_SILENT was only in the file and is kept.
    EXPECT_EQ("AUTO_UPDATE=Disable\r\nINSTALL_SILENT=Enable\r\n", runtimeConfig());
    data->restoreRuntimeConfig();
    // The restored file is written anew from the settings, not copied back byte for byte: the line
    // feeds of the first file are now carriage return and line feed.
    EXPECT_EQ("AUTO_UPDATE=Enable\r\nINSTALL_SILENT=Enable\r\n", runtimeConfig());
  }
  // The same values as the file: nothing new.
  {
    // Relies on the block before, which left AUTO_UPDATE=Enable in the file.
    auto data = load({"AUTO_UPDATE=Enable"});
    EXPECT_EQ(ExportOutcome::NothingNew, data->exportRuntimeConfig());
  }
  // No file before: the file written is removed again on failure.
  {
    std::remove(runtimePath_.c_str());
    auto data = load({"EULA=1"});
    EXPECT_EQ(ExportOutcome::Written, data->exportRuntimeConfig());
    EXPECT_EQ("EULA=1\r\n", runtimeConfig());
    // There was no file to go back to, so restoring deletes the one just written.
    data->restoreRuntimeConfig();
    EXPECT_FALSE(fileExists(runtimePath_));
  }
  // A file with nothing persisted in it: removed, and written back on failure.
  {
    // INSTALLDIR is not a persisted key, so nothing remains to export and the file goes; the
    // backup still has the entry and brings it back.
    writeRuntimeConfig("INSTALLDIR=C:\\x\n");
    auto data = load({});
    ScopedLogCapture log;
    EXPECT_EQ(ExportOutcome::Removed, data->exportRuntimeConfig());
    EXPECT_TRUE(log.contains("Removing runtime config file IF EXIST."));
    EXPECT_FALSE(fileExists(runtimePath_));
    data->restoreRuntimeConfig();
    EXPECT_EQ("INSTALLDIR=C:\\x\r\n", runtimeConfig());
  }
  // Writing fails: the run stops, with the message.
  {
    std::remove(runtimePath_.c_str());
    auto data =
        std::make_unique<InstallConfigData>(platform_, platform_, dir_.file("missing") + "/x/cfg");
    // The path runs through a plain file as if it were a folder, so nothing can be written there.
    // Loading still succeeds, and the failure shows only at the export.
    writeFile(dir_.file("missing"), "a file in the way");
    ASSERT_EQ(0, data->loadArguments({"quor-setup.exe", "EULA=1"}));
    platform_.boxes.clear();
    ScopedLogCapture log;
    EXPECT_EQ(ExportOutcome::Failed, data->exportRuntimeConfig());
    EXPECT_TRUE(log.contains("Fails on writing to the runtime config file."));
    EXPECT_EQ(std::vector<std::string>{tag(IDS_CONFIG_INVALID_PATH) + " " +
                                       data->runtimeConfigFilePath() + "|"},
              platform_.boxes);
  }
}

// 66567 is 65536 + 1031, so a cut to 16 bits would turn it into 1031, a valid language number.
TEST_F(InstallConfigTest, LanguageNumberIsNotWrapped) {
  EXPECT_EQ(66567, load({"/lang=66567"})->getIntAt(kLang));
  EXPECT_EQ(-1, load({"/lang=-1"})->getIntAt(kLang));
  load({"/lang=99999999999"}, 313);  // beyond 32 bits
}

// Enters with one UTF-16 command line instead of a list, so the platform's splitting is part of
// the path; the other tests begin behind it.
TEST_F(InstallConfigTest, CommandLineIsSplitByThePlatform) {
  InstallConfigData data(platform_, platform_, runtimePath_);
  EXPECT_EQ(0, data.LoadConfigSettings(u"quor-setup.exe /s EULA=1"));
  EXPECT_TRUE(data.isSilent());
  EXPECT_TRUE(data.isEnabled(kEula));
}

}  // namespace
