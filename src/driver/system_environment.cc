#include "driver/system_environment.h"

#include <commctrl.h>

#include <algorithm>
#include <stdexcept>

#include "core/base/log.h"
#include "core/locale/Locales.h"
#include "installer/existing_install.h"
#include "installer/extraction.h"
#include "installer/install_callback.h"
#include "installer/install_config_win.h"
#include "installer/install_metrics.h"
#include "installer/msi_run.h"
#include "installer/online_options.h"
#include "installer/run_texts.h"
#include "installer/status_ping.h"
#include "installer/updater.h"
#include "platform/quor_environment.h"
#include "platform/reg_key.h"
#include "platform/resources.h"
#include "platform/sys_info.h"
#include "platform/tstrings_win.h"
#include "removal/scrub_sequence.h"
#include "ui/completion_dialogs.h"
#include "ui/setup_progress_dialog.h"
#include "ui/wizard_dialogs.h"

namespace driver {
namespace {

constexpr int kProductPackageId = 103;
constexpr std::size_t kMaxRunText = 19;
constexpr std::size_t kMaxAuVersion = 127;

}  // namespace

SystemEnvironment::SystemEnvironment(HINSTANCE instance, const char* commandLine)
    : instance_(instance),
      commandLine_(commandLine ? commandLine : ""),
      configPlatform_(std::make_unique<install_config::WindowsConfigPlatform>(instance)) {}

SystemEnvironment::~SystemEnvironment() = default;

std::string SystemEnvironment::commandLineText() { return commandLine_; }

void SystemEnvironment::removeCurrentDirectoryFromDllSearchPath() { SetDllDirectoryA(""); }

void SystemEnvironment::removeBaseImageCache() { RemoveBaseImageCache(); }

bool SystemEnvironment::initCommonControls() {
  INITCOMMONCONTROLSEX controls{};
  controls.dwSize = sizeof controls;
  controls.dwICC = 0xFF;  // all the classic control classes
  return InitCommonControlsEx(&controls) != FALSE;
}

int SystemEnvironment::messageBox(const std::string& text, const std::string& caption,
                                  unsigned flags) {
  return MessageBoxW(nullptr, tstrings::toUtf16(text).c_str(), tstrings::toUtf16(caption).c_str(),
                     flags);
}

std::string SystemEnvironment::loadString(unsigned id) {
  // The resource loader picks the table's language (the user's display
  // language with its fallbacks).
  return StringResource(id, instance_).string();
}

bool SystemEnvironment::isThisAFamilyUpgrade() { return IsThisAFamilyUpgrade(); }
bool SystemEnvironment::clearInstallStatus() { return ClearInstallStatus(); }

void SystemEnvironment::setCountryText(const std::string& country) {
  runTexts().country = country.substr(0, kMaxRunText);
}

void SystemEnvironment::setMethodText(const std::string& method) {
  runTexts().method = method.substr(0, kMaxRunText);
}

bool SystemEnvironment::getLatestQpkKey(std::string& version) { return GetLatestQpkKey(version); }

bool SystemEnvironment::readAuVersion(std::string& version) {
  try {
    // The updater is a 32-bit program: its key is in the 32-bit view.
    version = HKLM32.open("SOFTWARE\\QuorSoft\\Auto Update").queryString("AUVersion");
    version.resize(std::min(version.size(), kMaxAuVersion));
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

int SystemEnvironment::loadConfiguration() {
  // A configuration that cannot even be built is an internal failure, not an
  // administrator's error: it ends the run through the driver's handler.
  config_ = std::make_unique<install_config::InstallConfigData>(*configPlatform_, *configPlatform_);
  const std::wstring commandLine = GetCommandLineW();
  return config_->LoadConfigSettings(std::u16string(commandLine.begin(), commandLine.end()));
}

install_config::InstallConfigData& SystemEnvironment::config() {
  if (!config_) throw std::logic_error("the configuration is not loaded");
  return *config_;
}

bool SystemEnvironment::configHas(const std::string& key) { return config().isPresent(key); }

bool SystemEnvironment::configIsEnabled(const std::string& key) { return config().isEnabled(key); }

std::string SystemEnvironment::configText(const std::string& key) {
  return config().getString(key);
}

int SystemEnvironment::configNumber(const std::string& key) { return config().getInt(key); }

std::string SystemEnvironment::installerLogPath() { return config().installerLogPath(); }

uint16_t SystemEnvironment::preferredLanguageId() { return Locale::preferred().langId(); }

uint16_t SystemEnvironment::languageIdFromLangId(int langId) {
  return Locale::fromLangId(langId).langId();
}

bool SystemEnvironment::setPolicyValue(const std::string& name, const std::string& value) {
  return SetPolicyValue(&value, name);
}

bool SystemEnvironment::deletePolicyValue(const std::string& name) {
  return SetPolicyValue(nullptr, name);
}

void SystemEnvironment::showFinalDialogForTest(bool showVerifyPage) {
  ShowCompletionDialogAlone(showVerifyPage);
}

void SystemEnvironment::showProgressDialogForTest() { CSetupProgressDialog().showModal(); }

void SystemEnvironment::showConfigErrorForTest(int code) {
  // A silent run shows no box, not even for the test key.
  config().reportConfigError(code, &config().workingConfig(), "<path_to_config_file>",
                             config().isSilent());
}

int SystemEnvironment::showWelcomeDialog(bool& changeFolder) {
  return ShowWelcomeDialog(changeFolder);
}

int SystemEnvironment::showChangeFolderDialog(bool hideBack, std::string& folder) {
  return ShowChangeFolderDialog(hideBack, folder);
}

bool SystemEnvironment::isInstallFlagInUse() { return IsInstallFlagInUse(); }
bool SystemEnvironment::createInstallFlag() { return CreateInstallFlag(); }
void SystemEnvironment::releaseInstallFlag() { ReleaseInstallFlag(); }

int SystemEnvironment::checkReinstallCase(bool staticInstall, bool silent) {
  return CheckReinstallCase(staticInstall, silent);
}

bool SystemEnvironment::isRunningAs64BitProcess() {
  return SysInfo::is64bitOS() && !SysInfo::isWow64();
}

int SystemEnvironment::osLevel() { return SysInfo::startupOsLevel(); }

int SystemEnvironment::clearMsiStatus() { return ClearMSIStatus(); }

int SystemEnvironment::getMsiStatus(uint32_t& error, uint32_t& extendedError) {
  DWORD e = 0, x = 0;
  int result = GetMSIStatus(e, x);
  error = e;
  extendedError = x;
  return result;
}

bool SystemEnvironment::getProductValue(const std::string& name, std::string& value) {
  return GetProductValue(name, value);
}

void SystemEnvironment::setSilentInstallMarker() { SetSilentInstallMarker(); }
void SystemEnvironment::removeSilentInstallMarker() { RemoveSilentInstallMarker(); }
unsigned SystemEnvironment::lastError() { return GetLastError(); }

std::string SystemEnvironment::prepareMsiPath(bool runningAs64Bit) {
  return PrepareMsiPath(runningAs64Bit);
}

int SystemEnvironment::extractPackage(const std::string& path) {
  return ExtractResourceToFile(instance_, kProductPackageId, path, package_);
}

void SystemEnvironment::fetchOnlineOptions() {
  std::string offlineOptions;
  GetOptionsFromXmlIfOnline(offlineOptions);
}

void SystemEnvironment::removeLegacySystemLaunchers() { RemoveLegacySystemLaunchers(); }

ExportResult SystemEnvironment::exportRuntimeConfig() {
  switch (config().exportRuntimeConfig()) {
    case install_config::ExportOutcome::NothingNew:
      return ExportResult::NothingNew;
    case install_config::ExportOutcome::Removed:
      return ExportResult::Removed;
    case install_config::ExportOutcome::Written:
      return ExportResult::Written;
    case install_config::ExportOutcome::Failed:
      break;
  }
  return ExportResult::Failed;
}

void SystemEnvironment::restoreRuntimeConfig() { config().restoreRuntimeConfig(); }

msi::Callback* SystemEnvironment::installerMessageHandler() {
  if (!installCallback_) installCallback_ = std::make_unique<InstallCallback>();
  return installCallback_.get();
}

int SystemEnvironment::execCommand(msi::ActionData& action) { return ExecCommand(action); }

void SystemEnvironment::createProgressDialog() {
  progressDialog_ = std::make_unique<CSetupProgressDialog>();
  progressDialog_->createModeless();
}

void SystemEnvironment::hideProgressDialog() {
  if (progressDialog_) progressDialog_->hide();
}

void SystemEnvironment::destroyProgressDialog() {
  if (progressDialog_) progressDialog_->destroy();
  progressDialog_.reset();
}

void SystemEnvironment::showIncompleteDialog(int exitCode) { ShowIncompleteDialog(exitCode); }

void SystemEnvironment::runRemovalSequence(RemovalReport& report) { qscrub::runSequence(report); }

void SystemEnvironment::finishWithSecurityPrompts(const std::string& installDir,
                                                  bool showVerifyPage, bool medToHigh,
                                                  const std::string& method) {
  FinishUIInstallationWithSecurityPrompts(installDir, showVerifyPage, medToHigh, method);
}

int SystemEnvironment::installUpdater(bool oemUpdate, bool autoUpdate) {
  return ExtractAndInstallUpdater(instance_, oemUpdate, autoUpdate);
}

std::string SystemEnvironment::readDeployStatus() { return ReadDeployStatus(); }

void SystemEnvironment::sendStatusPing(const PingArguments& arguments) {
  SendHeadRequest(arguments);
}

void SystemEnvironment::removeQpkMetrics() { RemoveQpkMetrics(); }

}  // namespace driver
