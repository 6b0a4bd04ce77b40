#include "installer/shared/service_settings.h"

#include "core/base/build_constants.h"
#include "core/base/log.h"
#include "core/services/allowed_address.h"
#include "core/services/options_document.h"
#include "platform/reg_key.h"

namespace service_settings {

const char kServicesKeyPath[] = "SOFTWARE\\QuorSoft\\Quor Setup\\Services";

namespace {

// The time allowed for `name`: "<name>TimeoutMs" when it is set above 0.
DWORD configuredTimeout(const char* name, DWORD timeoutMs) {
  try {
    const DWORD configured =
        HKLM32.open(kServicesKeyPath).queryDword(std::string(name) + "TimeoutMs");
    if (configured > 0) return configured;
  } catch (const RegError&) {
  }
  return timeoutMs;
}

Service configured(const char* name, const char* url, DWORD timeoutMs) {
  Service service{url, timeoutMs};
  RegKey key;
  try {
    key = HKLM32.open(kServicesKeyPath);
  } catch (const RegError&) {
    return service;  // nothing configured
  }
  const std::string urlValue = std::string(name) + "URL";
  const std::string configuredUrl = key.queryString(urlValue, "");
  if (!configuredUrl.empty()) {
    QLOG(Info) << "Service " << name << " configured at " << configuredUrl;
    service.url = configuredUrl;
  }
  service.timeoutMs = configuredTimeout(name, timeoutMs);
  return service;
}

}  // namespace

Service optionsDocument() {
  const std::string address = services::optionsDocumentAddress(build_constants::kDownloadHost,
                                                               build_constants::kProductVersion,
                                                               build_constants::kFullVersion);
  return configured("OptionsDocument", address.c_str(), 10000);
}

DWORD optionsDocumentTimeoutMs() { return configuredTimeout("OptionsDocument", 10000); }

DWORD countryLookupTimeoutMs() { return configuredTimeout("CountryLookup", 10000); }

DWORD bannerTimeoutMs() { return configuredTimeout("Banner", 10000); }

DWORD statusPingTimeoutMs() { return configuredTimeout("StatusPing", 10000); }

DWORD servicesGraceMs() { return configuredTimeout("ServicesGrace", 5000); }

DWORD uninstallTimeoutMs() { return configuredTimeout("Uninstall", 600000); }

DWORD updaterTimeoutMs() { return configuredTimeout("Updater", 600000); }

std::vector<std::string> allowedHosts() {
  std::string hosts = build_constants::kAllowedHosts;
  try {
    const std::string configuredHosts =
        HKLM32.open(kServicesKeyPath).queryString("AllowedHosts", "");
    if (!configuredHosts.empty()) {
      QLOG(Info) << "Allowed hosts configured: " << configuredHosts;
      hosts = configuredHosts;
    }
  } catch (const RegError&) {
  }
  return services::parseHostList(hosts);
}

Service latestVersionDocument() {
  return configured("LatestVersion", build_constants::kLatestVersionUrl, 30000);
}

Service connectivityCheck() {
  return configured("ConnectivityCheck", build_constants::kConnectivityCheckUrl, 5000);
}

}  // namespace service_settings
