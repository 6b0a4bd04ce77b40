// The addresses of the maker's services and the time allowed for each.
// Built-in defaults (cmake/BuildConstants.cmake); an administrator (or a
// test) may point a service elsewhere with machine-wide values under
// HKLM "SOFTWARE\QuorSoft\Quor Setup\Services" (32-bit view): "<Name>URL"
// (text) and "<Name>TimeoutMs" (number).
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace service_settings {

// The key of the settings below HKEY_LOCAL_MACHINE (32-bit view).
extern const char kServicesKeyPath[];

struct Service {
  std::string url;
  DWORD timeoutMs = 0;
};

// The latest-version document of the removal of out-of-date versions
// ("LatestVersion"): https, 30 s.
Service latestVersionDocument();
// The options document of this build ("OptionsDocument"): https, 10 s.
Service optionsDocument();
// Its time alone, as optionsDocument() gives it.
DWORD optionsDocumentTimeoutMs();
// The time allowed for the country lookup ("CountryLookup", 10 s), the
// banner picture ("Banner", 10 s) and the status ping ("StatusPing",
// 10 s); their addresses come from the options document.
DWORD countryLookupTimeoutMs();
DWORD bannerTimeoutMs();
DWORD statusPingTimeoutMs();
// What the run waits for the services once its own work is done
// ("ServicesGraceTimeoutMs", 5 s): a silent run ends at most that long after its
// installation, and the removal's latest-version document that has not
// arrived by the end of the installation is waited for at most that long.
DWORD servicesGraceMs();
// How long the uninstall of an installed version (an old one, or the one
// this installation replaces) is waited for ("UninstallTimeoutMs", 10 minutes).
DWORD uninstallTimeoutMs();
// How long each of the updater's programs (msiexec removing or installing
// it, its registration program) is waited for ("UpdaterTimeoutMs", 10 minutes).
DWORD updaterTimeoutMs();

// The domains whose hosts may receive the machine's data: "AllowedHosts"
// (text, ";"-separated), else the built-in list.
std::vector<std::string> allowedHosts();

// The connectivity check ("ConnectivityCheck"): a plain http address of the
// maker's web site, 5 s.
Service connectivityCheck();

}  // namespace service_settings
