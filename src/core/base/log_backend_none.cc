// Windows builds of the portable code: the platform layer installs the log's
// backend at process start-up (platform/process_startup.h).
#include "core/base/log_backend.h"

LogBackend* defaultLogBackend() { return nullptr; }
