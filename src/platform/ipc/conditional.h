// A condition variable that is its own mutex: lock the conditional itself
// around wait() and around changes of the state it guards.
#pragma once

#include <memory>

#include "platform/ipc/mutex.h"

namespace ipc {

class Conditional : public Mutex {
 public:
  Conditional();
  ~Conditional();

  // `lock` holds this conditional. Releases it while waiting for a
  // notification and holds it again on return. Callers test their condition
  // in a loop: a notification only says that the state may have changed.
  void wait(Mutex::Lock& lock);
  // The same, giving up after `milliseconds`: false when no notification
  // came in that time.
  bool wait(Mutex::Lock& lock, unsigned long milliseconds);

  // Wakes the oldest waiter, or (one false) every waiter, in the order in
  // which they began to wait. Not remembered when nobody waits.
  void notify(bool one);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl;
};

}  // namespace ipc
