/*
 * Connects the run's texts, the online worker and the status ping. beginOnlineOptions gives the
 * worker a copy of texts_, awaitPingTexts copies the filled texts back, preparePing builds the
 * document from them and sendStatusPing posts it. The order matters: a country or method set after
 * the worker has started is overwritten by awaitPingTexts, and a ping prepared before that call
 * lacks the status address the options gave.
 */
#include "installer/reporting/reporting_win.h"

#include "core/base/log.h"
#include "installer/reporting/install_metrics.h"
#include "installer/reporting/online_options.h"
#include "installer/reporting/status_ping.h"
#include "installer/shared/policy_key.h"
#include "installer/shared/time_limits.h"

namespace {

constexpr std::size_t kMaxRunText = 19;

}  // namespace

WindowsReporting::WindowsReporting(roles::Clock& clock) : clock_(clock) {}

WindowsReporting::~WindowsReporting() = default;

void WindowsReporting::setCountry(const std::string& country) {
  // Keeps the limit RunTexts states: a text of 25 characters is cut to its first 19, a shorter one
  // stays whole.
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
    online_ = std::make_unique<OnlineServices>(texts_);
  } catch (...) {
    LOG_CURRENT_EXCEPTION_AS("GetOptionsFromXmlIfOnline");
  }
}

void WindowsReporting::refreshOnlineStatusValues() {
  try {
    // A null value deletes the entry instead of writing one.
    SetPolicyValue(nullptr, "PostStatusUrl");
  } catch (...) {
    // Nothing of this step may keep the package from running.
    LOG_CURRENT_EXCEPTION_AS("ExecCommand");
  }
}

std::string WindowsReporting::readDeployStatus() { return ReadDeployStatus(); }

void WindowsReporting::awaitPingTexts(roles::Deadline deadline) {
  if (!online_) return;
  try {
    online_->awaitPingTexts(clock_.msUntil(deadline));
    // Taken after a timeout as well: when the options arrived but the country did not, the new
    // status address is used with the country as it was.
    texts_ = online_->texts();
  } catch (...) {
    LOG_CURRENT_EXCEPTION_AS("WindowsReporting::awaitPingTexts");
  }
}

void WindowsReporting::keepLookedUpCountry() {
  try {
    // Empty unless the country service answered in this run, so a country that was already stored
    // is not written again.
    const std::optional<std::string> country = online_ ? online_->lookedUpCountry() : std::nullopt;
    if (country && SetPolicyValue(&*country, "Country")) {
      QLOG(Info) << "Save Country Code " << *country << " after GetCountry()";
    }
  } catch (...) {
    LOG_CURRENT_EXCEPTION_AS("WindowsReporting::keepLookedUpCountry");
  }
}

std::vector<char> WindowsReporting::arrivedBanner() {
  return online_ ? online_->banner() : std::vector<char>();
}

void WindowsReporting::preparePing(const PingArguments& arguments) {
  try {
    ping_ = PrepareHeadRequest(texts_, arguments);
  } catch (...) {
    // Best effort: nothing of the ping may change how the run ends.
    LOG_CURRENT_EXCEPTION_AS("SendHeadRequest");
  }
}

void WindowsReporting::sendStatusPing(roles::Deadline deadline) {
  if (!ping_) return;
  try {
    // Measured at the moment of sending, since the steps before it have used up part of the time.
    const DWORD timeoutMs =
        clock_.msUntil(deadline, time_limits::waitMs(time_limits::statusPing()));
    if (timeoutMs == 0) {
      QLOG(Error) << "No ping: the time of the run's services is over";
      return;
    }
    // The document was composed for this same address, so texts_ must not change between
    // preparePing and this call.
    SendHeadRequest(texts_.statusAddress, *ping_, timeoutMs);
  } catch (...) {
    LOG_CURRENT_EXCEPTION_AS("SendHeadRequest");
  }
}

void WindowsReporting::endOnlineServices() {
  try {
    if (online_) online_->end();
  } catch (...) {
    LOG_CURRENT_EXCEPTION_AS("WindowsReporting::endOnlineServices");
  }
}

void WindowsReporting::removeQpkMetrics() { RemoveQpkMetrics(); }

void WindowsReporting::removeRunPolicyValues() {
  SetPolicyValue(nullptr, "VisitorId");
  SetPolicyValue(nullptr, "Method");
}
