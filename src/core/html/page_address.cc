#include "core/html/page_address.h"

#include "core/base/tstrings.h"

namespace page_address {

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

// An empty base is refused explicitly, since it would be a prefix of every address.
bool isUnder(const std::string& url, const std::string& base) {
  return !base.empty() && url.size() >= base.size() &&
         tstrings::toLower(url.substr(0, base.size())) == tstrings::toLower(base);
}

}  // namespace page_address
