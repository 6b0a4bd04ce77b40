// The addresses of the maker's services and the time allowed for each.
// Built-in defaults (cmake/BuildConstants.cmake); an administrator (or a
// test) may point a service elsewhere with machine-wide values under
// HKLM "SOFTWARE\QuorSoft\Quor Setup\Services" (32-bit view): "<Name>URL"
// (text) and "<Name>TimeoutMs" (number).
#pragma once

#include <windows.h>

#include <string>

namespace service_settings {

struct Service {
  std::string url;
  DWORD timeoutMs = 0;
};

// The latest-version document of the removal of out-of-date versions
// ("LatestVersion"): https, 30 s.
Service latestVersionDocument();
// The connectivity check ("ConnectivityCheck"): a plain http address of the
// maker's web site, 5 s.
Service connectivityCheck();

}  // namespace service_settings
