// The codes a run ends with and reports: the process exit code, the results
// the status ping carries, and the updater installation's results. Named
// once here for the driver, the installer run, the updater and the ping.
#pragma once

namespace exit_code {

// --- the process exit code ------------------------------------------------
// The package ran successfully, the user cancelled, a test switch ran, or a
// newer build of this version is installed.
constexpr int kSuccess = 0;
// The package never ran: its resource is missing, or an exception ended the
// run before it.
constexpr int kNothingRan = 1;
// Another installation is in progress, the reinstall was refused, or the
// install flag could not be taken.
constexpr int kRefused = -1;
// The configuration could not be loaded or written.
constexpr int kConfigurationError = -80;
// Any other code is the installer's (a Windows Installer code, or a registry
// code from clearing the installer status), or the system error of a failed
// extraction.

// The package was installed and Windows must be restarted to finish
// (ERROR_SUCCESS_REBOOT_REQUIRED), or the installer has begun the restart
// (ERROR_SUCCESS_REBOOT_INITIATED): successes that deployment tools read as
// "installed, restart required". The run ends with the code.
constexpr int kSuccessRestartRequired = 3010;
constexpr int kSuccessRestartInitiated = 1641;

// Whether the installer's code says the product was installed.
constexpr bool isSuccess(int code) {
  return code == kSuccess || code == kSuccessRestartRequired || code == kSuccessRestartInitiated;
}
// Whether an installed product waits for Windows to restart.
constexpr bool needsRestart(int code) {
  return code == kSuccessRestartRequired || code == kSuccessRestartInitiated;
}

// The installer run failed without a code of its own (ERROR_INSTALL_FAILURE).
constexpr int kInstallFailure = 1603;
// A program could not be started (ERROR_FUNCTION_FAILED).
constexpr int kProcessFailed = 1627;

// --- results only the status ping reports ----------------------------------
// The user cancelled the destination folder dialog (the exit code is 0).
constexpr int kChangeFolderCancelled = -20;

// --- the updater installation's results ------------------------------------
constexpr int kUpdaterInstalled = 0;
constexpr int kUpdaterFolderFailed = -1;  // its working folder could not be made
constexpr int kUpdaterNotNewer = -2;      // the installed updater is as new or newer
constexpr int kUpdaterToolFailed = -3;    // msiexec.exe not found, or registration failed
constexpr int kUpdaterRegistrationThrew = -4;
constexpr int kUpdaterPackageMissing = -5;  // the launcher carries no updater package
constexpr int kUpdaterNotAttempted =
    -99;  // the run did not try (it failed, or the step is not built)

// --- what each process exit code tells a deployment tool -------------------
// The one table of the codes a run can end with, as the administrator's guide
// shows them (docs/deploying.md is written from it, tools/update-guide): the
// launcher's own codes, the Windows Installer's codes a run passes on, and
// the system's codes of a failed extraction.

// What a deployment tool makes of a code.
enum class Verdict {
  Success,             // installed (or nothing to do)
  SuccessWithRestart,  // installed; a restart of the machine completes it
  RetryLater,          // something else is busy: the same run may succeed later
  Failure,             // not installed; the cause must be fixed first
};

// Where a code comes from.
enum class Origin {
  Launcher,   // the launcher's own decision
  Installer,  // the Windows Installer's result, passed on unchanged
  System,     // the system's error of a failed step (writing the package)
};

struct ExitCodeEntry {
  int code;
  const char* name;
  Origin origin;
  Verdict verdict;
  const char* meaning;  // what happened, for an administrator
  const char* action;   // what a deployment tool or its administrator does
};

inline constexpr ExitCodeEntry kExitCodeTable[] = {
    {kSuccess, "success", Origin::Launcher, Verdict::Success,
     "The product was installed. Also: a newer build of this version is already installed "
     "(nothing was changed), the user cancelled an interactive run, or the usage (/?) was shown.",
     "Count the machine as done."},
    {kNothingRan, "nothing ran", Origin::Launcher, Verdict::Failure,
     "The package never ran: the launcher carries no package, or an unexpected error ended the "
     "run before the package (the log has an \"Exception with message\" record).",
     "Read the log; run the launcher again once the cause is known."},
    {kRefused, "refused", Origin::Launcher, Verdict::RetryLater,
     "Another installation of Quor is in progress, or its install flag could not be taken; or an "
     "installation of this version made with STATIC cannot be installed again.",
     "Retry later. When it repeats, read the log: a static installation of this version must be "
     "uninstalled first."},
    {kConfigurationError, "configuration error", Origin::Launcher, Verdict::Failure,
     "The configuration was refused: an unknown or malformed argument, an install configuration "
     "file that cannot be read or has a bad line, a runtime configuration file that is refused, "
     "or the runtime configuration file could not be written.",
     "Fix the command line or the file the log names; a retry alone does not help."},
    {1601, "ERROR_INSTALL_SERVICE_FAILURE", Origin::Installer, Verdict::RetryLater,
     "The Windows Installer service could not be reached.", "Retry later."},
    {1602, "ERROR_INSTALL_USEREXIT", Origin::Installer, Verdict::Failure,
     "The installation was cancelled while the package ran.",
     "Not installed; run again when it may not be cancelled."},
    {kInstallFailure, "ERROR_INSTALL_FAILURE", Origin::Installer, Verdict::Failure,
     "The package failed during the installation and rolled back.",
     "Not installed; read the installer's log (/l) and the launcher's log."},
    {1618, "ERROR_INSTALL_ALREADY_RUNNING", Origin::Installer, Verdict::RetryLater,
     "Another Windows Installer installation was running.", "Retry later."},
    {1619, "ERROR_INSTALL_PACKAGE_OPEN_FAILED", Origin::Installer, Verdict::Failure,
     "The package written to the working folder could not be opened.",
     "Not installed; check the user's working folder and the security software."},
    {1625, "ERROR_INSTALL_PACKAGE_REJECTED", Origin::Installer, Verdict::Failure,
     "A system policy forbids this installation.", "Not installed; check the machine's policy."},
    {kProcessFailed, "ERROR_FUNCTION_FAILED", Origin::Installer, Verdict::Failure,
     "A program the installation needed could not be started.",
     "Not installed; read the installer's log."},
    {1638, "ERROR_PRODUCT_VERSION", Origin::Installer, Verdict::Failure,
     "Another version of this product is already installed.",
     "Nothing was changed; uninstall that version first if this one is wanted."},
    {kSuccessRestartInitiated, "ERROR_SUCCESS_REBOOT_INITIATED", Origin::Installer,
     Verdict::SuccessWithRestart,
     "The product was installed and the Windows Installer started a restart of the machine.",
     "Count the machine as done; expect it to restart."},
    {kSuccessRestartRequired, "ERROR_SUCCESS_REBOOT_REQUIRED", Origin::Installer,
     Verdict::SuccessWithRestart,
     "The product was installed; a restart of the machine completes the installation.",
     "Count the machine as done and schedule a restart."},
    {3, "ERROR_PATH_NOT_FOUND", Origin::System, Verdict::Failure,
     "The package could not be written: the user's working folder could not be made or found.",
     "Not installed; check that the user running the launcher has a profile."},
    {5, "ERROR_ACCESS_DENIED", Origin::System, Verdict::Failure,
     "The package could not be written to the working folder (no access), or the installer's "
     "status values under the product key could not be cleared.",
     "Not installed; read the log's \"failed with\" record."},
    {32, "ERROR_SHARING_VIOLATION", Origin::System, Verdict::RetryLater,
     "Another program held the package file in the working folder.", "Retry later."},
    {112, "ERROR_DISK_FULL", Origin::System, Verdict::Failure,
     "The disk of the user's profile is full.", "Free space, then run again."},
    {1392, "ERROR_FILE_CORRUPT", Origin::System, Verdict::Failure,
     "A folder of the working folder's path is a link or junction, which the launcher refuses, "
     "or the written package did not read back as written.",
     "Not installed; remove the link below the user's data folder, then run again."},
};

// The entry of `code`, or null for a code the table does not name (another
// code of the Windows Installer or the system).
inline const ExitCodeEntry* exitCodeEntry(int code) {
  for (const ExitCodeEntry& entry : kExitCodeTable) {
    if (entry.code == code) return &entry;
  }
  return nullptr;
}

}  // namespace exit_code
