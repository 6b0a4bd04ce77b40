// The driver's environment on Windows: the real modules of the launcher.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "driver/driver_environment.h"
#include "installer/extraction.h"

class CSetupProgressDialog;

namespace install_config {
class InstallConfigData;
class WindowsConfigPlatform;
}  // namespace install_config

namespace driver {

class SystemEnvironment : public DriverEnvironment {
 public:
  SystemEnvironment(HINSTANCE instance, const char* commandLine);
  ~SystemEnvironment() override;

  std::string commandLineText() override;
  void removeCurrentDirectoryFromDllSearchPath() override;
  void removeBaseImageCache() override;
  bool initCommonControls() override;
  int messageBox(const std::string& text, const std::string& caption, unsigned flags) override;
  std::string loadString(unsigned id) override;
  bool isThisAFamilyUpgrade() override;
  bool clearInstallStatus() override;
  void setCountryText(const std::string& country) override;
  void setMethodText(const std::string& method) override;
  bool getLatestQpkKey(std::string& version) override;
  bool readAuVersion(std::string& version) override;

  int loadConfiguration() override;
  bool configHas(const std::string& key) override;
  bool configIsEnabled(const std::string& key) override;
  std::string configText(const std::string& key) override;
  int configNumber(const std::string& key) override;
  std::string installerLogPath() override;

  uint16_t preferredLanguageId() override;
  uint16_t languageIdFromLangId(int langId) override;
  bool setPolicyValue(const std::string& name, const std::string& value) override;
  bool deletePolicyValue(const std::string& name) override;

  void showFinalDialogForTest(bool showVerifyPage) override;
  void showProgressDialogForTest() override;
  void showConfigErrorForTest(int code) override;
  int showWelcomeDialog(bool& changeFolder) override;
  int showChangeFolderDialog(bool hideBack, std::string& folder) override;

  bool isInstallFlagInUse() override;
  bool createInstallFlag() override;
  void releaseInstallFlag() override;
  int checkReinstallCase(bool staticInstall, bool silent) override;
  bool isRunningAs64BitProcess() override;
  int osLevel() override;
  int clearMsiStatus() override;
  int getMsiStatus(uint32_t& error, uint32_t& extendedError) override;
  bool getProductValue(const std::string& name, std::string& value) override;
  void setSilentInstallMarker() override;
  void removeSilentInstallMarker() override;
  unsigned lastError() override;

  std::string prepareMsiPath(bool runningAs64Bit) override;
  int extractPackage(const std::string& path) override;
  void fetchOnlineOptions() override;
  void removeLegacySystemLaunchers() override;

  ExportResult exportRuntimeConfig() override;
  void restoreRuntimeConfig() override;

  msi::Callback* installerMessageHandler() override;
  int execCommand(msi::ActionData& action) override;
  void createProgressDialog() override;
  void hideProgressDialog() override;
  void destroyProgressDialog() override;

  void showIncompleteDialog(int exitCode) override;
  void runRemovalSequence(RemovalReport& report) override;
  void finishWithSecurityPrompts(const std::string& installDir, bool showVerifyPage, bool medToHigh,
                                 const std::string& method) override;
  int installUpdater(bool oemUpdate, bool autoUpdate) override;
  std::string readDeployStatus() override;
  void sendStatusPing(const PingArguments& arguments) override;
  void removeQpkMetrics() override;

 private:
  install_config::InstallConfigData& config();

  HINSTANCE instance_;
  std::string commandLine_;
  std::unique_ptr<install_config::WindowsConfigPlatform> configPlatform_;
  std::unique_ptr<install_config::InstallConfigData> config_;
  std::unique_ptr<CSetupProgressDialog> progressDialog_;
  std::unique_ptr<msi::Callback> installCallback_;
  // The extracted product package, held until the environment goes away so
  // that nobody can change it before the installer has read it.
  HeldFile package_;
};

}  // namespace driver
