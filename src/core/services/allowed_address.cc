#include "core/services/allowed_address.h"

#include <cctype>

#include "core/base/tstrings.h"

namespace services {

namespace {

bool isHostCharacter(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '.' || c == '-';
}

// `host` is a subdomain of `domain`: something, a dot, then the domain.
bool isBelow(const std::string& host, const std::string& domain) {
  const std::string tail = "." + domain;
  return host.size() > tail.size() &&
         host.compare(host.size() - tail.size(), tail.size(), tail) == 0;
}

std::string trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

std::vector<std::string> parseHostList(const std::string& text) {
  std::vector<std::string> hosts;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(';', start);
    if (end == std::string::npos) end = text.size();
    const std::string host = trimmed(text.substr(start, end - start));
    if (!host.empty()) hosts.push_back(host);
    start = end + 1;
  }
  return hosts;
}

bool isAllowedUrl(const std::string& address, const std::vector<std::string>& allowedHosts) {
  static const char kScheme[] = "https://";
  constexpr std::size_t kSchemeLength = sizeof(kScheme) - 1;
  if (tstrings::toLower(address.substr(0, kSchemeLength)) != kScheme) return false;
  // The authority ends where an HTTP client ends it: at the path, the
  // query or the fragment (and at a backslash, which some clients read as
  // a slash). Only a path may follow.
  const std::size_t end = address.find_first_of("/?#\\", kSchemeLength);
  if (end == std::string::npos || address[end] != '/') return false;
  const std::string authority = address.substr(kSchemeLength, end - kSchemeLength);

  // A host made of name characters alone also rules out user information
  // ("@"), percent escapes and IPv6 literals.
  const std::size_t colon = authority.find(':');
  const std::string host = authority.substr(0, colon);
  if (host.empty()) return false;
  for (char c : host) {
    if (!isHostCharacter(c)) return false;
  }
  if (colon != std::string::npos) {
    const std::string port = authority.substr(colon + 1);
    if (port.size() != 4) return false;
    for (char c : port) {
      if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    }
  }
  for (const std::string& allowed : allowedHosts) {
    if (allowed.empty()) continue;
    if (host == allowed || isBelow(host, allowed)) return true;
  }
  return false;
}

std::string maskedAddress(const std::string& address) {
  std::string masked = address;
  // A scheme stands before any path, query or fragment.
  const std::size_t scheme = masked.find("://");
  const bool hasScheme = scheme != std::string::npos && scheme < masked.find_first_of("/?#");
  const std::size_t authorityStart = hasScheme ? scheme + 3 : 0;
  const std::size_t authorityEnd = masked.find_first_of("/?#\\", authorityStart);
  const std::size_t at =
      masked.rfind('@', authorityEnd == std::string::npos ? std::string::npos : authorityEnd);
  if (at != std::string::npos && at >= authorityStart) {
    masked.replace(authorityStart, at - authorityStart, at - authorityStart, 'X');
  }
  const std::size_t query = masked.find_first_of("?#", authorityStart);
  if (query != std::string::npos)
    masked.replace(query, std::string::npos, masked.size() - query, 'X');
  return masked;
}

}  // namespace services
