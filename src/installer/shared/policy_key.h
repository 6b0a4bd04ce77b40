// The updater's policy key "SOFTWARE\QuorSoft\Quor Update\Policy" of
// HKEY_LOCAL_MACHINE and its subkey "qucheck": the values that carry the
// ping's state between runs (VisitorId, Method, Country, PostStatusUrl, in
// the process's own view), and the keys of the updater's settings (in the
// 32-bit view, the updater being a 32-bit program). This module alone names
// the keys.
#pragma once

#include <cstddef>
#include <string>

#include "core/updater/au_config.h"
#include "platform/reg_key.h"

// The policy key's path below HKEY_LOCAL_MACHINE, for the tests that look at it.
extern const char kPolicyKeyPath[];
// Its subkey of the updater's checker.
extern const char kCheckerKeyPath[];

// The key of an updater settings location in the 32-bit view: opened for
// reading, or created for writing. Throws RegError; an unknown location
// throws VexError<std::logic_error> "unknown reg location".
RegKey OpenUpdaterSettingsKey(au::Location location, bool write);

// Writes the text (creating the key), or deletes the value when `value` is
// null; true on success.
bool SetPolicyValue(const std::string* value, const std::string& name);
// The text of a value of at most `size` characters; false, and `value`
// untouched, when the key or the value is missing or cannot be read (a read
// error other than a missing value is logged).
bool GetPolicyValue(std::string& value, const std::string& name, std::size_t size);
// The visitor id kept in VisitorId (one of at least 16 characters), made
// and written when there is none.
std::string EnsureVisitorId();
