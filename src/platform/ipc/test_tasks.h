// Tasks made from lambdas, for the tests of the threading layer.
#pragma once

#include "core/ipc/runnable.h"
#include "platform/ipc/thread.h"

namespace ipc {
namespace test_tasks {

// Runs `f`; sets *deleted when the task is destroyed.
template <class F>
class FunctionTask final : public Runnable {
 public:
  explicit FunctionTask(F f, bool* deleted = nullptr) : f_(f), deleted_(deleted) {}
  ~FunctionTask() override {
    if (deleted_ != nullptr) *deleted_ = true;
  }
  void run() override { f_(); }

 private:
  F f_;
  bool* deleted_;
};

template <class F>
FunctionTask<F>* task(F f, bool* deleted = nullptr) {
  return new FunctionTask<F>(f, deleted);
}

// A thread that runs `f` and owns its task.
template <class F>
Thread::Id startThread(F f) {
  return Thread::start(task(f), true);
}

}  // namespace test_tasks
}  // namespace ipc
