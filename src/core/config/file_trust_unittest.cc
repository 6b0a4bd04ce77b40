/*
 * Checks the verdict of untrustedFileReason by spoiling a good file in one way at a time.
 * launcherWritten builds security facts that must be trusted, the change function of a case alters
 * the owner, an entry or a flag, and the returned text is compared with the expected reason.
 * Wording and printed access mask are thus part of what is tested: a changed message needs a
 * changed table.
 */
#include "core/config/file_trust.h"

#include <gtest/gtest.h>

namespace {

using namespace install_config;

constexpr char kUser[] = "S-1-5-21-1-2-3-1000";
constexpr char kOtherUser[] = "S-1-5-21-1-2-3-1001";
constexpr char kUsers[] = "S-1-5-32-545";
constexpr char kEveryone[] = "S-1-1-0";
// Holds four bits of kWritingRights: 0x2, 0x4, 0x40000 and 0x80000. The two read masks below hold
// none, so an entry with them leaves the file trusted whoever it names.
constexpr uint32_t kFullAccess = 0x1F01FF;
constexpr uint32_t kRead = 0x120089;
constexpr uint32_t kReadExecute = 0x1200A9;

// The flags describe an entry that allows, is not inherit-only and has a known layout; cases that
// need another combination spell the entry out.
AccessEntry allow(const char* sid, uint32_t mask) { return {true, false, true, mask, sid}; }

// What the launcher itself writes, with what Windows adds below the common
// application data folder.
FileSecurityFacts launcherWritten() {
  FileSecurityFacts facts;
  facts.owner = kAdministratorsSid;
  facts.entries = {allow(kAdministratorsSid, kFullAccess),
                   allow("S-1-5-21-1-2-3-513", kRead),
                   allow(kEveryone, kRead),
                   allow(kLocalSystemSid, kFullAccess),
                   allow(kCreatorOwnerSid, kFullAccess),
                   allow(kUsers, kReadExecute)};
  return facts;
}

TEST(FileTrustTest, Table) {
  const struct {
    const char* name;
    void (*change)(FileSecurityFacts&);
    const char* reason;  // empty: trusted
  } cases[] = {
      {"as the launcher writes it", [](FileSecurityFacts&) {}, ""},
      {"owned by the system", [](FileSecurityFacts& f) { f.owner = kLocalSystemSid; }, ""},
      {"owned by the installer service",
       [](FileSecurityFacts& f) { f.owner = kTrustedInstallerSid; }, ""},
      {"owned by the user running the launcher", [](FileSecurityFacts& f) { f.owner = kUser; }, ""},
      {"the running user may write",
       [](FileSecurityFacts& f) { f.entries.push_back(allow(kUser, kFullAccess)); }, ""},
      {"owner rights entry",
       [](FileSecurityFacts& f) { f.entries.push_back(allow(kOwnerRightsSid, kFullAccess)); }, ""},
      {"another user may only read or delete",
       [](FileSecurityFacts& f) { f.entries.push_back(allow(kOtherUser, kRead | 0x10000)); }, ""},
      {"an entry that denies",
       [](FileSecurityFacts& f) {
         f.entries.push_back({false, false, true, kFullAccess, kUsers});
       },
       ""},
      {"an inherit-only entry",
       [](FileSecurityFacts& f) {
         // On Windows an inherit-only entry is handed to children and does not apply to the object
         // that carries it, so this full access must not count.
         f.entries.push_back({true, true, true, kFullAccess, kUsers});
       },
       ""},
      {"owned by another user", [](FileSecurityFacts& f) { f.owner = kOtherUser; },
       "its owner S-1-5-21-1-2-3-1001 is not trusted"},
      {"owned by the users group", [](FileSecurityFacts& f) { f.owner = kUsers; },
       "its owner S-1-5-32-545 is not trusted"},
      {"no owner", [](FileSecurityFacts& f) { f.owner.clear(); },
       "its owner (none) is not trusted"},
      {"users may modify",
       [](FileSecurityFacts& f) { f.entries.push_back(allow(kUsers, 0x1301BF)); },
       "S-1-5-32-545 may write it (0x001301BF)"},
      {"everyone may append",
       [](FileSecurityFacts& f) { f.entries.push_back(allow(kEveryone, 0x4)); },
       "S-1-1-0 may write it (0x00000004)"},
      {"another user may change the access list",
       [](FileSecurityFacts& f) { f.entries.push_back(allow(kOtherUser, 0x40000)); },
       "S-1-5-21-1-2-3-1001 may write it (0x00040000)"},
      {"generic write",
       [](FileSecurityFacts& f) { f.entries.push_back(allow(kOtherUser, 0x40000000)); },
       "S-1-5-21-1-2-3-1001 may write it (0x40000000)"},
      {"an unreadable entry that allows writing",
       [](FileSecurityFacts& f) {
         // With the third flag false the expected text names no account; the mask alone is enough
         // to refuse the file.
         f.entries.push_back({true, false, false, 0x2, ""});
       },
       "an access entry of unknown layout allows writing (0x00000002)"},
      {"no access list", [](FileSecurityFacts& f) { f.hasAccessList = false; },
       "it has no access list, so everyone may write it"},
      {"a reparse point", [](FileSecurityFacts& f) { f.reparsePoint = true; },
       "the file is a reparse point"},
  };
  for (const auto& c : cases) {
    // Built anew for each case, so that no change leaks into the next one.
    FileSecurityFacts facts = launcherWritten();
    c.change(facts);
    // For "users may modify" 0x1301BF shares 0x6 with kWritingRights, which refuses the file, but
    // the reason prints the whole mask.
    EXPECT_EQ(c.reason, untrustedFileReason(facts, kUser)) << c.name;
  }
  // Without a known running user only the machine's own accounts count.
  FileSecurityFacts facts = launcherWritten();
  facts.owner = "";
  EXPECT_NE("", untrustedFileReason(facts, ""));
}

}  // namespace
