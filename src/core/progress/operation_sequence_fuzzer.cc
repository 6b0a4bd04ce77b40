// Feeds the mailbox reader timelines of arbitrary records, as other processes
// could write them, and checks that the run neither fails nor moves the bar
// backwards, and that it completes the bar only at the end.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/base/log.h"
#include "core/progress/operation_sequence.h"
#include "core/progress/timeline_system.h"

using progress::Operation;
using progress::timeline::RecordingTarget;
using progress::timeline::TimelineSystem;
using progress::timeline::Write;

namespace {

// The installation's sequence with its expected durations cut to a tenth,
// and the timelines with them (below): the rules hang on the order of the
// records, the polls and the timer's runs, not on how long a chunk lasts,
// and an input then replays seconds of polling, not minutes. The periods
// stay, so that each chunk still lasts several of them.
const progress::OperationSequence& scaledSequence() {
  static const progress::OperationSequence sequence = [] {
    progress::OperationSequence scaled = progress::installationSequence();
    for (progress::Chunk& chunk : scaled.chunks) chunk.weight /= 10;
    return scaled;
  }();
  return sequence;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = [] {
    processLogSink().path.clear();  // the rejected records would fill the log
    return true;
  }();
  (void)quiet;
  if (size < 3) return 0;
  const std::uint32_t maximum = 1u + (data[0] | (data[1] << 8));
  const double tail = data[2] * 25.0;
  data += 3;
  size -= 3;

  // Each record: a delay in steps of 2.5 ms, an id (mostly 0 to 9,
  // sometimes any), a state (mostly 0 to 4, sometimes any).
  std::vector<Write> writes;
  double at = 0;
  for (std::size_t i = 0; i + 3 <= size && writes.size() < 32; i += 3) {
    at += data[i] * 2.5;
    const std::uint32_t id = data[i + 1] < 240 ? data[i + 1] % 10 : 0xFFFFFF00u | data[i + 1];
    const std::uint32_t state = data[i + 2] < 250 ? data[i + 2] % 5 : 0xFFFFFF00u | data[i + 2];
    writes.push_back(Write{at, Operation(id, state)});
  }

  TimelineSystem system(writes);
  RecordingTarget bar(system, maximum);
  {
    progress::SequenceRun run(scaledSequence(), bar, system);
    system.endRunAt(run, at + tail);
    run.readLoop();
    const bool allDone = run.chunks().getCurrentChunkId() == 0;
    if (allDone != bar.completed()) std::abort();
    if (run.hasTimer() || system.timersAlive() != 0) std::abort();
  }
  if (!bar.neverBackwards() || bar.completeCount() > 1) std::abort();
  return 0;
}
