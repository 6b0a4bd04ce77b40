// A second reading of an address for the tests of isAllowedUrl: the split
// of the generic URI grammar (scheme, authority, path, query, fragment, as
// its regular expression ^(([^:/?#]+):)?(//([^/?#]*))?([^?#]*)(\?([^#]*))?(#(.*))?
// reads them), so that the two readings come from different code. Written
// out by hand, so that every byte counts, a NUL too, and long texts cost no
// backtracking.
#pragma once

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace services::testing {

struct ReferenceUrl {
  std::string scheme;
  bool hasAuthority = false;
  std::string authority;
  std::string path;
  std::string userInfo;
  bool hasUserInfo = false;
  std::string host;
  bool hasPort = false;
  std::string port;
};

// Every text splits; each part ends at the first delimiter of the parts
// after it.
inline ReferenceUrl parseReferenceUrl(const std::string& address) {
  ReferenceUrl url;
  std::size_t at = 0;
  // A scheme is a non-empty run of anything but ":/?#", closed by ":".
  const std::size_t schemeEnd = address.find_first_of(":/?#");
  if (schemeEnd != std::string::npos && schemeEnd > 0 && address[schemeEnd] == ':') {
    url.scheme = address.substr(0, schemeEnd);
    at = schemeEnd + 1;
  }
  if (address.compare(at, 2, "//") == 0) {
    url.hasAuthority = true;
    const std::size_t end = std::min(address.find_first_of("/?#", at + 2), address.size());
    url.authority = address.substr(at + 2, end - at - 2);
    at = end;
  }
  const std::size_t pathEnd = std::min(address.find_first_of("?#", at), address.size());
  url.path = address.substr(at, pathEnd - at);

  std::string hostPort = url.authority;
  const std::size_t userEnd = hostPort.rfind('@');
  if (userEnd != std::string::npos) {
    url.hasUserInfo = true;
    url.userInfo = hostPort.substr(0, userEnd);
    hostPort = hostPort.substr(userEnd + 1);
  }
  const std::size_t colon = hostPort.rfind(':');
  if (colon != std::string::npos && hostPort.find(']', colon) == std::string::npos) {
    url.hasPort = true;
    url.port = hostPort.substr(colon + 1);
    hostPort = hostPort.substr(0, colon);
  }
  url.host = hostPort;
  return url;
}

// What isAllowedUrl must answer, judged on the reference reading.
inline bool referenceAllows(const std::string& address, const std::vector<std::string>& hosts) {
  const ReferenceUrl url = parseReferenceUrl(address);
  if (!url.hasAuthority || url.hasUserInfo) return false;
  std::string scheme;
  for (char c : url.scheme)
    scheme += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (scheme != "https" || url.path.empty() || url.path[0] != '/') return false;
  if (url.authority.find('\\') != std::string::npos) return false;
  if (url.hasPort &&
      (url.port.size() != 4 || url.port.find_first_not_of("0123456789") != std::string::npos)) {
    return false;
  }
  if (url.host.empty() || url.host.find_first_not_of(
                              "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-") !=
                              std::string::npos) {
    return false;
  }
  for (const std::string& allowed : hosts) {
    if (allowed.empty()) continue;
    if (url.host == allowed) return true;
    const std::string tail = "." + allowed;
    if (url.host.size() > tail.size() &&
        url.host.compare(url.host.size() - tail.size(), tail.size(), tail) == 0) {
      return true;
    }
  }
  return false;
}

}  // namespace services::testing
