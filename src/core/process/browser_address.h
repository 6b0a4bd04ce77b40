// Addresses handed to a browser on its command line. Links come from pages
// and settings; what reaches the browser must be one web address, never an
// option or a local file or program.
#pragma once

#include <string>

// The address as one double-quoted command-line argument, or empty when it
// is refused: only http:// and https:// addresses (scheme in any case) with
// a host are taken. Blanks, double quotes and other characters that a
// command line or an address cannot hold as they are (controls, bytes
// outside ASCII) are percent-encoded, which leaves the address the browser
// opens unchanged. Empty input, other schemes and texts with NUL bytes are
// refused.
std::string browserAddressArgument(const std::string& address);
