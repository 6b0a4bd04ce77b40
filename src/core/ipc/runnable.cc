/*
 * Ties a task's lifetime to one run of its owner.
 */
#include "core/ipc/runnable.h"

#include <memory>

#include "core/base/vex_error.h"

namespace ipc {

RunnableOwner::RunnableOwner(Runnable* task) : task_(task) { VEX_ASSERT(task); }

RunnableOwner::~RunnableOwner() { delete task_; }

void RunnableOwner::run() {
  // Must precede task_->run(): unwinding then still frees both.
  std::unique_ptr<RunnableOwner> self(this);
  task_->run();
}

}  // namespace ipc
