// Where the maker's services are and which hosts may receive the machine's
// data: the built-in addresses (cmake/BuildConstants.cmake), each replaced
// by the administrator's "<Name>URL" under the services key
// (services_key.h) when one is set.
#pragma once

#include <string>
#include <vector>

namespace service_addresses {

// The latest-version document of the removal of out-of-date versions
// ("LatestVersion"): https.
std::string latestVersionDocument();
// The options document of this build ("OptionsDocument"): https.
std::string optionsDocument();
// The connectivity check ("ConnectivityCheck"): a plain http address of the
// maker's web site.
std::string connectivityCheck();

// The domains whose hosts may receive the machine's data: "AllowedHosts"
// (text, ";"-separated), else the built-in list. A configured list is logged
// once per process.
std::vector<std::string> allowedHosts();

}  // namespace service_addresses
