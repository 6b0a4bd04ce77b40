// The run's reporting on Windows: its texts, the policy values under the
// updater's key, the online options, the install counters and the ping.
#pragma once

#include "core/roles/reporting.h"
#include "installer/reporting/run_texts.h"

class WindowsReporting : public roles::Reporting {
 public:
  void setCountry(const std::string& country) override;
  void setMethod(const std::string& method) override;
  void overrideCountry(const std::string& country) override;
  void getOptionsFromXmlIfOnline(bool silent) override;
  void refreshOnlineStatusValues() override;
  std::string readDeployStatus() override;
  void sendHeadRequest(const PingArguments& arguments) override;
  void removeQpkMetrics() override;
  void removeRunPolicyValues() override;

 private:
  RunTexts texts_;
};
