/*
 * Turns the recorded owner, links and access entries of a file or folder into one text: empty for
 * acceptance, else the first objection found. The checks run from the object itself to its owner
 * and then its entries, and the entry loop relies on the owner having passed.
 */
#include "core/base/file_trust.h"

#include "core/base/tstrings.h"

namespace file_trust {
namespace {

bool isTrustedAccount(const std::string& sid, const std::string& runningUser) {
  // Without the emptiness test, a missing owner would equal the empty user of an elevated run and
  // be accepted.
  return sid == well_known_sid::kAdministrators || sid == well_known_sid::kLocalSystem ||
         sid == well_known_sid::kTrustedInstaller || (!runningUser.empty() && sid == runningUser);
}

const char* nameOf(Role role) { return role == Role::kFile ? "the file" : "the folder"; }

}  // namespace

std::string untrustedReason(const FileSecurityFacts& facts, Role role,
                            const std::string& runningUser) {
  if (facts.reparsePoint) return std::string(nameOf(role)) + " is a reparse point";
  // The link count matters for files only; folders are not judged by it.
  if (role == Role::kFile && facts.names > 1) {
    return tstrings::format("the file has %u names (hard links)", facts.names);
  }
  if (!isTrustedAccount(facts.owner, runningUser)) {
    return "its owner " + (facts.owner.empty() ? std::string("(none)") : facts.owner) +
           " is not trusted";
  }
  // Must precede the loop, which would find no entries and accept the object.
  if (!facts.hasAccessList) return "it has no access list, so everyone may write it";
  // For example, mask 0x116 keeps 0x6 under kWritingRights but 0 under kChangingRights, so it
  // passes only for a folder above.
  const uint32_t counted = role == Role::kFolderAbove ? kChangingRights : kWritingRights;
  for (const AccessEntry& entry : facts.entries) {
    if (!entry.allows || entry.inheritOnly || (entry.mask & counted) == 0) continue;
    // The account was not read here, so this comes before any comparison of sid.
    if (!entry.sidKnown) {
      return tstrings::format("an access entry of unknown layout allows writing (0x%08X)",
                              static_cast<unsigned>(entry.mask));
    }
    // The owner's own placeholders stand for the (trusted) owner.
    if (isTrustedAccount(entry.sid, runningUser) || entry.sid == well_known_sid::kCreatorOwner ||
        entry.sid == well_known_sid::kOwnerRights) {
      continue;
    }
    return tstrings::format("%s may write it (0x%08X)", entry.sid.c_str(),
                            static_cast<unsigned>(entry.mask));
  }
  return std::string();
}

}  // namespace file_trust
