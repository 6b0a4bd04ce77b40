/*
 * Wraps a Windows mutex and keeps a chain through the locks that hold it. The mutex points at the
 * state word of its innermost lock, and that lock remembers the pointer it replaced, so a lock
 * ended or suspended out of order fails an assertion. Lock and Unlock change the chain only while
 * their thread holds the handle, which is its only guard.
 */
#include "platform/ipc/mutex.h"

#include <windows.h>

#include "core/base/log.h"
#include "core/ipc/ipc_error.h"
#include "platform/ipc/wait.h"
#include "platform/win_handles.h"

namespace ipc {

namespace {

// State words of a lock.
constexpr std::uint32_t kHeld = 0x87654321u;
constexpr std::uint32_t kOrphaned = 0x12345678u;  // the mutex was destroyed while held

}  // namespace

Mutex::Mutex() : handle(CreateMutexA(nullptr, FALSE, nullptr)) {
  if (handle == nullptr) IPC_THROW_AS(PlatformError, "ipc::Mutex::create");
}

Mutex::~Mutex() {
  if (state != nullptr) {
    *state = kOrphaned;
    return;
  }
  try {
    destroy();
  } catch (...) {
    LOG_CURRENT_EXCEPTION_AS("ipc::Mutex::~Mutex");
  }
}

void Mutex::destroy() {
  if (!CloseHandle(handle)) IPC_THROW_AS(PlatformError, "ipc::Mutex::destroy");
}

void Mutex::take(void* h) {
  waitForSingleObject(h, kInfinite);  // WAIT_ABANDONED: taken all the same
}

void Mutex::release(void* h) {
  if (!ReleaseMutex(h)) IPC_THROW_AS(PlatformError, "ipc::Mutex::release");
}

Mutex::Lock::Lock(Mutex& owner) : m(owner), h(owner.handle), state(kHeld), prev(nullptr), tid(0) {
  // The assignment is intended: it stores the thread id for the later checks, and an id of zero
  // fails.
  VEX_ASSERT(tid = Thread::getCurrent().getId());
  take(h);
  prev = m.state;
  m.state = &state;
}

Mutex::Lock::~Lock() {
  try {
    VEX_ASSERT(Thread::getCurrent().getId() == tid);
    if (state == kHeld) {
      VEX_ASSERT(&state == m.state);
      // Restored before the release, since another thread may write the pointer right after it.
      m.state = prev;
      release(h);
    } else {
      VEX_ASSERT(state == kOrphaned);
      // The mutex object is gone by now, so only the lock's own copy of the handle is used.
      release(h);
      closeHANDLE(h);
    }
  } catch (...) {
    LOG_CURRENT_EXCEPTION_AS("ipc::Mutex::Lock::~Lock");
  }
}

Mutex::Unlock::Unlock(Lock& lock) : l(lock) {
  VEX_ASSERT(Thread::getCurrent().getId() == l.tid);
  VEX_ASSERT(&l.state == l.m.state);
  l.m.state = l.prev;
  release(l.h);
}

Mutex::Unlock::~Unlock() {
  try {
    VEX_ASSERT(Thread::getCurrent().getId() == l.tid);
    take(l.h);
    if (l.state == kHeld) {
      l.prev = l.m.state;
      l.m.state = &l.state;
    }
  } catch (...) {
    LOG_CURRENT_EXCEPTION_AS("ipc::Mutex::Unlock::~Unlock");
  }
}

}  // namespace ipc
