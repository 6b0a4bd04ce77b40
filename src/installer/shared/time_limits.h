// The time each of the maker's services and each program the run waits for
// may take, and the services' grace: built-in values, each replaced by the
// administrator's "<Name>TimeoutMs" under the services key (services_key.h)
// when one above 0 is set. Read anew at each call.
#pragma once

#include <windows.h>

#include <chrono>

namespace time_limits {

using std::chrono::milliseconds;

// The requests of the services, each from its start to its last byte:
// the options document ("OptionsDocument", 10 s), the country lookup
// ("CountryLookup", 10 s), the banner picture ("Banner", 10 s), the status
// ping ("StatusPing", 10 s), the removal's latest-version document
// ("LatestVersion", 30 s) and the connectivity check ("ConnectivityCheck",
// 5 s).
milliseconds optionsDocument();
milliseconds countryLookup();
milliseconds banner();
milliseconds statusPing();
milliseconds latestVersionDocument();
milliseconds connectivityCheck();

// What the run gives its services once its own work is done
// ("ServicesGrace", 5 s): what the ping carries is waited for at most that
// long, and the ping is sent within what is left of it.
milliseconds servicesGrace();

// The uninstall of an installed version, an old one or the one this
// installation replaces ("Uninstall", 10 minutes).
milliseconds uninstall();
// Each of the updater's programs: msiexec removing or installing it, its
// registration program ("Updater", 10 minutes).
milliseconds updater();

// A limit as a system wait's milliseconds.
inline DWORD waitMs(milliseconds limit) { return static_cast<DWORD>(limit.count()); }

}  // namespace time_limits
