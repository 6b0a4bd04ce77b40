#include "installer/reporting/reporting_win.h"

#include "core/base/log.h"
#include "installer/reporting/install_metrics.h"
#include "installer/reporting/online_options.h"
#include "installer/reporting/status_ping.h"
#include "installer/shared/policy_key.h"

namespace {

constexpr std::size_t kMaxRunText = 19;

}  // namespace

void WindowsReporting::setCountry(const std::string& country) {
  texts_.country = country.substr(0, kMaxRunText);
}

void WindowsReporting::setMethod(const std::string& method) {
  texts_.method = method.substr(0, kMaxRunText);
}

void WindowsReporting::overrideCountry(const std::string& country) {
  SetPolicyValue(&country, "Country");
}

void WindowsReporting::getOptionsFromXmlIfOnline(bool silent) {
  try {
    std::string offlineOptions;
    GetOptionsFromXmlIfOnline(texts_, offlineOptions, silent);
  } catch (...) {
    LOG_CURRENT_EXCEPTION_AS("GetOptionsFromXmlIfOnline");
  }
}

void WindowsReporting::refreshOnlineStatusValues() {
  try {
    SetPolicyValue(nullptr, "PostStatusUrl");
  } catch (...) {
    // Nothing of this step may keep the package from running.
    LOG_CURRENT_EXCEPTION_AS("ExecCommand");
  }
}

std::string WindowsReporting::readDeployStatus() { return ReadDeployStatus(); }

void WindowsReporting::sendHeadRequest(const PingArguments& arguments) {
  try {
    SendHeadRequest(texts_, arguments);
  } catch (...) {
    // Best effort: nothing of the ping may change how the run ends.
    LOG_CURRENT_EXCEPTION_AS("SendHeadRequest");
  }
}

void WindowsReporting::removeQpkMetrics() { RemoveQpkMetrics(); }

void WindowsReporting::removeRunPolicyValues() {
  SetPolicyValue(nullptr, "VisitorId");
  SetPolicyValue(nullptr, "Method");
}
