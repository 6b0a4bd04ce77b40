// The run's reporting on Windows: its texts, the policy values under the
// updater's key, the online options, the install counters and the ping.
#pragma once

#include "installer/reporting.h"
#include "installer/run_texts.h"

class WindowsReporting : public Reporting {
 public:
  void setCountry(const std::string& country) override;
  void setMethod(const std::string& method) override;
  void overrideCountry(const std::string& country) override;
  void fetchOnlineOptions(bool silent) override;
  void refreshOnlineStatusValues() override;
  std::string deployStatus() override;
  void sendStatusPing(const PingArguments& arguments) override;
  void removeInstallCounters() override;
  void removeRunPolicyValues() override;

 private:
  RunTexts texts_;
};
