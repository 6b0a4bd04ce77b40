/*
 * Checks the chunk list edits, the installation's fixed list and the arithmetic of
 * ChunkedProgress. A Bar stands in as the target and keeps what it receives in order, so comparing
 * its list also shows that nothing extra was sent. Expected numbers are the completed weight plus
 * the position, divided by the total weight and rounded to the bar's maximum.
 */
#include "core/progress/progress.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/progress/operation_sequence.h"

namespace progress {
namespace {

// A bar that remembers what it was sent: a number, or -1 for complete().
class Bar final : public ProgressUpdater {
 public:
  explicit Bar(std::uint32_t maximum = 1000) : maximum_(maximum) {}
  std::uint32_t value() const override { return value_; }
  std::uint32_t maximum() const override { return maximum_; }
  void setValue(std::uint32_t v) override {
    value_ = v;
    sent.push_back(static_cast<int>(v));
  }
  // Leaves value_ alone; the -1 cannot be mistaken for a number sent through setValue() in these
  // tests.
  void complete() override { sent.push_back(-1); }

  std::vector<int> sent;

 private:
  std::uint32_t maximum_;
  std::uint32_t value_ = 0;
};

TEST(SetChunkTest, AppendsReplacesAndRemoves) {
  struct Case {
    const char* name;
    ChunkList before;
    std::uint32_t weight, id;
    ChunkList after;
  };
  const Case cases[] = {
      {"append to empty", {}, 5, 1, {{1, 5}}},
      {"append at the end", {{1, 5}}, 7, 2, {{1, 5}, {2, 7}}},
      {"replace in place", {{1, 5}, {2, 7}, {3, 9}}, 8, 2, {{1, 5}, {2, 8}, {3, 9}}},
      {"zero removes", {{1, 5}, {2, 7}, {3, 9}}, 0, 2, {{1, 5}, {3, 9}}},
      {"zero for an absent id changes nothing", {{1, 5}}, 0, 4, {{1, 5}}},
  };
  for (const Case& c : cases) {
    ChunkList list = c.before;
    setChunk(c.weight, list, c.id);
    EXPECT_EQ(c.after, list) << c.name;
  }
  // Id 0 is refused even with a valid weight, since getCurrentChunkId() uses 0 for the state after
  // the last chunk.
  ChunkList list;
  EXPECT_THROW(setChunk(1, list, 0), std::logic_error);
}

TEST(InstallationSequenceTest, SevenOperationsOfExpectedDurations) {
  OperationSequence sequence = installationSequence();
  EXPECT_EQ(100u, sequence.timerPeriod);
  EXPECT_EQ(100u, sequence.pollPeriod);
  const ChunkList expected = {{1, 20000}, {2, 10000}, {3, 30000}, {4, 40000},
                              {5, 20000}, {6, 10000}, {7, 5000}};
  EXPECT_EQ(expected, sequence.chunks);

  // Each completed operation moves a bar of 1000 to the end of its share.
  Bar bar;
  ChunkedProgress chunks(sequence.chunks, bar);
  for (int i = 0; i < 7; ++i) chunks.complete();
  // The running sums are 20000, 30000, 60000, 100000, 120000 and 130000 of 135000 ms; 100000 gives
  // 740.7 and is sent as 741. The seventh sum equals the total and arrives as complete().
  EXPECT_EQ((std::vector<int>{148, 222, 444, 741, 889, 963, -1}), bar.sent);
}

TEST(ChunkedProgressTest, ShowsTheCurrentChunkAndReportsTheWhole) {
  Bar bar;
  ChunkedProgress chunks({{4, 100}, {9, 300}}, bar);
  EXPECT_EQ(4u, chunks.getCurrentChunkId());
  EXPECT_EQ(0u, chunks.value());
  EXPECT_EQ(100u, chunks.maximum());

  chunks.setValue(50);  // 50 of 400
  chunks.setValue(50);  // unchanged: not sent again
  chunks.step();        // 51
  EXPECT_EQ(51u, chunks.value());
  // The 150 beyond the weight of 100 are dropped, not carried over: the next chunk starts at 0.
  chunks.setValue(250);  // past the chunk's weight: the chunk is complete
  EXPECT_EQ(9u, chunks.getCurrentChunkId());
  EXPECT_EQ(0u, chunks.value());
  EXPECT_EQ(300u, chunks.maximum());
  chunks.setValue(0);  // same position: nothing
  // Here 100 completed plus 299 make 399 of 400, which is 997.5 and rounds up to 998.
  chunks.setValue(299);
  chunks.complete();
  EXPECT_EQ(0u, chunks.getCurrentChunkId());
  // 50/400 = 125, 51/400 = 127.5 rounds up, the chunk end 250, 399/400.
  EXPECT_EQ((std::vector<int>{125, 128, 250, 998, -1}), bar.sent);

  // At the end nothing moves any more.
  chunks.setValue(5);
  chunks.complete();
  // Goes through setValue(value() + 1), which returns at once when no chunk is left.
  chunks.step();
  EXPECT_EQ(5u, bar.sent.size());
}

TEST(ChunkedProgressTest, SkipToCompletesEveryChunkInBetween) {
  const ChunkList list = {{1, 10}, {2, 10}, {3, 20}};
  struct Case {
    const char* name;
    std::uint32_t id;
    bool result;
    std::uint32_t currentAfter;
    std::vector<int> sent;
  };
  // The weights add up to 40, so the chunk ends lie at 10 / 40 and 20 / 40 of 1000. Skipping to
  // the current chunk succeeds but sends nothing.
  const Case cases[] = {
      {"unknown id", 8, false, 1, {}},
      {"the current chunk", 1, true, 1, {}},
      {"two chunks on", 3, true, 3, {250, 500}},
      {"zero completes all", 0, true, 0, {250, 500, -1}},
  };
  for (const Case& c : cases) {
    Bar bar;
    ChunkedProgress chunks(list, bar);
    EXPECT_EQ(c.result, chunks.skipTo(c.id)) << c.name;
    EXPECT_EQ(c.currentAfter, chunks.getCurrentChunkId()) << c.name;
    EXPECT_EQ(c.sent, bar.sent) << c.name;
  }

  // A completed chunk is gone: skipping back to it fails and changes nothing.
  Bar bar;
  ChunkedProgress chunks(list, bar);
  ASSERT_TRUE(chunks.skipTo(2));
  EXPECT_FALSE(chunks.skipTo(1));
  EXPECT_EQ(2u, chunks.getCurrentChunkId());
  EXPECT_EQ(std::vector<int>{250}, bar.sent);
}

TEST(ChunkedProgressTest, OtherMaximumsAndAnEmptyList) {
  Bar small(3);
  ChunkedProgress thirds({{1, 1}, {2, 2}}, small);
  thirds.complete();   // 1/3 of 3 = 1
  // One completed plus position 1 is 2 of 3; the chunk's own weight is 2, so it stays current.
  thirds.setValue(1);  // 2/3 of 3 = 2
  EXPECT_EQ((std::vector<int>{1, 2}), small.sent);

  Bar bar;
  ChunkedProgress empty({}, bar);
  EXPECT_EQ(0u, empty.getCurrentChunkId());
  empty.setValue(3);
  empty.complete();
  // Skipping to 0 asks for the end, which an empty list has already reached; the bar still gets no
  // complete(), because no chunk was completed.
  EXPECT_TRUE(empty.skipTo(0));
  EXPECT_FALSE(empty.skipTo(1));
  EXPECT_TRUE(bar.sent.empty());
}

}  // namespace
}  // namespace progress
