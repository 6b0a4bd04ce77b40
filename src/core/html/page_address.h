// The addresses of the program's own HTML pages: res:// addresses of its
// executable.
#pragma once

#include <string>

namespace page_address {

// "res://" + `modulePath` + "/", with "%", "#", "?", backslashes and spaces
// escaped, so that the path cannot end the address early or change what it
// names: C:\Setup Files\setup.exe gives res://C:%5CSetup%20Files%5Csetup.exe/
std::string resBaseUrl(const std::string& modulePath);

// The address as the res:// lookup reads it, so that the forms a browser
// reports for one file compare equal: percent escapes decoded (but "%", "#"
// and "?" kept as the escapes "%25", "%23" and "%3f", so that a decoded
// character never becomes a part of the address's syntax), "\\" as "/",
// and letters in lower case (ASCII, Latin, Greek and Cyrillic letters of
// UTF-8 text).
std::string canonical(const std::string& url);

// `url` is `base` or one file directly below it (with any query or
// fragment), compared in their canonical forms: a path below the file's
// name, or a name "." or "..", is not.
bool isUnder(const std::string& url, const std::string& base);

}  // namespace page_address
