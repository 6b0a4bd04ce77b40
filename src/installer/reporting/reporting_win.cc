#include "installer/reporting/reporting_win.h"

#include <algorithm>

#include "core/base/log.h"
#include "installer/reporting/install_metrics.h"
#include "installer/reporting/online_options.h"
#include "installer/reporting/status_ping.h"
#include "installer/shared/policy_key.h"
#include "installer/shared/time_limits.h"

namespace {

constexpr std::size_t kMaxRunText = 19;

}  // namespace

WindowsReporting::WindowsReporting() = default;

WindowsReporting::~WindowsReporting() = default;

void WindowsReporting::setCountry(const std::string& country) {
  texts_.country = country.substr(0, kMaxRunText);
}

void WindowsReporting::setMethod(const std::string& method) {
  texts_.method = method.substr(0, kMaxRunText);
}

void WindowsReporting::overrideCountry(const std::string& country) {
  SetPolicyValue(&country, "Country");
}

void WindowsReporting::beginOnlineOptions() {
  try {
    onlineStart_ = GetTickCount();
    online_ = std::make_unique<OnlineServices>(texts_);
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

void WindowsReporting::installationEnded() { installationEnd_ = GetTickCount(); }

void WindowsReporting::sendHeadRequest(const PingArguments& arguments) {
  try {
    // What is left of `allowed` ms since `since`.
    auto leftOf = [](DWORD since, DWORD allowed) {
      const DWORD spent = GetTickCount() - since;
      return spent < allowed ? allowed - spent : 0;
    };
    // A silent run's services, the ping too, end within the grace after its
    // installation (or, without one, after now).
    const bool budgeted = !arguments.interactive;
    const DWORD budgetStart = installationEnd_.value_or(GetTickCount());
    const DWORD grace = time_limits::waitMs(time_limits::servicesGrace());
    DWORD pingTimeoutMs = time_limits::waitMs(time_limits::statusPing());
    if (online_) {
      // An interactive run waits as long as the options' and the country's
      // requests may take, and has no use for the banner any more; the
      // grace is for all of the services.
      const DWORD waitMs =
          budgeted ? leftOf(budgetStart, grace)
                   : leftOf(onlineStart_, time_limits::waitMs(time_limits::optionsDocument() +
                                                                       time_limits::countryLookup()));
      texts_ = online_->textsWithin(waitMs, budgeted);
      online_->cancel();
    }
    if (budgeted) pingTimeoutMs = std::min(pingTimeoutMs, leftOf(budgetStart, grace));
    if (pingTimeoutMs == 0) {
      QLOG(Error) << "No ping: the time of the run's services is over";
      return;
    }
    SendHeadRequest(texts_, arguments, pingTimeoutMs);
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
