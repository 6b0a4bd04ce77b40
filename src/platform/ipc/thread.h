// Threads of the program. Every thread is started through Thread::start and
// ended by making its task return; its owner then joins it.
#pragma once

#include <cstdint>

#include "core/ipc/runnable.h"

namespace ipc {

class Thread {
 public:
  using Id = std::uint32_t;
  // No thread.
  static constexpr Id kNone = 0xFFFFFFFFu;

  explicit Thread(Id id) : id_(id) {}
  Id getId() const { return id_; }
  bool operator==(const Thread& other) const { return id_ == other.id_; }
  bool operator!=(const Thread& other) const { return id_ != other.id_; }

  // The calling thread.
  static Thread getCurrent();

  // Starts a thread that runs `task` once; with `own` the thread deletes the
  // task when it ends (and so does a failed start). When this returns, the
  // new thread has taken what it needs from the caller. A null task starts
  // nothing and gives kNone. Throws VexError<ipc::PlatformError>.
  //
  // The thread's handle is kept until the thread is joined, so that its id
  // keeps naming this thread: join every thread you start.
  static Id start(Runnable* task, bool own);

  // Returns when the thread has ended, checking it every 100 ms, and releases
  // its handle. Returns at once for kNone and for ids that are not (or no
  // longer) those of an unjoined thread started by start().
  static void join(Id id);

 private:
  Id id_;
};

}  // namespace ipc
