// The run's reporting on Windows: its texts, the policy values under the
// updater's key, the online options, the install counters and the ping.
#pragma once

#include <memory>
#include <optional>

#include "core/roles/reporting.h"
#include "installer/reporting/online_services.h"
#include "installer/reporting/run_texts.h"

class WindowsReporting : public roles::Reporting {
 public:
  WindowsReporting();
  ~WindowsReporting() override;

  void setCountry(const std::string& country) override;
  void setMethod(const std::string& method) override;
  void overrideCountry(const std::string& country) override;
  void beginOnlineOptions() override;
  void refreshOnlineStatusValues() override;
  std::string readDeployStatus() override;
  void installationEnded() override;
  void sendHeadRequest(const PingArguments& arguments) override;
  void removeQpkMetrics() override;
  void removeRunPolicyValues() override;

 private:
  RunTexts texts_;
  std::unique_ptr<OnlineServices> online_;
  DWORD onlineStart_ = 0;                 // the tick count when the services began
  std::optional<DWORD> installationEnd_;  // and when the installation ended
};
