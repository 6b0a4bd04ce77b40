// The one rule for what may steer the launcher: whether a file or folder can
// have been written by someone other than the machine's administrators (and,
// for a run without administrator rights, the user running it). What the
// security says is gathered on Windows (platform/security.h, which also
// walks a path's folders); the verdict is taken here.
#pragma once

#include <cstdint>
#include <string>

#include "core/base/file_security.h"

namespace file_trust {

// What the judged object is to the path that is used.
enum class Role {
  kFile,           // the file that is read or loaded
  kLibraryFolder,  // the folder libraries are loaded from: new files count
  kFolderAbove,    // a folder on the way to the file
};

// Rights that change a file's content or its access list; on a folder, add
// an entry to it (FILE_ADD_FILE and FILE_ADD_SUBDIRECTORY share the bits of
// FILE_WRITE_DATA and FILE_APPEND_DATA), remove any entry, or change it.
constexpr uint32_t kWritingRights = 0x00000002u     // FILE_WRITE_DATA, FILE_ADD_FILE
                                    | 0x00000004u   // FILE_APPEND_DATA, FILE_ADD_SUBDIRECTORY
                                    | 0x00000040u   // FILE_DELETE_CHILD
                                    | 0x00040000u   // WRITE_DAC
                                    | 0x00080000u   // WRITE_OWNER
                                    | 0x10000000u   // GENERIC_ALL
                                    | 0x40000000u;  // GENERIC_WRITE

// What matters in a folder above the file: whoever may only add entries to
// it cannot touch the entries that are there (a file or folder one makes in
// place of a missing one is one's own, and fails the owner's test).
constexpr uint32_t kChangingRights = kWritingRights & ~(0x00000002u | 0x00000004u);

// Empty when the object is owned by the Administrators group, the system or
// the installer service and no other account may write it as its `role`
// says; else why not, for the log. `runningUser` is trusted too when not
// empty: a run without administrator rights cannot be raised above its own
// account, so what that account wrote steers it no further than it could
// go itself. An elevated run passes an empty text: under UAC its user is
// the same account as the user's unelevated session.
std::string untrustedReason(const FileSecurityFacts& facts, Role role,
                            const std::string& runningUser);

}  // namespace file_trust
