#include "core/process/browser_address.h"

#include "core/base/tstrings.h"

namespace {

bool hasWebScheme(const std::string& lower, std::size_t& rest) {
  for (const char* scheme : {"http://", "https://"}) {
    const std::string prefix(scheme);
    if (lower.compare(0, prefix.size(), prefix) == 0) {
      rest = prefix.size();
      return true;
    }
  }
  return false;
}

// Characters kept as they are: printable ASCII that neither ends the
// argument nor splits it.
bool keptAsIs(unsigned char c) { return c > 0x20 && c < 0x7f && c != '"'; }

}  // namespace

std::string browserAddressArgument(const std::string& address) {
  const std::string trimmed = tstrings::trim(address, " \t\r\n");
  std::size_t hostStart = 0;
  if (!hasWebScheme(tstrings::toLower(trimmed), hostStart)) return {};
  if (hostStart >= trimmed.size() || trimmed[hostStart] == '/' || trimmed[hostStart] == '\\' ||
      trimmed[hostStart] == '?' || trimmed[hostStart] == '#') {
    return {};  // no host
  }
  static const char kHex[] = "0123456789ABCDEF";
  std::string argument = "\"";
  for (unsigned char c : trimmed) {
    if (c == 0) return {};
    if (keptAsIs(c)) {
      argument += static_cast<char>(c);
    } else {
      argument += '%';
      argument += kHex[c >> 4];
      argument += kHex[c & 0x0f];
    }
  }
  // A backslash before the closing quote would escape it for the browser's
  // argument parser.
  std::size_t backslashes = 0;
  while (backslashes < argument.size() - 1 && argument[argument.size() - 1 - backslashes] == '\\') {
    ++backslashes;
  }
  argument.append(backslashes, '\\');
  argument += '"';
  return argument;
}
