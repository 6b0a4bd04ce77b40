#include "core/progress/operation_sequence.h"

#include <algorithm>
#include <limits>

#include "core/base/log.h"
#include "core/base/vex_error.h"

namespace progress {

namespace {

// Operation ids with their expected durations in seconds. Ids 1 to 3 are the
// installer actions "CostInitialize.", "InstallInitialize." and
// "CreateFolders."; the later ones are posted by the package's own programs.
constexpr std::uint32_t kOperationSeconds[][2] = {
    {1, 20}, {2, 10}, {3, 30}, {4, 40}, {5, 20}, {6, 10}, {7, 5},
};
constexpr std::uint32_t kPeriodMilliseconds = 100;

std::uint32_t wholeMilliseconds(double milliseconds) {
  if (!(milliseconds > 0)) return 0;  // also NaN
  if (milliseconds >= static_cast<double>(std::numeric_limits<std::uint32_t>::max()))
    return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(milliseconds);  // the fraction is cut off
}

std::size_t indexOf(const ChunkList& chunks, std::uint32_t id) {
  auto found = std::find_if(chunks.begin(), chunks.end(),
                            [id](const Chunk& chunk) { return chunk.id == id; });
  return static_cast<std::size_t>(found - chunks.begin());
}

}  // namespace

OperationSequence installationSequence() {
  OperationSequence sequence;
  sequence.timerPeriod = kPeriodMilliseconds;
  sequence.pollPeriod = kPeriodMilliseconds;
  for (const auto& row : kOperationSeconds) setChunk(row[1] * 1000, sequence.chunks, row[0]);
  return sequence;
}

ProgressUpdaterRunnable::ProgressUpdaterRunnable(ChunkedProgress& progress, std::uint32_t chunkId,
                                                 SequenceSystem& system)
    : progress_(progress),
      chunkId_(chunkId),
      system_(system),
      start_(system.elapsedMilliseconds()) {}

bool ProgressUpdaterRunnable::run() {
  const std::uint32_t current = progress_.getCurrentChunkId();
  if (current == 0 || current != chunkId_) return false;  // no longer current: stop timing
  // When the time reaches the chunk's weight this completes the chunk; the
  // next run then finds it gone.
  progress_.setValue(wholeMilliseconds(system_.elapsedMilliseconds() - start_));
  return true;
}

SequenceRun::SequenceRun(const OperationSequence& sequence, ProgressUpdater& target,
                         SequenceSystem& system)
    : timerPeriod_(sequence.timerPeriod),
      pollPeriod_(sequence.pollPeriod),
      order_(sequence.chunks),
      system_(system),
      progress_(new ChunkedProgress(sequence.chunks, target)) {}

SequenceRun::~SequenceRun() = default;

void SequenceRun::readLoop() {
  while (!done_.load()) {
    const Operation op = system_.readMailbox();
    if (op.getState() != Operation::Invalid) processOperation(op);
    system_.sleep(pollPeriod_);
  }
  stopTimer();
}

void SequenceRun::stopTimer() {
  currentTimer_.reset();  // waits for the timer's thread
  timedChunkId_ = 0;
}

void SequenceRun::completeCurrentChunk() {
  const std::unique_ptr<RunningTimer>& currentTimer = currentTimer_;
  VEX_ASSERT(!currentTimer.get());
  progress_->complete();
  if (progress_->getCurrentChunkId() == 0) done_.store(true);
}

bool SequenceRun::comesAfterTimedChunk(std::uint32_t id) const {
  const std::size_t position = indexOf(order_, id);
  return position < order_.size() && position > indexOf(order_, timedChunkId_);
}

void SequenceRun::processOperation(const Operation& op) {
  VEX_ASSERT(op.getState() != Operation::Invalid);
  const std::uint32_t id = op.getId();
  const Operation::State state = op.getState();
  if (id == 0) {
    // Other processes write the mailbox, so this is their fault, not an
    // invariant of ours. It is read again at every poll: said once.
    if (!foreignRecordLogged_) {
      foreignRecordLogged_ = true;
      QLOGF(Warning, "Operation record with state %u and no operation id ignored",
            static_cast<unsigned>(state));
    }
    return;
  }

  if (id == timedChunkId_) {
    if (state == Operation::Finished || state == Operation::Aborted) {
      stopTimer();
      if (state == Operation::Aborted) {
        done_.store(true);
      } else if (progress_->getCurrentChunkId() != 0 && progress_->getCurrentChunkId() == id) {
        completeCurrentChunk();
      }
      return;
    }
    if (currentTimer_) return;  // already timed
  }

  // A record for an unknown id or for a chunk that is already behind us
  // cannot move the progress; it must not stop the timing of the current
  // chunk either. (The timer may be completing its chunk right now, so this
  // looks only at the fixed order of the sequence.)
  if (currentTimer_ && !comesAfterTimedChunk(id)) return;

  stopTimer();
  if (!progress_->skipTo(id)) return;

  if (state == Operation::Finished) {
    completeCurrentChunk();
  } else if (state == Operation::Aborted) {
    done_.store(true);
  } else {  // Started, and any unknown state
    const ChunkedProgress* progress = progress_.get();
    VEX_ASSERT(progress->getCurrentChunkId());
    timedChunkId_ = progress->getCurrentChunkId();
    currentTask_.reset(new ProgressUpdaterRunnable(*progress_, timedChunkId_, system_));
    currentTimer_ = system_.startTimer(*currentTask_, timerPeriod_);
  }
}

}  // namespace progress
