// The status ping to the maker's metrics service and the policy values.
#pragma once

#include <string>

#include "core/report/ping_arguments.h"
#include "installer/run_texts.h"

// Posts the ping to the run's status address; 1 when none is due.
int SendHeadRequest(const RunTexts& texts, const PingArguments& arguments);
// Writes the text, or deletes the value when `value` is null.
bool SetPolicyValue(const std::string* value, const std::string& name);
