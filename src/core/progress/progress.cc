/*
 * Edits lists of weighted chunks and turns the position inside the current chunk into one overall
 * value for the target. Each change of position passes through report(), which adds the completed
 * weight and scales the sum to the target's maximum. Reaching a chunk's weight, or skipping over
 * it, goes through complete(), so the target sees the end of every chunk.
 */
#include "core/progress/progress.h"

#include <algorithm>
#include <limits>

#include "core/base/vex_error.h"

namespace progress {

void setChunk(std::uint32_t weight, ChunkList& list, std::uint32_t id) {
  VEX_ASSERT(id);
  auto found =
      std::find_if(list.begin(), list.end(), [id](const Chunk& chunk) { return chunk.id == id; });
  if (found != list.end()) {
    if (weight != 0)
      found->weight = weight;
    else
      list.erase(found);
  } else if (weight != 0) {
    list.push_back(Chunk{id, weight});
  }
}

ChunkedProgress::ChunkedProgress(const ChunkList& chunks, ProgressUpdater& target)
    : chunks_(chunks), target_(target), targetMaximum_(target.maximum()) {
  for (const Chunk& chunk : chunks_) {
    // Compared by subtraction, because the sum itself could wrap around before it was checked.
    VEX_ASSERT(chunk.weight <= std::numeric_limits<std::uint32_t>::max() - totalWeight_);
    totalWeight_ += chunk.weight;
  }
  if (!chunks_.empty()) chunkWeight_ = chunks_.front().weight;
}

void ChunkedProgress::report() {
  const std::uint32_t done = completedWeight_ + position_;
  // The total is never 0 here: with an empty list atEnd() holds from the start and the callers
  // return first.
  if (done == totalWeight_) {
    target_.complete();
    return;
  }
  const double fraction = static_cast<double>(done) / static_cast<double>(totalWeight_);
  target_.setValue(static_cast<std::uint32_t>(fraction * targetMaximum_ + 0.5));
}

void ChunkedProgress::setValue(std::uint32_t v) {
  if (atEnd()) return;
  if (v >= chunkWeight_) {
    complete();
  } else if (v != position_) {
    position_ = v;
    report();
  }
}

void ChunkedProgress::complete() {
  if (atEnd()) return;
  const std::uint32_t finished = chunkWeight_;
  ++current_;
  // completedWeight_ does not include this chunk yet, so the report sends its end; adding the
  // weight earlier would count it twice.
  position_ = finished;
  report();  // the end of the completed chunk
  completedWeight_ += finished;
  position_ = 0;
  chunkWeight_ = atEnd() ? 0 : chunks_[current_].weight;
}

std::uint32_t ChunkedProgress::getCurrentChunkId() const {
  return atEnd() ? 0 : chunks_[current_].id;
}

bool ChunkedProgress::skipTo(std::uint32_t id) {
  if (id == 0) {
    while (!atEnd()) complete();
    return true;
  }
  auto found = std::find_if(chunks_.begin() + static_cast<std::ptrdiff_t>(current_), chunks_.end(),
                            [id](const Chunk& chunk) { return chunk.id == id; });
  if (found == chunks_.end()) return false;
  const std::size_t target = static_cast<std::size_t>(found - chunks_.begin());
  while (current_ < target) complete();
  return true;
}

}  // namespace progress
