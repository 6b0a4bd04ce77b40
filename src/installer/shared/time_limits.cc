#include "installer/shared/time_limits.h"

#include <string>

#include "installer/shared/services_key.h"

namespace time_limits {
namespace {

milliseconds configured(const char* name, milliseconds builtIn) {
  if (const auto ms = services_key::positiveNumber(std::string(name) + "TimeoutMs")) {
    return milliseconds(*ms);
  }
  return builtIn;
}

constexpr milliseconds kTenSeconds(10000);
constexpr milliseconds kTenMinutes(600000);

}  // namespace

milliseconds optionsDocument() { return configured("OptionsDocument", kTenSeconds); }
milliseconds countryLookup() { return configured("CountryLookup", kTenSeconds); }
milliseconds banner() { return configured("Banner", kTenSeconds); }
milliseconds statusPing() { return configured("StatusPing", kTenSeconds); }
milliseconds latestVersionDocument() { return configured("LatestVersion", milliseconds(30000)); }
milliseconds connectivityCheck() { return configured("ConnectivityCheck", milliseconds(5000)); }
milliseconds servicesGrace() { return configured("ServicesGrace", milliseconds(5000)); }
milliseconds uninstall() { return configured("Uninstall", kTenMinutes); }
milliseconds updater() { return configured("Updater", kTenMinutes); }

}  // namespace time_limits
