// The log's backend on Windows: local time, process and thread ids, and
// records appended with other writers denied.
#pragma once

#include "core/base/log_backend.h"

LogBackend& windowsLogBackend();
