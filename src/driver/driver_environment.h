// Everything the ordered installation run asks of the system and of the
// launcher's other modules. The launcher runs with SystemEnvironment; tests
// replace it to drive every decision of the run.
#pragma once

#include <cstdint>
#include <string>

#include "core/msi/action_data.h"
#include "core/report/ping_arguments.h"

namespace driver {

enum class ExportResult { NothingNew, Removed, Written, Failed };

// Dialog results shared by the native pages.
constexpr int kDialogOk = 1;
constexpr int kDialogCancel = 2;
constexpr int kDialogBack = 1029;

// Message box flags (the values of the Windows API).
constexpr unsigned kBoxIconError = 0x10;
constexpr unsigned kBoxIconInformation = 0x40;
constexpr unsigned kBoxTaskModal = 0x2000;

class DriverEnvironment {
 public:
  virtual ~DriverEnvironment() = default;

  // --- start ---
  virtual std::string commandLineText() = 0;  // the narrow command line, for the log
  virtual void removeCurrentDirectoryFromDllSearchPath() = 0;
  virtual void removeBaseImageCache() = 0;  // throws when a base image cannot be deleted
  virtual bool initCommonControls() = 0;
  virtual int messageBox(const std::string& text, const std::string& caption, unsigned flags) = 0;
  virtual std::string loadString(unsigned id) = 0;
  virtual bool isThisAFamilyUpgrade() = 0;
  virtual bool clearInstallStatus() = 0;
  virtual void setCountryText(const std::string& country) = 0;
  virtual void setMethodText(const std::string& method) = 0;
  virtual bool getLatestQpkKey(std::string& version) = 0;
  virtual bool readAuVersion(std::string& version) = 0;

  // --- configuration ---
  virtual int loadConfiguration() = 0;  // 0 on success
  virtual bool configHas(const std::string& key) = 0;
  // The key's value is not 0; throws when the key has no value.
  virtual bool configIsEnabled(const std::string& key) = 0;
  virtual std::string configText(const std::string& key) = 0;
  virtual int configNumber(const std::string& key) = 0;
  virtual std::string installerLogPath() = 0;  // the text after "/l"

  // --- language and policy ---
  virtual uint16_t preferredLanguageId() = 0;
  virtual uint16_t languageIdFromLangId(int langId) = 0;  // throws for an unsupported one
  virtual bool setPolicyValue(const std::string& name, const std::string& value) = 0;
  virtual bool deletePolicyValue(const std::string& name) = 0;

  // --- test switches ---
  virtual void showFinalDialogForTest(bool showVerifyPage) = 0;
  virtual void showProgressDialogForTest() = 0;
  virtual void showConfigErrorForTest(int code) = 0;

  // --- wizard ---
  // Shows the welcome dialog; changeFolder is the check box's state in and out.
  virtual int showWelcomeDialog(bool& changeFolder) = 0;
  virtual int showChangeFolderDialog(bool hideBack, std::string& folder) = 0;

  // --- existing installations ---
  virtual bool isInstallFlagInUse() = 0;
  virtual bool createInstallFlag() = 0;
  virtual void releaseInstallFlag() = 0;
  virtual int checkReinstallCase(bool staticInstall, bool silent) = 0;
  virtual bool isRunningAs64BitProcess() = 0;
  virtual int osLevel() = 0;
  virtual int clearMsiStatus() = 0;
  virtual int getMsiStatus(uint32_t& error, uint32_t& extendedError) = 0;
  virtual bool getProductValue(const std::string& name, std::string& value) = 0;
  virtual void setSilentInstallMarker() = 0;
  virtual void removeSilentInstallMarker() = 0;
  virtual unsigned lastError() = 0;

  // --- extraction ---
  virtual std::string prepareMsiPath(bool runningAs64Bit) = 0;
  // 1 when written, 0 when the package resource does not exist.
  virtual int extractPackage(const std::string& path) = 0;
  virtual void fetchOnlineOptions() = 0;
  virtual void removeLegacySystemLaunchers() = 0;

  // --- runtime configuration ---
  virtual ExportResult exportRuntimeConfig() = 0;
  virtual void restoreRuntimeConfig() = 0;

  // --- the installer run ---
  // The handler of the installer's messages, for every run of this process.
  virtual msi::Callback* installerMessageHandler() = 0;
  virtual int execCommand(msi::ActionData& action) = 0;
  virtual void createProgressDialog() = 0;
  virtual void hideProgressDialog() = 0;
  virtual void destroyProgressDialog() = 0;

  // --- after the run ---
  virtual void showIncompleteDialog(int exitCode) = 0;
  virtual void runRemovalSequence(RemovalReport& report) = 0;
  virtual void finishWithSecurityPrompts(const std::string& installDir, bool showVerifyPage,
                                         bool medToHigh, const std::string& method) = 0;
  virtual int installUpdater(bool oemUpdate, bool autoUpdate) = 0;
  virtual std::string readDeployStatus() = 0;
  virtual void sendStatusPing(const PingArguments& arguments) = 0;
  virtual void removeQpkMetrics() = 0;
};

}  // namespace driver
