#include "core/config/run_settings.h"

#include "core/config/install_config.h"

namespace install_config {
namespace {

std::optional<std::string> textOf(const InstallConfigData& config, StringKey key) {
  if (!config.isPresent(stringKeyName(key))) return std::nullopt;
  return config.getStringAt(key);
}

// Keeps an absent key apart from one set to 0: TEST_CONFIG_FILE_ERRORS=313 gives 313, no such
// argument gives nullopt.
std::optional<int> numberOf(const InstallConfigData& config, IntKey key) {
  if (!config.isPresent(intKeyName(key))) return std::nullopt;
  return config.getIntAt(key);
}

}  // namespace

RunSettings readRunSettings(const InstallConfigData& config) {
  RunSettings settings;
  settings.silent = config.isSilent();
  settings.showUsage = config.isPresent(kUsageSwitch) || config.isPresent(kHelpSwitch);
  // Read without a presence check: the defaults always hold them.
  settings.staticInstall = config.isEnabled(kStatic);
  settings.autoUpdate = config.isEnabled(kAutoUpdate);
  settings.oemUpdate = config.isSwitchOn(kOemUpdate);
  settings.webAnalytics = config.isEnabled(kWebAnalytics);
  settings.showVerifyPage = !config.isSwitchOn(kNoVerify);
  settings.launchedFromQbt = config.isSwitchOn(kLaunchedFromQbt);
  settings.installDir = textOf(config, kInstallDir);
  settings.countryOverride = textOf(config, kCountryOverride);
  settings.languageId = numberOf(config, kLang);
  settings.securityLevel = numberOf(config, kWebQuorSecurityLevel);

  if (const auto switches = textOf(config, kMsiCmdLine)) settings.baseCommandLine = *switches;
  if (const auto properties = textOf(config, kCmdLine)) {
    settings.baseCommandLine += " " + *properties;
  }
  settings.installerLogPath = config.installerLogPath();

  settings.test.finalDialog = config.isSwitchOn(kTestFinalDialog);
  settings.test.progressDialog = config.isSwitchOn(kTestProgressDialog);
  settings.test.welcomeDialog = config.isSwitchOn(kTestWelcomeDialog);
  settings.test.changeDialog = config.isSwitchOn(kTestChangeDialog);
  settings.test.configFileError = numberOf(config, kTestConfigFileErrors);
  return settings;
}

}  // namespace install_config
