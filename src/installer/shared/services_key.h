// The administrator's values for the maker's services: the key
// HKLM "SOFTWARE\QuorSoft\Quor Setup\Services" (32-bit view), which only
// administrators can write. The launcher only reads it: where a service is
// (service_addresses.h) and the time a service or a program may take
// (time_limits.h).
#pragma once

#include <optional>
#include <string>

namespace services_key {

// The key below HKEY_LOCAL_MACHINE.
extern const char kPath[];

// The text `name`, when the key holds a non-empty one.
std::optional<std::string> text(const std::string& name);
// The number `name`, when the key holds one above 0.
std::optional<unsigned long> positiveNumber(const std::string& name);

}  // namespace services_key
