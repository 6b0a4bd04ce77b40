// Security identifiers of the process and of files, as text.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "core/base/file_security.h"

// "S-1-5-32-544". Throws VexError<SysError> when the system cannot convert it.
std::string sidText(PSID sid);

// The SID of the user the process runs as, as bytes (use data() as a PSID).
// Throws VexError<SysError>.
std::vector<BYTE> processUserSid();

// The string form of the account this process runs as; throws
// VexError<SysError>.
std::string processUserSidText();

// The owner, access entries and reparse attribute of an open file (opened
// with READ_CONTROL). Throws VexError<SysError> when the system cannot say.
FileSecurityFacts fileSecurityFacts(HANDLE file);
