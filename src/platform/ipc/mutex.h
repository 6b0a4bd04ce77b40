// A mutex with scoped locking. Locks on one mutex nest only in last-in,
// first-out order on one thread; a chain of the locks' state words checks it.
#pragma once

#include <cstdint>

#include "platform/ipc/thread.h"

namespace ipc {

class Mutex {
 public:
  // Throws VexError<ipc::PlatformError> ("ipc::Mutex::create").
  Mutex();
  // When a lock still holds the mutex, the handle is left to that lock,
  // which closes it when it ends.
  ~Mutex();
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  void* nativeHandle() const { return handle; }

  class Lock {
   public:
    // Blocks until the mutex is held.
    explicit Lock(Mutex& owner);
    // Must run on the thread that took the lock. Never throws.
    ~Lock();
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

    Mutex& mutex() const { return m; }

   private:
    friend class Mutex;
    Mutex& m;
    void* const h;  // the mutex's handle, still valid when the mutex is gone
    std::uint32_t state;
    std::uint32_t* prev;  // the mutex's state pointer before this lock
    Thread::Id tid;
  };

  // Releases a lock of this thread for its own lifetime; takes it again at
  // its end.
  class Unlock {
   public:
    explicit Unlock(Lock& lock);
    ~Unlock();
    Unlock(const Unlock&) = delete;
    Unlock& operator=(const Unlock&) = delete;

   private:
    Lock& l;
  };

 private:
  static void take(void* handle);
  static void release(void* handle);
  void destroy();

  void* handle;
  std::uint32_t* state = nullptr;  // state word of the innermost lock, null when free
};

}  // namespace ipc
