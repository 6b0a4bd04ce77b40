/*
 * Runs a task repeatedly on its own thread, through a Worker that loops until stop_ is set. The
 * constructor starts that thread. The destructor sets stop_, waits under conditional_ for
 * finished_, then joins.
 */
#include "platform/ipc/timer.h"

#include <windows.h>

#include "core/base/log.h"
#include "core/base/vex_error.h"

namespace ipc {

class Timer::Worker final : public ::ipc::Runnable {
 public:
  Worker(Timer& timer, Timer::Runnable* task, bool owns) : timer_(timer), task_(task), owns_(owns) {
    VEX_ASSERT(task);
  }
  ~Worker() override {
    if (owns_) delete task_;
  }

  void run() override {
    // The timer's destructor waits for this flag; it is set on every way
    // out, also when the task throws.
    struct Finish {
      Timer& timer;
      ~Finish() {
        try {
          Mutex::Lock lock(timer.conditional_);
          timer.finished_ = true;
          timer.conditional_.notify(false);
        } catch (...) {
          LOG_CURRENT_EXCEPTION_AS("ipc::Timer::Worker::run");
        }
      }
    } finish{timer_};
    // stop_ is tested before the first run too, so an early stop can mean no run at all.
    while (!timer_.stop_.load()) {
      task_->run(timer_);
      Sleep(timer_.period_);
    }
  }

 private:
  Timer& timer_;
  Timer::Runnable* task_;
  bool owns_;
};

Timer::Timer(Runnable* task, std::uint32_t periodMilliseconds) : period_(periodMilliseconds) {
  // The worker's assertion rejects a null task before any thread exists.
  thread_ = Thread::start(new Worker(*this, task, false), true);
}

Timer::~Timer() {
  stop_.store(true);
  try {
    {
      Mutex::Lock lock(conditional_);
      while (!finished_) conditional_.wait(lock);
    }
    // finished_ is set while the thread is still inside run(), so only the join waits for its real
    // end.
    Thread::join(thread_);  // also releases the thread's handle
  } catch (...) {
    LOG_CURRENT_EXCEPTION_AS("ipc::Timer::~Timer");
  }
}

}  // namespace ipc
