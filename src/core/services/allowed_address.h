// Which addresses the launcher may send the machine's data to: the status
// address of the online options and the country service. Both arrive from
// the network, so the address is cracked the way an HTTP client reads it
// and judged by its host alone, never by a substring anywhere in the text
// ("https://evil.example/?https://www.quorsoft.example/" names evil.example).
#pragma once

#include <string>
#include <vector>

namespace services {

// Host names separated by ";" (blanks around them ignored, empty entries
// dropped), e.g. "quorsoft.example; quor.example".
std::vector<std::string> parseHostList(const std::string& text);

// True when `address` is https, has no user information, and names a host
// that is one of `allowedHosts` or ends in "." + one of them (a label
// boundary), optionally followed by ":" and a port of exactly four digits,
// and then by "/". Host names are compared exactly (as configured).
bool isAllowedUrl(const std::string& address, const std::vector<std::string>& allowedHosts);

// An address as the log shows one it refused: its user information and
// everything from its query or fragment on replaced by as many "X"
// characters, so that a refused address carries no secret into the log.
std::string maskedAddress(const std::string& address);

}  // namespace services
