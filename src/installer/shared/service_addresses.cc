#include "installer/shared/service_addresses.h"

#include <mutex>

#include "core/base/build_constants.h"
#include "core/base/log.h"
#include "core/services/allowed_address.h"
#include "core/services/options_document.h"
#include "installer/shared/services_key.h"

namespace service_addresses {
namespace {

std::string configured(const char* name, const std::string& builtIn) {
  if (const auto address = services_key::text(std::string(name) + "URL")) {
    QLOG(Info) << "Service " << name << " configured at " << *address;
    return *address;
  }
  return builtIn;
}

}  // namespace

std::string optionsDocument() {
  return configured("OptionsDocument",
                    services::optionsDocumentAddress(build_constants::kDownloadHost,
                                                     build_constants::kProductVersion,
                                                     build_constants::kFullVersion));
}

std::string latestVersionDocument() {
  return configured("LatestVersion", build_constants::kLatestVersionUrl);
}

std::string connectivityCheck() {
  return configured("ConnectivityCheck", build_constants::kConnectivityCheckUrl);
}

std::vector<std::string> allowedHosts() {
  const std::optional<std::string> configuredHosts = services_key::text("AllowedHosts");
  if (!configuredHosts) return services::parseHostList(build_constants::kAllowedHosts);
  // Every request of the run asks; the log says it once (and again only
  // when the value changes).
  static std::mutex mutex;
  static std::string logged;
  {
    const std::lock_guard<std::mutex> lock(mutex);
    if (logged != *configuredHosts) {
      logged = *configuredHosts;
      QLOG(Info) << "Allowed hosts configured: " << logged;
    }
  }
  return services::parseHostList(*configuredHosts);
}

}  // namespace service_addresses
