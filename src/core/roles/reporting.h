// What a run tells the maker's services and keeps for them: the run's
// country and install method, the policy values under the updater's key,
// the online options, the install counters and the status ping.
#pragma once

#include <string>
#include <vector>

#include "core/report/ping_arguments.h"
#include "core/roles/clock.h"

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
  // Waits until `deadline` at most for what the ping carries: the status
  // address, then the country; never for the banner. What has not arrived
  // by then is given up (logged). Never throws.
  virtual void awaitPingTexts(Deadline deadline) = 0;
  // The country the country service gave this run, when it did, is kept as
  // the policy value for later runs. Never throws.
  virtual void keepLookedUpCountry() = 0;
  // The banner picture that has arrived for this run, its digest checked;
  // empty while none has.
  virtual std::vector<char> arrivedBanner() = 0;
  // Makes the ping's document of `arguments` and the texts that have
  // arrived, and writes what the run keeps for it: the install counters
  // (whenever there is a status address), the policy values a failed run
  // deletes. Never throws.
  virtual void preparePing(const PingArguments& arguments) = 0;
  // Sends the document preparePing made, if any, ending at most at
  // `deadline`; writes nothing on the machine. Never throws.
  virtual void sendStatusPing(Deadline deadline) = 0;
  // Cancels what is still under way of the services and waits for their
  // worker to end (bounded): nothing of them is logged after. Never throws.
  virtual void endOnlineServices() = 0;
  // Removes the install counters (after an OEM update).
  virtual void removeQpkMetrics() = 0;
  // At the end of the run: the policy values that belong to this run only.
  virtual void removeRunPolicyValues() = 0;
};

}  // namespace roles
