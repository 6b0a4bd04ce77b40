/*
 * Turns the failure and time-out results of a wait into exceptions; Thread::join() catches the
 * time-out to poll again.
 */
#include "platform/ipc/wait.h"

#include "core/ipc/ipc_error.h"

namespace ipc {

DWORD waitForSingleObject(HANDLE handle, DWORD milliseconds) {
  const DWORD result = WaitForSingleObject(handle, milliseconds);
  if (result == WAIT_FAILED) IPC_THROW_AS(PlatformError, "ipc::waitForSingleObject");
  if (result == WAIT_TIMEOUT) IPC_THROW_AS(TimeoutExpiredError, "ipc::waitForSingleObject");
  return result;
}

}  // namespace ipc
