// What a file's security says, as plain records: its owner and the entries
// of its access list. Read on Windows (platform/security.h); judged by the
// code that needs a verdict.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct AccessEntry {
  bool allows = true;        // an access-allowed entry (else one that denies or audits)
  bool inheritOnly = false;  // applies to children only, not to the file
  bool sidKnown = true;      // false for entry layouts whose account is not read
  uint32_t mask = 0;
  std::string sid;
};

struct FileSecurityFacts {
  bool reparsePoint = false;
  std::string owner;
  bool hasAccessList = true;  // false: no DACL, everyone has every right
  std::vector<AccessEntry> entries;
};
