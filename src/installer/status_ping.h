// The status ping to the maker's metrics service and the policy values.
#pragma once

#include <string>

#include "core/report/ping_arguments.h"

int SendHeadRequest(const PingArguments& arguments);
// Writes the text, or deletes the value when `value` is null.
bool SetPolicyValue(const std::string* value, const std::string& name);
