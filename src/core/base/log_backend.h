// What the log needs from the platform.
#pragma once

#include <string>

#include "core/base/log.h"

namespace log_backend {

// Local time, process and thread ids; the module name is filled by the caller.
LogRecordStamp stamp();

enum class AppendResult { Written, NotOpened };

// Opens `path` for appending (created when missing) with other writers
// denied, writes `record` (line feeds become CR LF) in one write, closes it.
AppendResult appendRecord(const std::string& path, const std::string& record);

void sleepMilliseconds(unsigned milliseconds);

}  // namespace log_backend
