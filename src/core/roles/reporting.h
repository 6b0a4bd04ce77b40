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
  // Asks the update server for the options of this run (status address,
  // country, banner); no system dialog when `silent`. Never throws.
  virtual void getOptionsFromXmlIfOnline(bool silent) = 0;
  // Before every run of the package: the online status values under the
  // policy key are brought up to date. Never throws.
  virtual void refreshOnlineStatusValues() = 0;
  // The install counters' deploy status, "YY" when there is none.
  virtual std::string readDeployStatus() = 0;
  virtual void sendHeadRequest(const PingArguments& arguments) = 0;
  // Removes the install counters (after an OEM update).
  virtual void removeQpkMetrics() = 0;
  // At the end of the run: the policy values that belong to this run only.
  virtual void removeRunPolicyValues() = 0;
};

}  // namespace roles
