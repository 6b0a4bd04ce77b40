// Progress values, and a progress split into weighted chunks that forwards the
// overall fraction to a target (the progress bar).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace progress {

// Read-only progress.
class Progress {
 public:
  virtual ~Progress() = default;
  virtual std::uint32_t value() const = 0;
  // The value that means that everything is done.
  virtual std::uint32_t maximum() const = 0;
};

class ProgressUpdater : public Progress {
 public:
  virtual void step() { setValue(value() + 1); }
  virtual void setValue(std::uint32_t v) = 0;
  // The whole range is done.
  virtual void complete() = 0;
};

// A chunk of a chunked progress: a non-zero id and a weight.
struct Chunk {
  std::uint32_t id = 0;
  std::uint32_t weight = 0;

  bool operator==(const Chunk& other) const { return id == other.id && weight == other.weight; }
};

using ChunkList = std::vector<Chunk>;

// Sets the weight of chunk `id` in `list`: a non-zero weight replaces the
// chunk's weight or appends the chunk; a zero weight removes it.
void setChunk(std::uint32_t weight, ChunkList& list, std::uint32_t id);

// Seen as a Progress it shows the current chunk: value() is the position
// inside it and maximum() its weight. Completed chunks are gone for good.
//
// Not synchronised: its user makes sure that one thread at a time uses it
// and its target.
class ChunkedProgress final : public ProgressUpdater {
 public:
  ChunkedProgress(const ChunkList& chunks, ProgressUpdater& target);

  std::uint32_t value() const override { return position_; }
  std::uint32_t maximum() const override { return chunkWeight_; }
  // A value that reaches the chunk's weight completes the chunk.
  void setValue(std::uint32_t v) override;
  // Completes the current chunk; the next one becomes current.
  void complete() override;

  // The current chunk's id, 0 when all chunks are completed.
  std::uint32_t getCurrentChunkId() const;
  // Completes every chunk before `id` (every chunk for 0). False, with
  // nothing changed, when `id` is not among the remaining chunks.
  bool skipTo(std::uint32_t id);

 private:
  bool atEnd() const { return current_ == chunks_.size(); }
  void report();

  ChunkList chunks_;  // all chunks; those before current_ are completed
  std::size_t current_ = 0;
  ProgressUpdater& target_;
  std::uint32_t targetMaximum_;
  std::uint32_t totalWeight_ = 0;
  std::uint32_t completedWeight_ = 0;
  std::uint32_t chunkWeight_ = 0;
  std::uint32_t position_ = 0;
};

}  // namespace progress
