// The removal of out-of-date versions after a successful interactive
// installation: it finds them, offers them in the HTML pages, uninstalls
// what the user confirms and records everything for the status ping.
#pragma once

#include <string>
#include <vector>

#include "core/removal/out_of_date.h"
#include "core/removal/scrub_report.h"
#include "core/report/ping_arguments.h"

namespace qscrub {

// What the sequence asks of the machine; the tests give their own.
class ScrubMachine {
 public:
  virtual ~ScrubMachine() = default;
  virtual std::vector<InstalledVersion> inventory() = 0;
  // Throws what the download and the document's reading throw.
  virtual std::vector<InstalledVersion> outOfDate(const std::string& currentVersion) = 0;
  virtual bool deploymentRuleSetPresent() = 0;
  virtual bool uninstall(const std::string& version, bool is64, int& exitCode) = 0;
  // The launcher's own product.
  virtual InstalledVersion ownProduct() = 0;
};

// The file that makes a machine managed:
// <Windows>\Mox\Quor\Deployment\DeploymentRuleSet.qar.
bool isDeploymentRuleSetPresent();

// The whole step; never throws (a failure is logged and ends the step with
// what was recorded).
void runSequence(QuorScrubPingData& data, ScrubMachine& machine);
// The pages and the removal for a non-empty list of out-of-date versions.
void showSequence(const std::vector<InstalledVersion>& outOfDate, QuorScrubPingData& data,
                  ScrubMachine& machine);

}  // namespace qscrub
