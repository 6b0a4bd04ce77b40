// Writing a file to a folder that other programs of the user can write, and
// holding it, by handle.
//
// The launcher runs with elevated rights and writes its packages (and the
// banner picture) to folders of the user; the installer opens a package by
// its path. So that the file read later is the one the launcher wrote and
// checked:
// - the folders of the path, from the user data folder down, are held open
//   without delete sharing from before the package is written until the
//   installer is done with it: none of them can be renamed, replaced or
//   removed meanwhile; one that is a reparse point (a junction or link that
//   could send the file elsewhere) is refused;
// - the file is written to a file made new: what was at its path is
//   removed without being followed, and the file is created only where none
//   exists, then checked through its handle to be an ordinary file with
//   exactly one name, before and after writing (a link planted at the path
//   never receives the bytes);
// - the file is then held open for reading with read sharing only and
//   its bytes compared with the embedded ones.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>
#include <vector>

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
  // The folders of the path held with the file, outermost first.
  std::size_t heldFolders() const { return folders_.size(); }

  void hold(AutoHandle handle, const std::string& path);
  void holdFolders(std::vector<AutoHandle> folders);
  void release();
  // Lets go of the file and takes its name away in its held folder
  // (RemoveNameInHeldFolder), then lets go of the folders. Logs a failure.
  void discard();

 private:
  AutoHandle handle_;
  std::string path_;
  std::vector<AutoHandle> folders_;
};

// Gives the open file `file` (opened with DELETE access) the name `name` in
// the folder open as `folder`, replacing what has that name as a name: a
// link there is replaced, never followed. Logs nothing (the log uses it).
// The system's error, or ERROR_SUCCESS.
[[nodiscard]] DWORD RenameInFolder(HANDLE file, HANDLE folder, const std::wstring& name);

// Opens `folder` for listing (so that its share mode counts against others)
// with read and write sharing but not delete sharing and keeps it in `held`:
// while the handle is open nobody can rename, replace or remove the folder.
// A trusted folder is opened through a link it may be; any other is opened
// as itself and refused when it is a reparse point. Returns 0; or, logged,
// ERROR_FILE_CORRUPT for a refused reparse point, ERROR_PATH_NOT_FOUND when
// it is missing or a file, else the system's code. `held` is untouched on
// failure.
[[nodiscard]] DWORD HoldFolder(const std::string& folder, bool trusted, AutoHandle& held);

// Holds `trustedFolder` and each folder below it down to `folder`, outermost
// first, in `held`: each one below `trustedFolder` is opened as itself and
// refused when it is a reparse point; with `create`, a missing one is made
// inside its parent while the parent is held, so that it cannot be made
// anywhere else. Returns 0, or as HoldFolder (`held` is untouched on failure).
[[nodiscard]] DWORD HoldFolders(const std::string& folder, const std::string& trustedFolder,
                                bool create, std::vector<AutoHandle>& held);

// Reads the file at `path`, in folders the caller holds, through one handle
// opened with read sharing only, when it is an ordinary file with one name
// (by its handle and by its name) of at most `maxSize` bytes. Returns 0 with
// the bytes; ERROR_FILE_NOT_FOUND when nothing is there; ERROR_FILE_CORRUPT
// for a link, a folder or a file with another name; ERROR_FILE_TOO_LARGE;
// else the system's code. Logs nothing for a missing file; `bytes` is
// untouched on failure.
[[nodiscard]] DWORD ReadHeldFile(const std::string& path, std::size_t maxSize,
                                 std::vector<char>& bytes);

// Takes away the name `path` in the folder held as `folder`, whatever it
// names (a file, a second name of a file, a link), without following it or
// changing what it names: a new file takes the name by its handle and goes
// when that handle closes. Returns 0 (also when nothing had the name), else
// the system's code, logged.
[[nodiscard]] DWORD RemoveNameInHeldFolder(HANDLE folder, const std::string& path);

// Holds `trustedFolder` and each folder below it down to the file's own
// (only the file's own folder when the path lies elsewhere), refusing one
// below `trustedFolder` that is a reparse point; removes what is at `path`;
// writes the bytes in chunks of 8 KiB to a file made new there; then holds
// it with HoldVerifiedFile, with the folders (`held` first lets go of what
// it held). Returns 0, or the system error code of the step that failed
// with the step's text in `failedStep`: a missing folder is
// ERROR_PATH_NOT_FOUND, a refused folder or file, or a mismatch,
// ERROR_FILE_CORRUPT.
[[nodiscard]] DWORD WriteHeldFile(const void* data, std::size_t size, const std::string& path,
                                  const std::string& trustedFolder, HeldFile& held,
                                  std::string& failedStep);

// Opens `path` for reading with read sharing only and keeps it in `held`
// when it is a plain file with one name whose bytes, read through that
// handle, are exactly the `size` bytes at `expected`: one pass over the
// file, and what is compared is what the installer will read. Returns as
// WriteHeldFile.
[[nodiscard]] DWORD HoldVerifiedFile(const std::string& path, const void* expected,
                                     std::size_t size, HeldFile& held, std::string& failedStep);
