// Writing the embedded packages to their per-user working folders, and the
// clean-up of files older installations left behind.
//
// The packages are installed with elevated rights from a folder that other
// programs of the user can write. A package is therefore held open for
// reading with read sharing only from the moment it is checked against the
// embedded bytes until the installer is done with it, and a working folder
// that is a reparse point (a junction or link that could send the file
// elsewhere) is refused.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>

#include "platform/win_handles.h"

// Windows' path limit: 259 characters and the terminating zero, counted in
// UTF-16 units as the system counts them.
constexpr std::size_t kMaxPathLength = 259;
bool FitsPathLimit(const std::string& path);

// The user's data folder, without a trailing separator: the low-integrity
// local application data folder from Vista on, the roaming application data
// folder before. Under WOW64 a folder below the system folder (the profile of
// the system account) is moved to the same place below the 32-bit system
// folder. False (logged) when the system gives none or it is longer than the
// path limit; `folder` is then untouched.
bool GetUserDataDir(std::string& folder);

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

// A file held open for reading with read sharing only: while it is held,
// nobody can write, replace, rename or delete it, and readers such as the
// Windows Installer can still open it.
class HeldFile {
 public:
  HeldFile() = default;
  HeldFile(HeldFile&&) = default;
  HeldFile& operator=(HeldFile&&) = default;

  bool isHeld() const { return isValidHandle(handle_.get()); }
  HANDLE handle() const { return handle_.get(); }
  const std::string& path() const { return path_; }

  void hold(AutoHandle handle, const std::string& path);
  void release();

 private:
  AutoHandle handle_;
  std::string path_;
};

// What extraction does with the bytes once it has them. Refuses the file's
// folder, and each of its parents below `trustedFolder`, when one is a
// reparse point; writes the bytes in chunks of 8 KiB, replacing any file;
// opens the file again for reading with read sharing only and checks through
// that handle that its SHA-256 is that of the bytes; keeps that handle in
// `held` (which first lets go of what it held). Returns 0, or the system
// error code of the step that failed with the step's text in `failedStep`;
// a refused folder or a mismatch is ERROR_FILE_CORRUPT.
DWORD WriteHeldFile(const void* data, std::size_t size, const std::string& path,
                    const std::string& trustedFolder, HeldFile& held, std::string& failedStep);

// Opens `path` for reading with read sharing only and keeps it in `held`
// when it is a plain file of `expectedSize` bytes whose SHA-256 is
// `expectedDigest` (64 lower-case hexadecimal characters). Returns as
// WriteHeldFile.
DWORD HoldVerifiedFile(const std::string& path, std::size_t expectedSize,
                       const char* expectedDigest, HeldFile& held, std::string& failedStep);

// Writes resource `resourceId` of type "QUOR_INSTALLER" of `module` to
// `path` with WriteHeldFile (the user data folder trusted) and keeps it held.
// 1 when written; 0 when the resource does not exist. A file error ends the
// process through FailWithSystemMessage, also in a silent run.
int ExtractResourceToFile(HMODULE module, int resourceId, const std::string& path, HeldFile& held);

// Logs at ERROR and shows "<what> failed with error <code>: <system text>"
// for the thread's last error, in a box with the caption "Error" and an OK
// button, then ends the process with the code.
[[noreturn]] void FailWithSystemMessage(const std::string& what);

// Deletes "baseimage<family number>" in the 32-bit and then the 64-bit patch
// cache. A base image that exists but cannot be deleted throws
// std::runtime_error "DeleteFile failed" (logged).
void RemoveBaseImageCache();

// Deletes the launcher copies "quor.exe", "quorw.exe" and "quorws.exe" of
// version 9 and later, or 8 with a third number of 20 or more, from the
// system folder and, on x64 Windows, from the 32-bit system folder (at the
// next restart when they are in use). Older copies stay; so does a copy
// whose version cannot be read (logged). Never throws for a single file.
void RemoveLegacySystemLaunchers();
