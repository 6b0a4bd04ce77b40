// The removal role on Windows: the machine's inventory, the latest-version
// document, the managed-machine rule set and msiexec, and the pages in the
// page language of the native pages.
#pragma once

#include <string>
#include <vector>

#include "core/roles/out_of_date_removal.h"
#include "removal/scrub_sequence.h"

namespace qscrub {

// The machine itself.
class WindowsScrubMachine : public ScrubMachine {
 public:
  std::vector<InstalledVersion> inventory() override;
  std::vector<InstalledVersion> outOfDate(const std::string& currentVersion) override;
  bool deploymentRuleSetPresent() override;
  bool uninstall(const std::string& version, bool is64, int& exitCode) override;
  InstalledVersion ownProduct() override;
};

class WindowsOutOfDateRemoval : public roles::OutOfDateRemoval {
 public:
  void runSequence(RemovalReport& report) override;
};

}  // namespace qscrub
