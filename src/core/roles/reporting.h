// What a run tells the maker's services and keeps for them: the run's
// country and install method, the policy values under the updater's key,
// the online options, the install counters and the status ping.
#pragma once

#include <string>

#include "core/report/ping_arguments.h"

namespace roles {

class Reporting {
 public:
  virtual ~Reporting() = default;

  // The run's texts, which the online options and the ping read.
  virtual void setCountry(const std::string& country) = 0;
  virtual void setMethod(const std::string& method) = 0;
  // The administrator's country (COUNTRYOVERRIDE), kept as the policy value.
  virtual void overrideCountry(const std::string& country) = 0;
  // Starts asking the update server for the options of this run (status
  // address, country, banner) beside the run's work; returns at once.
  // Never throws.
  virtual void beginOnlineOptions() = 0;
  // Before every run of the package: the online status values under the
  // policy key are brought up to date. Never throws.
  virtual void refreshOnlineStatusValues() = 0;
  // The install counters' deploy status, "YY" when there is none.
  virtual std::string readDeployStatus() = 0;
  // The installation has ended (the package's last run returned): a silent
  // run's services have their grace from now on.
  virtual void installationEnded() = 0;
  // The ping, with the options that have arrived: an interactive run waits
  // for them as long as their requests may take; a silent one ends, ping
  // included, at most the services' grace after its installation ended.
  // Never throws.
  virtual void sendHeadRequest(const PingArguments& arguments) = 0;
  // Removes the install counters (after an OEM update).
  virtual void removeQpkMetrics() = 0;
  // At the end of the run: the policy values that belong to this run only.
  virtual void removeRunPolicyValues() = 0;
};

}  // namespace roles
