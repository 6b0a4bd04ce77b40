#include "platform/ipc/conditional.h"

#include <windows.h>

#include "core/base/log.h"
#include "core/ipc/ipc_error.h"
#include "platform/ipc/wait.h"
#include "platform/win_handles.h"

namespace ipc {

namespace {

// A waiting thread, on its own stack. A waiter whose next is null has been
// taken off the list by a notifier.
struct Waiter {
  Waiter* next = nullptr;
  Waiter* prev = nullptr;
  HANDLE event = nullptr;  // manual reset
};

}  // namespace

// Lock order: the conditional's own mutex, then the list mutex; never the
// other way round.
struct Conditional::Impl {
  explicit Impl(Conditional& owner) : conditional(owner) { head.next = head.prev = &head; }

  bool wait(Mutex::Lock& lock, DWORD milliseconds);
  void notify(bool one);

  void append(Waiter& w) {
    w.prev = head.prev;
    w.next = &head;
    head.prev->next = &w;
    head.prev = &w;
  }
  static void unlink(Waiter& w) {
    w.prev->next = w.next;
    w.next->prev = w.prev;
    w.next = w.prev = nullptr;
  }
  // True when a notifier had taken the waiter off the list.
  bool remove(Waiter& w) {
    Mutex::Lock listLock(list);
    closeHANDLE(w.event);
    w.event = nullptr;
    if (w.next == nullptr) return true;
    unlink(w);
    return false;
  }

  Conditional& conditional;
  Waiter head;  // sentinel of the circular list
  Mutex list;   // guards the list
};

bool Conditional::Impl::wait(Mutex::Lock& lock, DWORD milliseconds) {
  VEX_ASSERT(&lock.mutex() == &conditional);
  Waiter w;
  w.event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (w.event == nullptr) IPC_THROW_AS(PlatformError, "ipc::Conditional::Impl::wait");
  {
    Mutex::Lock listLock(list);
    append(w);
  }
  // The waiter must leave the list before its stack frame does, also when
  // something below throws.
  struct Removal {
    Impl& impl;
    Waiter& w;
    bool done = false;
    bool run() {
      done = true;
      return impl.remove(w);
    }
    ~Removal() {
      if (done) return;
      try {
        impl.remove(w);
      } catch (...) {
        LOG_CURRENT_EXCEPTION_AS("ipc::Conditional::Impl::wait");
      }
    }
  } removal{*this, w};
  Mutex::Unlock unlock(lock);
  try {
    waitForSingleObject(w.event, milliseconds);
  } catch (const TimeoutExpiredError&) {
    // A notification that came just after the time-out still counts, so
    // that it is not lost to the other waiters.
  }
  return removal.run();
}

void Conditional::Impl::notify(bool one) {
  for (;;) {
    Mutex::Lock listLock(list);
    Waiter* w = head.next;
    if (w == &head) return;
    VEX_ASSERT(w->event);
    if (!SetEvent(w->event)) IPC_THROW_AS(PlatformError, "ipc::Conditional::Impl::notify");
    unlink(*w);
    Sleep(0);  // let the woken thread run
    if (one) return;
  }
}

Conditional::Conditional() : impl(new Impl(*this)) {}

Conditional::~Conditional() = default;

void Conditional::wait(Mutex::Lock& lock) { impl->wait(lock, kInfinite); }

bool Conditional::wait(Mutex::Lock& lock, unsigned long milliseconds) {
  return impl->wait(lock, milliseconds);
}

void Conditional::notify(bool one) { impl->notify(one); }

}  // namespace ipc
