/*
 * Looks for a reason to refuse a file because an account outside a short accepted list owns it or
 * may write it. The checks run from the file itself to its owner and then its access entries, and
 * the first hit is returned as text; an empty result means that none was found.
 */
#include "core/config/file_trust.h"

#include "core/base/tstrings.h"

namespace install_config {
namespace {

bool isTrustedAccount(const std::string& sid, const std::string& currentUserSid) {
  // Without the emptiness test, an unknown current user would match a file whose owner is empty as
  // well.
  return sid == kAdministratorsSid || sid == kLocalSystemSid || sid == kTrustedInstallerSid ||
         (!currentUserSid.empty() && sid == currentUserSid);
}

}  // namespace

std::string untrustedFileReason(const FileSecurityFacts& facts, const std::string& currentUserSid) {
  if (facts.reparsePoint) return "the file is a reparse point";
  // Has to come before the entries, because the placeholder accounts accepted there stand for this
  // owner.
  if (!isTrustedAccount(facts.owner, currentUserSid)) {
    return "its owner " + (facts.owner.empty() ? std::string("(none)") : facts.owner) +
           " is not trusted";
  }
  if (!facts.hasAccessList) return "it has no access list, so everyone may write it";
  for (const AccessEntry& entry : facts.entries) {
    // Entries that deny, that only pass on to children or that grant no writing right are skipped
    // before their account is looked at. An unknown layout therefore counts only where writing is
    // allowed.
    if (!entry.allows || entry.inheritOnly || (entry.mask & kWritingRights) == 0) continue;
    if (!entry.sidKnown) {
      return tstrings::format("an access entry of unknown layout allows writing (0x%08X)",
                              static_cast<unsigned>(entry.mask));
    }
    // The owner's own placeholders stand for the (trusted) owner.
    if (isTrustedAccount(entry.sid, currentUserSid) || entry.sid == kCreatorOwnerSid ||
        entry.sid == kOwnerRightsSid) {
      continue;
    }
    return tstrings::format("%s may write it (0x%08X)", entry.sid.c_str(),
                            static_cast<unsigned>(entry.mask));
  }
  // A list without entries also ends here: unlike a missing list, it grants nothing to anyone.
  return std::string();
}

}  // namespace install_config
