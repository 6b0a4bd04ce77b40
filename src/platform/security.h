// Security identifiers of the process and of files, as text.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "core/base/file_security.h"
#include "core/base/file_trust.h"
#include "platform/win_handles.h"

// "S-1-5-32-544". Throws VexError<SysError> when the system cannot convert it.
std::string sidText(PSID sid);

// The SID of the user the process runs as, as bytes (use data() as a PSID).
// Throws VexError<SysError>.
std::vector<BYTE> processUserSid();

// The string form of the account this process runs as; throws
// VexError<SysError>.
std::string processUserSidText();

// The owner, access entries and reparse attribute of an open file (opened
// with READ_CONTROL). Throws VexError<SysError> when the system cannot say.
FileSecurityFacts fileSecurityFacts(HANDLE file);

// Whether this process runs with administrator rights: its token is
// elevated (under UAC, the full token; without UAC, an administrator's).
// False when the system cannot say.
bool processIsElevated();

// The account a verdict of file_trust may trust besides the machine's own:
// this process's user for a run without administrator rights, else none.
std::string trustedRunningUser();

// Why the object open at `handle` (with READ_CONTROL) may have been written
// by someone other than the administrators, by the rule of file_trust for
// its `role`; empty when it is trusted. `path` is where it was opened:
// Wine reports a link by its path only.
std::string untrustedReason(HANDLE handle, const std::string& path, file_trust::Role role);

// Folders held open while what they contain is used: on Windows none of
// them can be renamed or removed in the meantime (Wine does not keep a
// folder's share mode against renames).
using HeldFolders = std::vector<AutoHandle>;

// Why `folder`, or a folder above it up to a protected root, may have been
// written by someone other than the administrators; empty when none. The
// protected roots, which the system itself keeps and which are not judged,
// are the common application data folder, the program files folders, the
// Windows folder and a volume's root. `folder` is judged as `role`, those
// above it as file_trust::Role::kFolderAbove. Each is opened by handle,
// never through a link, and kept in `held` (added to it only when all pass).
std::string untrustedFoldersReason(const std::string& folder, file_trust::Role role,
                                   HeldFolders& held);

// The same for the file open at `file` (at `path`) and the folders above it.
std::string untrustedFileReason(HANDLE file, const std::string& path, HeldFolders& held);

// Test seam. Wine names the account running the prefix as the owner of
// every file its programs make, and Anonymous Logon (S-1-5-7) as that of a
// file of any other Unix user, whatever a program asked for. While one of
// these lives, the facts read here name the Administrators group for the
// first and this process's user for the second: the files the launcher and
// the installers make stand for an elevated administrator's, which Windows
// gives to the Administrators group, and another Unix user's for the
// user's own, unelevated session.
// `on` false: Wine's own facts again while it lives.
class ScopedWineOwners {
 public:
  explicit ScopedWineOwners(bool on = true);
  ~ScopedWineOwners();
  ScopedWineOwners(const ScopedWineOwners&) = delete;
  ScopedWineOwners& operator=(const ScopedWineOwners&) = delete;

 private:
  bool before_;
};
