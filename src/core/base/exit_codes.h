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

}  // namespace exit_code
