/*
 * Gives writers and the reader of an Operation record their access to it through named shared
 * memory. A writer opens or creates the block and replaces the record in it; the reading side
 * wraps a mailbox it does not own, together with the sleep, clock and timer that a SequenceRun
 * calls.
 */
#include "platform/progress/operation_mailbox.h"

#include <windows.h>

#include "core/ipc/ipc_error.h"
#include "platform/ipc/timer.h"

namespace progress {

namespace {

std::unique_ptr<ipc::SharedMemoryUnsafe> openOrCreate(
    const char* name, std::unique_ptr<ipc::SharedMemoryUnsafe>& created) {
  VEX_ASSERT(name);
  try {
    return ipc::SharedMemoryUnsafe::open(name, sizeof(Operation));
  } catch (const ipc::PlatformError&) {
    // Nobody has made it yet.
  }
  created = ipc::SharedMemoryUnsafe::create(name, sizeof(Operation));
  return ipc::SharedMemoryUnsafe::open(name, sizeof(Operation));
}

// An ipc::Timer running a TimerTask; destroying it stops the timer and waits
// for its thread.
class TaskTimer final : public RunningTimer, private ipc::Timer::Runnable {
 public:
  TaskTimer(TimerTask& task, std::uint32_t period) : task_(task), timer_(this, period) {}

 private:
  void run(ipc::Timer& timer) override {
    // A task that returns false ends its own timer. This only requests the stop, because
    // destroying the timer waits for the very thread running here.
    if (!task_.run()) timer.requestStop();
  }

  TimerTask& task_;
  ipc::Timer timer_;  // last: stopped before anything it uses goes
};

}  // namespace

// created_ is declared before opened_, so it already exists when openOrCreate fills it.
ClientOperation::ClientOperation(const char* name) : opened_(openOrCreate(name, created_)) {}

void ClientOperation::post(std::uint32_t id) {
  VEX_ASSERT(id);
  write(Operation(id, Operation::Started));
}

void ClientOperation::write(const Operation& record) { opened_.write(record); }

Operation ClientOperation::read() const { return opened_.read(); }

MailboxSequenceSystem::MailboxSequenceSystem(const OperationMailbox& mailbox) : mailbox_(mailbox) {}

Operation MailboxSequenceSystem::readMailbox() { return mailbox_.read(); }

void MailboxSequenceSystem::sleep(std::uint32_t milliseconds) { Sleep(milliseconds); }

double MailboxSequenceSystem::elapsedMilliseconds() { return clock_.elapsed(); }

std::unique_ptr<RunningTimer> MailboxSequenceSystem::startTimer(TimerTask& task,
                                                                std::uint32_t periodMilliseconds) {
  // The caller owns the timer, and the task must outlive it because only a reference is kept.
  return std::unique_ptr<RunningTimer>(new TaskTimer(task, periodMilliseconds));
}

}  // namespace progress
