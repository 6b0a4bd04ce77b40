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
  // Deadlines are moments on `clock`.
  explicit WindowsReporting(roles::Clock& clock);
  ~WindowsReporting() override;

  void setCountry(const std::string& country) override;
  void setMethod(const std::string& method) override;
  void overrideCountry(const std::string& country) override;
  void beginOnlineOptions() override;
  void refreshOnlineStatusValues() override;
  std::string readDeployStatus() override;
  void awaitPingTexts(roles::Deadline deadline) override;
  void keepLookedUpCountry() override;
  std::vector<char> arrivedBanner() override;
  void preparePing(const PingArguments& arguments) override;
  void sendStatusPing(roles::Deadline deadline) override;
  void endOnlineServices() override;
  void removeQpkMetrics() override;
  void removeRunPolicyValues() override;

 private:
  roles::Clock& clock_;
  RunTexts texts_;
  std::unique_ptr<OnlineServices> online_;
  // The document preparePing made, for texts_.statusAddress.
  std::optional<std::string> ping_;
};
