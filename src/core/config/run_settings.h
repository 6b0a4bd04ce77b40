// What one installation run takes from its configuration, read once after
// the configuration loaded.
#pragma once

#include <optional>
#include <string>

namespace install_config {

class InstallConfigData;

struct RunSettings {
  // No dialog and no box ("/s", "-download" or INSTALL_SILENT).
  bool silent = false;
  // "/?" or "/help": the usage is shown and the run ends.
  bool showUsage = false;
  bool staticInstall = false;                  // STATIC, or its default
  bool autoUpdate = true;                      // AUTO_UPDATE, or its default
  bool oemUpdate = false;                      // OEMUPDATE present and true
  bool webAnalytics = true;                    // WEB_ANALYTICS, or its default
  bool showVerifyPage = true;                  // unless NO_VERIFY is present and true
  bool launchedFromQbt = false;                // LAUNCHEDFROMQBT present and true
  std::optional<std::string> installDir;       // INSTALLDIR
  std::optional<std::string> countryOverride;  // COUNTRYOVERRIDE
  std::optional<int> languageId;               // /lang
  std::optional<int> securityLevel;            // WEB_QUOR_SECURITY_LEVEL
  // MSI_CMDLINE, then a blank and CMDLINE, each when present.
  std::string baseCommandLine;
  std::string installerLogPath;  // the text after "/l"; empty: no installer log

  // The test switches, each present and true; the driver picks the one that
  // runs.
  struct TestSwitches {
    bool finalDialog = false;
    bool progressDialog = false;
    bool welcomeDialog = false;
    bool changeDialog = false;
    std::optional<int> configFileError;  // TEST_CONFIG_FILE_ERRORS
  } test;
};

// Reads the settings of a loaded configuration. Throws settings::Exception
// when a key the run reads has no fitting value.
RunSettings readRunSettings(const InstallConfigData& config);

}  // namespace install_config
