// The operation mailbox as the launcher's processes use it: writers post
// records by the mailbox's name; the reader's system services for a
// SequenceRun come from the ipc layer.
#pragma once

#include <cstdint>
#include <memory>

#include "core/progress/operation.h"
#include "core/progress/operation_sequence.h"
#include "platform/ipc/shared_memory.h"
#include "platform/ipc/stopwatch.h"

namespace progress {

using OperationMailbox = ipc::SharedMemory<Operation>;

// A writer's handle on the mailbox: opens the block of that name, or makes it
// when nobody has yet (and then keeps it in existence while it lives).
// Throws VexError<ipc::PlatformError> when the block can be neither.
class ClientOperation {
 public:
  explicit ClientOperation(const char* name);

  // Posts {id, Started}; the id is not 0.
  void post(std::uint32_t id);
  // Writes any record, as the installation's other programs do.
  void write(const Operation& record);
  Operation read() const;

 private:
  std::unique_ptr<ipc::SharedMemoryUnsafe> created_;  // or none
  OperationMailbox opened_;
};

// Mailbox reads, Sleep, the high-resolution counter and ipc::Timer.
class MailboxSequenceSystem final : public SequenceSystem {
 public:
  // The mailbox must outlive the system.
  explicit MailboxSequenceSystem(const OperationMailbox& mailbox);

  Operation readMailbox() override;
  void sleep(std::uint32_t milliseconds) override;
  double elapsedMilliseconds() override;
  std::unique_ptr<RunningTimer> startTimer(TimerTask& task,
                                           std::uint32_t periodMilliseconds) override;

 private:
  const OperationMailbox& mailbox_;
  Stopwatch clock_;
};

}  // namespace progress
