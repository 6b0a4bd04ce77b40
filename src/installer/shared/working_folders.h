// The per-user folders the launcher writes its packages to, and the Windows
// path limit every path it forms is held to.
#pragma once

#include <string>

// The user's data folder, without a trailing separator: the low-integrity
// local application data folder from Vista on, the roaming application data
// folder before. Under WOW64 a folder below the system folder (the profile of
// the system account) is moved to the same place below the 32-bit system
// folder. False (logged) when the system gives none or it is longer than the
// path limit; `folder` is then untouched.
[[nodiscard]] bool GetUserDataDir(std::string& folder);

// The working folders and files below a user data folder:
//   <user data>\Mox\Quor\qpk<product version>[_x64]                  product working folder
//   <user data>\Mox\Quor\qpk<product version>[_x64]\qpk<version>.msi  package path
//   <user data>\Varkol\Quor\AU                                      updater folder
//   <user data>\Varkol\Quor\AU\au.msi                               updater package path
// "_x64" is added when the launcher runs as a 64-bit process.
std::string GetProductWorkingFolder(const std::string& userDataDir, bool runningAs64Bit);
std::string GetPackagePath(const std::string& userDataDir, bool runningAs64Bit);
std::string GetUpdaterFolder(const std::string& userDataDir);
std::string GetUpdaterPackagePath(const std::string& userDataDir);

// Creates the user data folder, "Mox", "Quor" and the product working folder,
// from the outside in, ignoring errors (a missing folder shows up when the
// package is written), and returns the package path. Empty when there is no
// user data folder; a path longer than the limit is logged and returned, and
// writing to it fails.
std::string PrepareMsiPath(bool runningAs64Bit);
