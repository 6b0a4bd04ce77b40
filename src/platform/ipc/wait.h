// Waiting on one kernel object.
#pragma once

#include <windows.h>

namespace ipc {

constexpr DWORD kInfinite = INFINITE;

// WAIT_OBJECT_0 or WAIT_ABANDONED. A failed wait throws
// VexError<ipc::PlatformError>, a time-out VexError<ipc::TimeoutExpiredError>.
DWORD waitForSingleObject(HANDLE handle, DWORD milliseconds);

}  // namespace ipc
