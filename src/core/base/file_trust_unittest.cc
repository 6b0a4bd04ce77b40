/*
 * Runs the verdict of untrustedReason over a table of small variations on two realistic starting
 * points: a file as the launcher writes it and a folder below the common application data. Each
 * case builds fresh facts, alters one thing, and compares the whole reason text, so both the
 * decision and the wording written to the log are fixed. The role and the running user vary too,
 * because the same facts can pass in one setting and fail in another.
 */
#include "core/base/file_trust.h"

#include <gtest/gtest.h>

namespace {

using file_trust::Role;
using file_trust::untrustedReason;

constexpr const char* kAdministrators = well_known_sid::kAdministrators;
constexpr const char* kSystem = well_known_sid::kLocalSystem;
constexpr const char* kInstallerService = well_known_sid::kTrustedInstaller;
// Two accounts that differ only in the last number, so a case can tell the running user from a
// stranger on the same machine.
constexpr char kUser[] = "S-1-5-21-1-2-3-1000";
constexpr char kOtherUser[] = "S-1-5-21-1-2-3-1001";
constexpr char kUsers[] = "S-1-5-32-545";
constexpr char kEveryone[] = "S-1-1-0";
constexpr char kAuthenticatedUsers[] = "S-1-5-11";
// Holds every specific right for files, including 0x40, 0x40000 and 0x80000, so it counts as
// writing under each role.
constexpr uint32_t kFullAccess = 0x1F01FF;
constexpr uint32_t kRead = 0x120089;
// Neither this mask nor kRead shares a bit with kWritingRights, so entries carrying them are
// skipped whoever the account is.
constexpr uint32_t kReadExecute = 0x1200A9;
// The sum is 0x116. Only 0x2 and 0x4 are among the writing rights, and both are left out for a
// folder above the file.
constexpr uint32_t kAddFileAndFolder = 0x2 | 0x4 | 0x100 | 0x10;  // and attributes
// Deleting the object itself is not a counted right; the counted one is 0x40, which removes
// entries from a folder.
constexpr uint32_t kDelete = 0x10000;

// Fills the fields in declaration order: allows, not inherit-only, account known. Reordering
// AccessEntry would silently change the meaning of the three flags here and in the braced entries
// below.
AccessEntry allow(const char* sid, uint32_t mask) { return {true, false, true, mask, sid}; }

// What the launcher itself writes: the administrators own it, the system and
// they may change it, everyone reads it.
FileSecurityFacts launcherWritten() {
  FileSecurityFacts facts;
  facts.owner = kAdministrators;
  // The two accounts with full access are accepted ones and the other two only read, so the
  // unchanged facts give an empty reason.
  facts.entries = {allow(kAdministrators, kFullAccess), allow(kSystem, kFullAccess),
                   allow("S-1-5-21-1-2-3-513", kRead), allow(kEveryone, kRead)};
  return facts;
}

// Below the common application data folder, as the system gives a folder an
// administrator's program made there without access list of its own.
FileSecurityFacts commonDataFolder() {
  // Keeps the administrators as owner and replaces the whole access list.
  FileSecurityFacts facts = launcherWritten();
  // The S-1-3-0 entry is inherit-only and is skipped for that before its account is looked at. The
  // users group has two entries, and the first, 0x1200A9, has no counted bit, so any objection
  // comes from the second, 0x116.
  facts.entries = {allow(kSystem, kFullAccess),
                   allow(kAdministrators, kFullAccess),
                   {true, true, true, kFullAccess, "S-1-3-0"},
                   allow(kUsers, kReadExecute),
                   allow(kUsers, kAddFileAndFolder)};
  return facts;
}

// Appended entries land at the end of the list, and the first objection wins, so a case that
// expects a reason from its own entry also proves that the entries before it pass. Under
// kFolderAbove the mask 0x1301BF passes because it lacks 0x40 and the rights over owner and access
// list, while 0x1F01FF has them and fails.
TEST(FileTrustTest, Table) {
  constexpr const char* kElevated = "";  // an elevated run trusts no user account
  // The builders and changes are plain function pointers; the lambdas convert to them because they
  // capture nothing.
  const struct {
    const char* name;
    FileSecurityFacts (*facts)();
    void (*change)(FileSecurityFacts&);
    Role role;
    const char* runningUser;
    const char* reason;  // empty: trusted
  } cases[] = {
      {"as the launcher writes it", launcherWritten, [](FileSecurityFacts&) {}, Role::kFile,
       kElevated, ""},
      {"owned by the system", launcherWritten, [](FileSecurityFacts& f) { f.owner = kSystem; },
       Role::kFile, kElevated, ""},
      {"owned by the installer service", launcherWritten,
       [](FileSecurityFacts& f) { f.owner = kInstallerService; }, Role::kFile, kElevated, ""},
      {"owner rights entry", launcherWritten,
       [](FileSecurityFacts& f) { f.entries.push_back(allow("S-1-3-4", kFullAccess)); },
       Role::kFile, kElevated, ""},
      {"another user may only read or delete", launcherWritten,
       [](FileSecurityFacts& f) { f.entries.push_back(allow(kOtherUser, kRead | kDelete)); },
       Role::kFile, kElevated, ""},
      {"an entry that denies", launcherWritten,
       [](FileSecurityFacts& f) {
         // The mask and account would be refused in an allowing entry, so only the first flag can
         // make this pass.
         f.entries.push_back({false, false, true, kFullAccess, kUsers});
       },
       Role::kFile, kElevated, ""},
      {"an inherit-only entry", launcherWritten,
       [](FileSecurityFacts& f) {
         // Same mask and account again, now allowing but inherit-only: it concerns children, not
         // the object judged.
         f.entries.push_back({true, true, true, kFullAccess, kUsers});
       },
       Role::kFile, kElevated, ""},

      // The user's own account: trusted only by a run without administrator
      // rights.
      {"owned by the running user, elevated", launcherWritten,
       [](FileSecurityFacts& f) { f.owner = kUser; }, Role::kFile, kElevated,
       "its owner S-1-5-21-1-2-3-1000 is not trusted"},
      {"owned by the running user, not elevated", launcherWritten,
       [](FileSecurityFacts& f) { f.owner = kUser; }, Role::kFile, kUser, ""},
      {"the running user may write, elevated", launcherWritten,
       [](FileSecurityFacts& f) { f.entries.push_back(allow(kUser, kFullAccess)); }, Role::kFile,
       kElevated, "S-1-5-21-1-2-3-1000 may write it (0x001F01FF)"},
      {"the running user may write, not elevated", launcherWritten,
       [](FileSecurityFacts& f) { f.entries.push_back(allow(kUser, kFullAccess)); }, Role::kFile,
       kUser, ""},
      {"owned by another user, not elevated", launcherWritten,
       [](FileSecurityFacts& f) { f.owner = kOtherUser; }, Role::kFile, kUser,
       "its owner S-1-5-21-1-2-3-1001 is not trusted"},

      {"owned by the users group", launcherWritten, [](FileSecurityFacts& f) { f.owner = kUsers; },
       Role::kFile, kElevated, "its owner S-1-5-32-545 is not trusted"},
      {"no owner", launcherWritten, [](FileSecurityFacts& f) { f.owner.clear(); }, Role::kFile,
       kElevated, "its owner (none) is not trusted"},
      {"users may modify", launcherWritten,
       [](FileSecurityFacts& f) { f.entries.push_back(allow(kUsers, 0x1301BF)); }, Role::kFile,
       kElevated, "S-1-5-32-545 may write it (0x001301BF)"},
      {"everyone may append", launcherWritten,
       [](FileSecurityFacts& f) { f.entries.push_back(allow(kEveryone, 0x4)); }, Role::kFile,
       kElevated, "S-1-1-0 may write it (0x00000004)"},
      {"another user may change the access list", launcherWritten,
       [](FileSecurityFacts& f) { f.entries.push_back(allow(kOtherUser, 0x40000)); }, Role::kFile,
       kElevated, "S-1-5-21-1-2-3-1001 may write it (0x00040000)"},
      {"generic write", launcherWritten,
       [](FileSecurityFacts& f) { f.entries.push_back(allow(kOtherUser, 0x40000000)); },
       Role::kFile, kElevated, "S-1-5-21-1-2-3-1001 may write it (0x40000000)"},
      {"an unreadable entry that allows writing", launcherWritten,
       [](FileSecurityFacts& f) {
         // The third flag marks the account as unread, so the reason shows the mask alone and no
         // account.
         f.entries.push_back({true, false, false, 0x2, ""});
       },
       Role::kFile, kElevated, "an access entry of unknown layout allows writing (0x00000002)"},
      {"no access list", launcherWritten, [](FileSecurityFacts& f) { f.hasAccessList = false; },
       Role::kFile, kElevated, "it has no access list, so everyone may write it"},
      {"a reparse point", launcherWritten, [](FileSecurityFacts& f) { f.reparsePoint = true; },
       Role::kFile, kElevated, "the file is a reparse point"},
      {"a second name", launcherWritten, [](FileSecurityFacts& f) { f.names = 2; }, Role::kFile,
       kElevated, "the file has 2 names (hard links)"},

      // Folders: where users may add entries, a file is still the owner's;
      // a library folder is not, for a library loads others from there.
      {"common data folder above the file", commonDataFolder, [](FileSecurityFacts&) {},
       Role::kFolderAbove, kElevated, ""},
      {"common data folder holding libraries", commonDataFolder, [](FileSecurityFacts&) {},
       Role::kLibraryFolder, kElevated, "S-1-5-32-545 may write it (0x00000116)"},
      {"users may delete any entry", commonDataFolder,
       [](FileSecurityFacts& f) { f.entries.push_back(allow(kUsers, 0x40)); }, Role::kFolderAbove,
       kElevated, "S-1-5-32-545 may write it (0x00000040)"},
      {"authenticated users may modify", commonDataFolder,
       [](FileSecurityFacts& f) { f.entries.push_back(allow(kAuthenticatedUsers, 0x1301BF)); },
       Role::kFolderAbove, kElevated, ""},
      {"authenticated users have full control", commonDataFolder,
       [](FileSecurityFacts& f) { f.entries.push_back(allow(kAuthenticatedUsers, kFullAccess)); },
       Role::kFolderAbove, kElevated, "S-1-5-11 may write it (0x001F01FF)"},
      {"a folder of the running user, elevated", commonDataFolder,
       [](FileSecurityFacts& f) { f.owner = kUser; }, Role::kFolderAbove, kElevated,
       "its owner S-1-5-21-1-2-3-1000 is not trusted"},
      {"a folder link", commonDataFolder, [](FileSecurityFacts& f) { f.reparsePoint = true; },
       Role::kFolderAbove, kElevated, "the folder is a reparse point"},
  };
  for (const auto& c : cases) {
    // A new copy for each case keeps one change from leaking into the next.
    FileSecurityFacts facts = c.facts();
    c.change(facts);
    // The expected text is compared by content, since the other side is a std::string; the case
    // name identifies the failing row.
    EXPECT_EQ(c.reason, untrustedReason(facts, c.role, c.runningUser)) << c.name;
  }
}

}  // namespace
