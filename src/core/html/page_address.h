// The addresses of the program's own HTML pages: res:// addresses of its
// executable.
#pragma once

#include <string>

namespace page_address {

// "res://" + `modulePath` + "/", with "%", "#", "?", backslashes and spaces
// escaped, so that the path cannot end the address early or change what it
// names: C:\Setup Files\setup.exe gives res://C:%5CSetup%20Files%5Csetup.exe/
std::string resBaseUrl(const std::string& modulePath);

// `url` is `base` or below it (letter case ignored, as the res:// lookup
// does).
bool isUnder(const std::string& url, const std::string& base);

}  // namespace page_address
