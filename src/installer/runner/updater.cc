/*
 * Decides whether the carried updater package is to be installed and runs msiexec and the
 * registration program to do it. ExtractAndInstallUpdater makes the folders, writes the package
 * and hands its path to InstallAutoUpdate. That function builds the install command, saves the old
 * updater's settings, removes it, installs the new package, writes the settings back and registers
 * the product. The version checks share no stored answer: they read AUVersion from the registry at
 * each call, so what must be known about the old updater is asked before it is removed.
 */
#include "installer/runner/updater.h"

#include <exception>

#include "core/base/build_constants.h"
#include "core/base/exit_codes.h"
#include "core/base/log.h"
#include "core/base/tstrings.h"
#include "core/updater/au_config.h"
#include "core/version/version_details.h"
#include "installer/packages/package_extraction.h"
#include "installer/runner/au_settings_store.h"
#include "installer/shared/msiexec.h"
#include "installer/shared/time_limits.h"
#include "installer/shared/working_folders.h"
#include "platform/executor.h"
#include "platform/reg_key.h"
#include "platform/sys_error.h"
#include "platform/sys_info.h"
#include "platform/tstrings_win.h"
#include "resource_ids.h"

const char kUpdaterKeyPath[] = "SOFTWARE\\QuorSoft\\Auto Update";

namespace {

constexpr std::size_t kMaxAuVersionText = 2047;
// msiexec's command buffer: 260 characters with the terminating zero.
constexpr std::size_t kMaxMsiexecCommand = 259;
const char kFirstNewLayoutVersion[] = "2.8.0.0";

// The installed updater's version, when it can be read and is a version.
std::optional<VersionDetails::Dotted> installedVersion() {
  std::string text;
  // An unreadable value and a text that is no version both end as nullopt, so callers cannot tell
  // them apart: IsAUUpgradable takes both as leave to install, IsAUOutdated as nothing to upgrade.
  if (!GetAUVersion(text)) return std::nullopt;
  try {
    return VersionDetails::Dotted(text);
  } catch (const std::exception& e) {
    QLOG(Warning) << "The installed updater's version is not one: " << e.what();
    return std::nullopt;
  }
}

const VersionDetails::Dotted& carriedVersion() {
  // Parsed at the first call and then shared by the checks below.
  static const VersionDetails::Dotted carried(build_constants::kUpdaterVersion);
  return carried;
}

// Creates `folder` when missing: false when it cannot be made (a file of its
// name is not a folder).
bool makeFolder(const std::string& folder) {
  const std::wstring wide = tstrings::toUtf16(folder);
  if (CreateDirectoryW(wide.c_str(), nullptr)) return true;
  // Taken before GetFileAttributesW, which can overwrite the thread's last error.
  DWORD code = GetLastError();
  if (code == ERROR_ALREADY_EXISTS) {
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      return true;
    }
    // The name is taken by something that is not a folder, or its attributes cannot be read; the
    // log then speaks of a wrong directory instead of one that already exists.
    code = ERROR_DIRECTORY;
  }
  LOG_FAILED_CALL("CreateDirectory(" + folder + ")", sysErrorText(code));
  return false;
}

}  // namespace

bool GetAUVersion(std::string& version) {
  try {
    std::string read = HKLM32.open(kUpdaterKeyPath).queryString("AUVersion");
    // A longer text is cut, not refused, and the caller's string is assigned after the last step
    // that can throw.
    if (read.size() > kMaxAuVersionText) read.resize(kMaxAuVersionText);
    version = read;
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool IsAUUpgradable() {
  const auto installed = installedVersion();
  // The comparison is strict: an installed version equal to the carried one is not upgradable, so
  // the same package is not installed twice.
  return !installed || *installed < carriedVersion();
}

bool IsAUOutdated() {
  const auto installed = installedVersion();
  // Differs from IsAUUpgradable when no version is known: there are then no settings to carry over
  // and nothing to uninstall, so the answer is false.
  return installed && *installed < carriedVersion();
}

bool IsAUOlderThanQbt8() {
  const auto installed = installedVersion();
  if (!installed) {
    QLOG(Info) << "Failed to determine AU version. Most probably there is no AU installed";
    return false;
  }
  return *installed < VersionDetails::Dotted(kFirstNewLayoutVersion);
}

int UninstallAU() {
  std::string msiexec;
  if (!GetMsiexecPath(msiexec)) return exit_code::kProcessFailed;
  // Removal goes by product code, not by package path, so it works without the package the old
  // updater came from.
  const std::string command =
      tstrings::format("\"%s\" /x %s /qn", msiexec.c_str(), kUpdaterProductCode);
  return static_cast<int>(Executor::ExecProcessWithAtlMessageLoop(
      msiexec, command, time_limits::waitMs(time_limits::updater())));
}

std::optional<std::string> UpdaterInstallCommand(const std::string& msiexec,
                                                 const std::string& packagePath, bool oem,
                                                 bool enabled) {
  // The disabled form needs the blank before DISABLE=1: without it the
  // property joins the package path and msiexec finds no package (1619).
  const char* format = oem       ? "\"%s\" /i \"%s\" ALLUSERS=1 OEMUPDATE=1 /qn"
                       : enabled ? "\"%s\" /i \"%s\" ALLUSERS=1 /qn"
                                 : "\"%s\" /i \"%s\" DISABLE=1 ALLUSERS=1 /qn";
  // oem is tested before enabled: with oem true and enabled false the command has OEMUPDATE=1 and
  // no DISABLE=1.
  std::string command = tstrings::format(format, msiexec.c_str(), packagePath.c_str());
  // Counted in UTF-16 units rather than in the bytes of the string: an accented letter of two
  // bytes counts once.
  if (tstrings::toUtf16(command).size() > kMaxMsiexecCommand) {
    QLOG(Error) << "The updater's msiexec command is longer than " << kMaxMsiexecCommand
                << " characters, not run: " << command;
    return std::nullopt;
  }
  return command;
}

int InstallAutoUpdate(bool oem, const std::string& packagePath, bool enabled) {
  std::string msiexec;
  if (!GetMsiexecPath(msiexec)) {
    logit("Error: InstallAutoUpdate(), couldn't find WIPath");
    return exit_code::kUpdaterToolFailed;
  }
  if (!IsAUUpgradable()) {
    logit("AU is not upgradable - Installed version >= the bundled version.\n");
    return exit_code::kUpdaterNotNewer;
  }
  // Checked before the installed updater is removed, which a command that
  // cannot run would leave the machine without.
  const std::optional<std::string> command =
      UpdaterInstallCommand(msiexec, packagePath, oem, enabled);
  if (!command) return exit_code::kProcessFailed;

  // Kept in a variable because the answer is needed again after the removal and the installation,
  // when AUVersion no longer tells of the old updater.
  const bool upgrading = IsAUOutdated();
  au::Schedule schedule;
  bool scheduleRead = false;
  int notifyType = au::kNotifyBeforeDownload;
  if (upgrading) {
    au::Config saved =
        au::MachineConfig(IsAUOlderThanQbt8() ? au::kLayoutBefore28 : au::kLayoutFrom28);
    schedule = saved.getSchedule(&scheduleRead);
    if (!scheduleRead) {
      QLOG(Warning) << "Failed to get existing AU schedule setting.";
    }
    notifyType = saved.getNotifyType();
    UninstallAU();  // the new package's installation decides
  }

  if (oem) {
    // The OEM form whatever the configuration says.
  } else if (enabled) {
    logit("Auto Update is enabled");
  } else {
    logit("Auto Update is disabled via configuration settings");
  }
  // A wait that runs out also comes back as a non-zero code, so it ends the function below like a
  // failed installation.
  const int installed = static_cast<int>(Executor::ExecProcessWithAtlMessageLoop(
      msiexec, *command, time_limits::waitMs(time_limits::updater())));
  if (installed != 0) {
    logit("Auto Update install failed");
    return installed;
  }

  if (upgrading) {
    // Written in the new layout whichever one they were read from. A schedule that could not be
    // read is not written, so the new updater keeps its own. An exception here is logged and the
    // registration still runs.
    try {
      au::Config restored = au::MachineConfig(au::kLayoutFrom28);
      if (scheduleRead) restored.setSchedule(schedule);
      restored.setNotifyType(notifyType);
    } catch (...) {
      LOG_CURRENT_EXCEPTION_AS("InstallAutoUpdate");
    }
  }

  // Naming the common files folder can throw; that gets a code of its own, apart from a
  // registration program that ran and failed.
  try {
    const std::string program =
        SysInfo::getProgramFilesCommonX86Dir() + "\\Quor\\Quor Update\\qaureg.exe";
    const std::string arguments =
        program + tstrings::format(" -r qpk %s", build_constants::kFullVersion);
    return Executor::ExecProcessWaitForFinish(program, arguments, false,
                                              time_limits::waitMs(time_limits::updater())) == 0
               ? exit_code::kUpdaterInstalled
               : exit_code::kUpdaterToolFailed;
  } catch (...) {
    LOG_CURRENT_EXCEPTION_AS("InstallAutoUpdate");
    return exit_code::kUpdaterRegistrationThrew;
  }
}

int ExtractAndInstallUpdater(HMODULE module, bool oemUpdate, bool autoUpdate) {
  std::string userData;
  if (!GetUserDataDir(userData)) return exit_code::kUpdaterFolderFailed;
  const struct {
    const char* name;
    const char* failure;
  } levels[] = {
      {"Varkol", "Can not create the Varkol directory to extract installer files. \n"},
      {"Quor", "Can not create the Quor directory to extract installer files. \n"},
      {"AU", "Can not create the AU directory to extract installer files. \n"},
  };
  // Grows by one level per round, since CreateDirectoryW makes just the last part of a path:
  // Varkol, then Varkol\Quor, then Varkol\Quor\AU. Folders left by an earlier run pass makeFolder
  // as well.
  std::string folder = userData;
  for (const auto& level : levels) {
    folder += "\\";
    folder += level.name;
    if (!makeFolder(folder)) {
      logit(level.failure);
      return exit_code::kUpdaterFolderFailed;
    }
  }
  const std::string packagePath = GetUpdaterPackagePath(userData);
  // Held, checked, until msiexec has installed it.
  HeldFile package;
  const roles::Extraction extraction =
      ExtractResourceToFile(module, IDR_UPDATER_PACKAGE, packagePath, package);
  // A launcher without the package and a package that could not be written end with different
  // codes; in both cases msiexec is not started.
  switch (extraction.result) {
    case roles::Extraction::Written:
      break;
    case roles::Extraction::Missing:
      return exit_code::kUpdaterPackageMissing;
    case roles::Extraction::Failed:
      // The product is installed: the run's code stays, the updater waits
      // for another run.
      LOG_FAILED_CALL(extraction.failedStep, sysErrorText(extraction.code));
      return exit_code::kUpdaterFolderFailed;
  }
  return InstallAutoUpdate(oemUpdate, packagePath, autoUpdate);
}
