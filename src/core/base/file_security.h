// What a file's security says, as plain records: its owner and the entries
// of its access list. Read on Windows (platform/security.h); judged by the
// code that needs a verdict.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Well-known accounts, in their string form.
namespace well_known_sid {
constexpr char kAdministrators[] = "S-1-5-32-544";
constexpr char kLocalSystem[] = "S-1-5-18";
constexpr char kTrustedInstaller[] =
    "S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";
constexpr char kCreatorOwner[] = "S-1-3-0";
constexpr char kOwnerRights[] = "S-1-3-4";
constexpr char kAnonymousLogon[] = "S-1-5-7";
}  // namespace well_known_sid

struct AccessEntry {
  bool allows = true;        // an access-allowed entry (else one that denies or audits)
  bool inheritOnly = false;  // applies to children only, not to the file
  bool sidKnown = true;      // false for entry layouts whose account is not read
  uint32_t mask = 0;
  std::string sid;
};

struct FileSecurityFacts {
  bool reparsePoint = false;
  unsigned names = 1;  // the file's hard links: another name may be anywhere
  std::string owner;
  bool hasAccessList = true;  // false: no DACL, everyone has every right
  std::vector<AccessEntry> entries;
};
