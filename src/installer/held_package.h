// Writing an embedded package to its working folder and holding it.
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

#include "installer/package_store.h"
#include "platform/win_handles.h"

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

// Refuses the file's folder, and each of its parents below `trustedFolder`,
// when one is a reparse point; writes the bytes in chunks of 8 KiB,
// replacing any file; then holds it with HoldVerifiedFile (`held` first lets
// go of what it held). Returns 0, or the system error code of the step that
// failed with the step's text in `failedStep`; a refused folder or a
// mismatch is ERROR_FILE_CORRUPT.
[[nodiscard]] DWORD WriteHeldFile(const void* data, std::size_t size, const std::string& path,
                                  const std::string& trustedFolder, HeldFile& held,
                                  std::string& failedStep);

// Opens `path` for reading with read sharing only and keeps it in `held`
// when it is a plain file whose bytes, read through that handle, are
// exactly the `size` bytes at `expected`: one pass over the file, and what
// is compared is what the installer will read. Returns as WriteHeldFile.
[[nodiscard]] DWORD HoldVerifiedFile(const std::string& path, const void* expected,
                                     std::size_t size, HeldFile& held, std::string& failedStep);

// Writes resource `resourceId` of type "QUOR_INSTALLER" of `module` to
// `path` with WriteHeldFile (the user data folder trusted) and keeps it held:
// Written; Missing when the resource does not exist; Failed with the step and
// the system's code.
[[nodiscard]] Extraction ExtractResourceToFile(HMODULE module, int resourceId,
                                               const std::string& path, HeldFile& held);
