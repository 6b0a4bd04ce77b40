// Reading the operation mailbox: the installation is a fixed sequence of
// operations with expected durations; records in the mailbox say which one
// has started, finished or failed, and a timer moves the progress inside the
// running operation's share by the time elapsed since it started.
//
// Everything the reading needs from the system (the mailbox, a clock, a
// periodic timer, sleeping) comes through SequenceSystem, so that the rules
// can be replayed against a recorded timeline.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "core/progress/operation.h"
#include "core/progress/progress.h"

namespace progress {

struct OperationSequence {
  std::uint32_t timerPeriod = 0;  // milliseconds
  std::uint32_t pollPeriod = 0;   // milliseconds
  ChunkList chunks;               // weights in milliseconds of expected duration
};

// The installation's seven operations; both periods 100 ms.
OperationSequence installationSequence();

// Work a timer does once per period.
class TimerTask {
 public:
  virtual ~TimerTask() = default;
  // False stops the timer: the task is not called again.
  virtual bool run() = 0;
};

// A timer that runs its task at once and then one period after the end of
// each run. Destroying it stops it and returns when the task is no longer
// running and will not run again.
class RunningTimer {
 public:
  virtual ~RunningTimer() = default;
};

class SequenceSystem {
 public:
  virtual ~SequenceSystem() = default;
  // The record now in the mailbox. May throw.
  virtual Operation readMailbox() = 0;
  virtual void sleep(std::uint32_t milliseconds) = 0;
  // A monotonic clock, in milliseconds from any origin.
  virtual double elapsedMilliseconds() = 0;
  virtual std::unique_ptr<RunningTimer> startTimer(TimerTask& task,
                                                   std::uint32_t periodMilliseconds) = 0;
};

// Times one chunk: sets the chunk's position to the milliseconds elapsed since
// the task was made, and stops its timer once the chunk is no longer current.
class ProgressUpdaterRunnable final : public TimerTask {
 public:
  ProgressUpdaterRunnable(ChunkedProgress& progress, std::uint32_t chunkId, SequenceSystem& system);
  bool run() override;

 private:
  ChunkedProgress& progress_;
  const std::uint32_t chunkId_;
  SequenceSystem& system_;
  const double start_;
};

// One reading of the mailbox.
//
// The chunked progress and its target are used by the reading thread and by
// the timer's thread, never at the same time: every path that changes the
// chunks from the reading side stops (and waits for) the timer first.
class SequenceRun {
 public:
  SequenceRun(const OperationSequence& sequence, ProgressUpdater& target, SequenceSystem& system);
  ~SequenceRun();
  SequenceRun(const SequenceRun&) = delete;
  SequenceRun& operator=(const SequenceRun&) = delete;

  // Until the run is done: read the mailbox, process a record that is not
  // Invalid, sleep one poll period. Then stops the timer. Exceptions of the
  // system (the mailbox) go to the caller.
  void readLoop();

  // Applies one record. Repeating a record changes nothing.
  void processOperation(const Operation& op);

  // Ends the reading loop after its current poll; any thread may call it.
  void requestEnd() { done_.store(true); }
  bool isDone() const { return done_.load(); }

  // The chunk being timed, 0 when none.
  std::uint32_t timedChunkId() const { return timedChunkId_; }
  bool hasTimer() const { return currentTimer_ != nullptr; }
  // Only while no timer runs.
  const ChunkedProgress& chunks() const { return *progress_; }

 private:
  void stopTimer();
  void completeCurrentChunk();
  // Whether a record for `id` may move the progress while the timer times
  // the chunk `timedChunkId_`: only when `id` comes after that chunk.
  bool comesAfterTimedChunk(std::uint32_t id) const;

  const std::uint32_t timerPeriod_;
  const std::uint32_t pollPeriod_;
  const ChunkList order_;  // the sequence's chunks, never changed
  SequenceSystem& system_;
  std::unique_ptr<ChunkedProgress> progress_;
  std::unique_ptr<ProgressUpdaterRunnable> currentTask_;
  std::unique_ptr<RunningTimer> currentTimer_;  // destroyed before the task and the progress
  std::uint32_t timedChunkId_ = 0;
  std::atomic<bool> done_{false};
  bool foreignRecordLogged_ = false;
};

}  // namespace progress
