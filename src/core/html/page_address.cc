#include "core/html/page_address.h"

#include <cctype>

namespace page_address {

namespace {

bool startsWithIgnoringCase(const std::string& text, const std::string& prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) !=
        std::tolower(static_cast<unsigned char>(prefix[i]))) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::string resBaseUrl(const std::string& modulePath) {
  std::string url = "res://";
  for (char c : modulePath) {
    switch (c) {
      case '%':
        url += "%25";
        break;
      case '\\':
        url += "%5C";
        break;
      case ' ':
        url += "%20";
        break;
      case '#':
        url += "%23";
        break;
      case '?':
        url += "%3F";
        break;
      default:
        url += c;
    }
  }
  return url + "/";
}

bool isUnder(const std::string& url, const std::string& base) {
  return !base.empty() && startsWithIgnoringCase(url, base);
}

}  // namespace page_address
