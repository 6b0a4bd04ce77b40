// A thread that runs a task at once and then again one period after the end
// of each run, until its stop flag is set.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/ipc/conditional.h"
#include "platform/ipc/thread.h"

namespace ipc {

class Timer {
 public:
  class Runnable {
   public:
    virtual ~Runnable() = default;
    // May call timer.requestStop() to end the timer.
    virtual void run(Timer& timer) = 0;
  };

  // Starts the timer's thread at once. The task stays the caller's and must
  // outlive the timer. Throws VexError<ipc::PlatformError>.
  Timer(Runnable* task, std::uint32_t periodMilliseconds);
  // Sets the stop flag and returns when the thread has ended: after the
  // current run and sleep. Never throws.
  ~Timer();
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  // Any thread, the task included: no further run begins.
  void requestStop() { stop_.store(true); }
  bool stopRequested() const { return stop_.load(); }
  std::uint32_t period() const { return period_; }

 private:
  class Worker;

  Conditional conditional_;
  bool finished_ = false;  // under conditional_: the thread's loop has ended
  std::atomic<bool> stop_{false};
  const std::uint32_t period_;
  Thread::Id thread_ = Thread::kNone;
};

}  // namespace ipc
