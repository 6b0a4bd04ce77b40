#include "core/config/install_configuration.h"

#include <gtest/gtest.h>

#include <functional>

#include "resource_ids.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace {

using namespace install_config;
using test_support::fileExists;
using test_support::readFile;
using test_support::ScopedLogCapture;
using test_support::ScopedTempDir;

// Arguments split at blanks; messages recorded; files on disk.
class FakeSystem : public ConfigPlatform, public MessageSink {
 public:
  bool splitCommandLine(const std::u16string& commandLine,
                        std::vector<std::string>& arguments) override {
    std::string text(commandLine.begin(), commandLine.end());
    std::size_t start = 0;
    for (;;) {
      const std::size_t end = text.find(' ', start);
      arguments.push_back(text.substr(start, end - start));
      if (end == std::string::npos) return true;
      start = end + 1;
    }
  }
  int readRuntimeConfigFile(const std::string& path, std::string& bytes) override {
    if (!fileExists(path)) return 304;
    bytes = readFile(path);
    return 0;
  }
  bool canOpenForReading(const std::string& path) override { return fileExists(path); }
  bool deleteFile(const std::string& path) override {
    std::remove(path.c_str());
    return true;
  }
  std::string loadString(unsigned id) override { return std::to_string(id) + " %s"; }
  void showErrorBox(const std::string& text, const std::string&) override { boxes.push_back(text); }

  std::vector<std::string> boxes;
};

class RunConfigurationTest : public testing::Test {
 protected:
  // Loads "quor-setup.exe <arguments>"; the settings, or what a failed load
  // left in them.
  RunSettings load(const std::string& arguments, int expected = 0) {
    configuration_ = std::make_unique<InstallConfiguration>(
        system_, system_, toUtf16("quor-setup.exe" + (arguments.empty() ? "" : " " + arguments)),
        runtimePath_);
    RunSettings settings;
    settings.baseCommandLine = "untouched";
    EXPECT_EQ(expected, configuration_->load(settings)) << arguments;
    return settings;
  }

  static std::u16string toUtf16(const std::string& text) {
    return std::u16string(text.begin(), text.end());
  }

  ScopedTempDir dir_;
  const std::string runtimePath_ = dir_.file("quor.settings.cfg");
  FakeSystem system_;
  std::unique_ptr<InstallConfiguration> configuration_;
};

TEST_F(RunConfigurationTest, DefaultsOfARunWithoutArguments) {
  const RunSettings s = load("");
  EXPECT_FALSE(s.silent);
  EXPECT_FALSE(s.staticInstall);
  EXPECT_TRUE(s.autoUpdate);
  EXPECT_TRUE(s.webAnalytics);
  EXPECT_FALSE(s.oemUpdate);
  EXPECT_TRUE(s.showVerifyPage);
  EXPECT_FALSE(s.launchedFromQbt);
  EXPECT_FALSE(s.installDir || s.countryOverride || s.languageId || s.securityLevel);
  EXPECT_EQ("", s.baseCommandLine);
  EXPECT_EQ("", s.installerLogPath);
  EXPECT_FALSE(s.test.finalDialog || s.test.progressDialog || s.test.welcomeDialog ||
               s.test.changeDialog || s.test.configFileError);
}

TEST_F(RunConfigurationTest, WhatMakesARunSilent) {
  const struct {
    const char* arguments;
    bool silent;
  } cases[] = {
      {"/s", true},
      {"-download", true},
      {"INSTALL_SILENT=1", true},
      {"INSTALL_SILENT=Enable", true},
      {"INSTALL_SILENT=0", false},
      {"/h", false},
      {"/qn", false},  // the installer's own switch says nothing about the launcher
  };
  for (const auto& c : cases) EXPECT_EQ(c.silent, load(c.arguments).silent) << c.arguments;
}

TEST_F(RunConfigurationTest, TypedValuesOfTheKeysTheRunReads) {
  using Check = std::function<bool(const RunSettings&)>;
  const struct {
    const char* arguments;
    Check check;
  } cases[] = {
      {"STATIC=1", [](const RunSettings& s) { return s.staticInstall; }},
      {"AUTO_UPDATE=Disable", [](const RunSettings& s) { return !s.autoUpdate; }},
      {"WEB_ANALYTICS=Disable", [](const RunSettings& s) { return !s.webAnalytics; }},
      {"OEMUPDATE=Enable", [](const RunSettings& s) { return s.oemUpdate; }},
      {"NO_VERIFY=1", [](const RunSettings& s) { return !s.showVerifyPage; }},
      {"NO_VERIFY=0", [](const RunSettings& s) { return s.showVerifyPage; }},
      {"LAUNCHEDFROMQBT=1", [](const RunSettings& s) { return s.launchedFromQbt; }},
      {"INSTALLDIR=C:\\Quor\\Here",
       [](const RunSettings& s) { return s.installDir == std::string("C:\\Quor\\Here"); }},
      {"COUNTRYOVERRIDE=DE", [](const RunSettings& s) { return s.countryOverride == "DE"; }},
      {"/lang=1031", [](const RunSettings& s) { return s.languageId == 1031; }},
      {"WEB_QUOR_SECURITY_LEVEL=M", [](const RunSettings& s) { return s.securityLevel == 2; }},
      {"/l C:\\install.log",
       [](const RunSettings& s) { return s.installerLogPath == "C:\\install.log"; }},
      {"TEST_FINAL_DIALOG=1", [](const RunSettings& s) { return s.test.finalDialog; }},
      {"TEST_PROGRESS_DIALOG=1", [](const RunSettings& s) { return s.test.progressDialog; }},
      {"TEST_WELCOME_DIALOG=Enable", [](const RunSettings& s) { return s.test.welcomeDialog; }},
      {"TEST_WELCOME_DIALOG=0", [](const RunSettings& s) { return !s.test.welcomeDialog; }},
      {"TEST_CHANGE_DIALOG=1", [](const RunSettings& s) { return s.test.changeDialog; }},
      {"TEST_CONFIG_FILE_ERRORS=313",
       [](const RunSettings& s) { return s.test.configFileError == 313; }},
  };
  for (const auto& c : cases) EXPECT_TRUE(c.check(load(c.arguments))) << c.arguments;
}

TEST_F(RunConfigurationTest, BaseCommandLineIsTheInstallerSwitchesThenTheProperties) {
  EXPECT_EQ(" EULA=\"1\"", load("EULA=1").baseCommandLine);
  EXPECT_EQ("/qn REBOOT=\"ReallySuppress\"", load("/qn REBOOT=ReallySuppress").baseCommandLine);
  EXPECT_EQ("/qb! EULA=\"1\" INSTALLDIR=\"C:\\Q\"",
            load("/qb! INSTALLDIR=C:\\Q EULA=1").baseCommandLine);
}

TEST_F(RunConfigurationTest, AFailedLoadLeavesTheSettingsAlone) {
  ScopedLogCapture log;
  const RunSettings s = load("/s bogus", 313);
  EXPECT_EQ("untouched", s.baseCommandLine);
  EXPECT_FALSE(s.silent);
  EXPECT_TRUE(system_.boxes.empty());  // silent: logged only
  EXPECT_TRUE(log.contains("arg bogus is not supported"));
}

TEST_F(RunConfigurationTest, TheTestSwitchReportsLikeARealErrorAndKeepsSilentRunsQuiet) {
  for (bool silent : {false, true}) {
    system_.boxes.clear();
    ScopedLogCapture log;
    load(silent ? "/s" : "");
    configuration_->reportErrorForTest(304);
    const std::string message = std::to_string(IDS_CONFIG_CANNOT_OPEN) + " <path_to_config_file>";
    EXPECT_TRUE(log.contains(message)) << log.text();
    EXPECT_EQ(silent ? std::vector<std::string>{} : std::vector<std::string>{message},
              system_.boxes);
  }
}

TEST_F(RunConfigurationTest, ExportAndRestoreOfTheRuntimeFile) {
  load("/s AUTO_UPDATE=Disable");
  EXPECT_EQ(ExportOutcome::Written, configuration_->exportRuntimeConfig());
  EXPECT_EQ("AUTO_UPDATE=Disable\r\n", readFile(runtimePath_));
  configuration_->restoreRuntimeConfig();
  EXPECT_FALSE(fileExists(runtimePath_));
}

}  // namespace
