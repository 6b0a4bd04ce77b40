// The values that carry the ping's state between runs, under the updater's
// policy key "SOFTWARE\QuorSoft\Quor Update\Policy" of HKEY_LOCAL_MACHINE
// (the process's own view): VisitorId, Method, Country, PostStatusUrl.
#pragma once

#include <cstddef>
#include <string>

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
