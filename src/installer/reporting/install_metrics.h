// The install counters under HKLM\Software\QpkMetrics (32-bit view, where the
// shipped 32-bit launcher and the product's package keep them): their
// update after a run, the values the product's package leaves for the ping,
// and their removal after an OEM update. All best effort: failures are
// logged and become placeholder values.
#pragma once

#include <windows.h>

#include <string>

#include "platform/reg_key.h"

// Reads `name` of `key`, or of the counters key opened here when `key` is
// null, into `value`: the registry's result (a value of another type is
// ERROR_UNSUPPORTED_TYPE). A missing key, or a failure other than a missing
// value, is logged. `value` is untouched on failure.
LONG GetQpkMetrics(const RegKey* key, const std::string& name, std::string& value);
LONG GetQpkMetrics(const RegKey* key, const std::string& name, DWORD& value);

// Updates the counters for a run that ended with `result` and gives their
// texts for the ping (each "XX" when unknown): 0, or the error of creating
// the key.
LONG GetUpdatedQpkMetrics(std::string& machineCounted, int result, std::string& updateCount,
                          std::string& installAttempts);

// Takes OfferedSPCnt (read and deleted): the count, -1 when absent, -2 when
// unreadable, 0 when the key cannot be opened.
long TakeOfferedSPCount();

// RegDeployStatus, or "YY".
std::string ReadDeployStatus();

// Deletes the counters key: the registry's result.
LONG RemoveQpkMetrics();
