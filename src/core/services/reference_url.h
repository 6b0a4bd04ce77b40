// A second reading of an address for the tests of isAllowedUrl: the
// generic URI grammar's own regular expression splits it, so the two
// readings come from different code.
#pragma once

#include <regex>
#include <string>

namespace services::testing {

struct ReferenceUrl {
  bool matched = false;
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

inline ReferenceUrl parseReferenceUrl(const std::string& address) {
  static const std::regex kUri(R"(^(([^:/?#]+):)?(//([^/?#]*))?([^?#]*)(\?([^#]*))?(#(.*))?)",
                               std::regex::extended);
  ReferenceUrl url;
  std::smatch m;
  if (!std::regex_match(address, m, kUri)) return url;
  url.matched = true;
  url.scheme = m[2].str();
  url.hasAuthority = m[3].matched;
  url.authority = m[4].str();
  url.path = m[5].str();
  std::string hostPort = url.authority;
  // User info ends at the last "@" and has to be cut off first, since it may hold a colon of its
  // own.
  const std::size_t at = hostPort.rfind('@');
  if (at != std::string::npos) {
    url.hasUserInfo = true;
    url.userInfo = hostPort.substr(0, at);
    hostPort = hostPort.substr(at + 1);
  }
  const std::size_t colon = hostPort.rfind(':');
  // A "]" after the last colon means that the colon belongs to a bracketed IPv6 address: "[::1]"
  // has no port, "[::1]:8080" has 8080.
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
  if (!url.matched || !url.hasAuthority || url.hasUserInfo) return false;
  std::string scheme;
  for (char c : url.scheme)
    scheme += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (scheme != "https" || url.path.empty() || url.path[0] != '/') return false;
  if (url.authority.find('\\') != std::string::npos) return false;
  // A port is optional but needs exactly four digits: 4443 passes, 443 and an empty port do not.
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
    // An empty entry would make the tail a bare ".", which any longer host with a final dot would
    // match.
    if (allowed.empty()) continue;
    if (url.host == allowed) return true;
    // The dot keeps the match on a label boundary: with "b.test" allowed, "a.b.test" passes and
    // "ab.test" does not.
    const std::string tail = "." + allowed;
    if (url.host.size() > tail.size() &&
        url.host.compare(url.host.size() - tail.size(), tail.size(), tail) == 0) {
      return true;
    }
  }
  return false;
}

}  // namespace services::testing
