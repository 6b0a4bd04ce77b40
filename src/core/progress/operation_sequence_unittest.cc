/*
 * Replays scripted mailbox writes through a SequenceRun on a simulated clock and checks what the
 * bar showed, which chunk was timed and how the run ended. Building a Replay runs the whole
 * reading loop, so the table tests only inspect recorded events. The clock moves only inside the
 * run's sleeps, which puts timer ticks and polls at exact times and lets the expected values be
 * worked out by hand.
 */
#include "core/progress/operation_sequence.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <utility>
#include <vector>

#include "core/progress/timeline_system.h"
#include "support/log_capture.h"

namespace progress {
namespace {

using timeline::RecordingTarget;
using timeline::TimelineSystem;
using timeline::Write;

constexpr std::uint32_t S = Operation::Started;
constexpr std::uint32_t F = Operation::Finished;
constexpr std::uint32_t A = Operation::Aborted;

// One installation as the mailbox saw it, and what the bar must show.
struct Timeline {
  const char* name;
  std::vector<Write> writes;
  double endAt;  // the outside request to end the run, unless it ends first
  std::vector<std::pair<double, std::uint32_t>> bar;           // time -> value shown
  std::vector<std::pair<std::uint32_t, std::uint32_t>> jumps;  // value directly followed by value
  struct {
    bool byItself;
    bool completed;
    // Keeps the chunk's id after its time has run out, until the timer is stopped: when chunk 7 is
    // completed by time, this is 7 while `current` is 0.
    std::uint32_t timed;    // the chunk being timed when the run was asked to end
    std::uint32_t current;  // the current chunk after the run
  } end;
};

struct Replay {
  explicit Replay(const Timeline& t)
      : system(t.writes), bar(system, 1000), run(installationSequence(), bar, system) {
    // Has to come before readLoop(): a timeline whose records do not end the run would otherwise
    // be polled forever.
    system.endRunAt(run, t.endAt);
    run.readLoop();
  }
  // Member order matters: the bar reads this clock and the run uses both, so the run is built last
  // and destroyed first.
  TimelineSystem system;
  RecordingTarget bar;
  SequenceRun run;
};

// Bar values: the share of the elapsed milliseconds in 135000, of 1000.
const Timeline kTimelines[] = {
    {"chunk 1, then chunk 2 after 12 s",
     {{0, {1, S}}, {12000, {2, S}}},
     15000,
     {{6000, 44}, {11900, 88}, {12000, 148}, {15000, 170}},
     {{89, 148}},
     {false, false, 2, 2}},
    {"a jump from 1 to 3 completes chunk 2 on the way",
     {{0, {1, S}}, {5000, {3, S}}},
     8000,
     {{5000, 222}, {8000, 244}},
     {{37, 148}, {148, 222}},
     {false, false, 3, 3}},
    {"Finished for the timed chunk: its end, no timer",
     {{0, {1, S}}, {5000, {1, F}}},
     8000,
     {{4900, 36}, {5000, 148}, {8000, 148}},
     {{37, 148}},
     {false, false, 0, 2}},
    {"Finished for a later chunk completes it too",
     {{0, {1, S}}, {3000, {2, F}}},
     5000,
     {{5000, 222}},
     {{22, 148}, {148, 222}},
     {false, false, 0, 3}},
    {"Aborted for the timed chunk ends the run where the bar stands",
     {{0, {1, S}}, {5000, {1, A}}},
     600000,
     {{5000, 37}, {9000, 37}},
     {},
     {true, false, 0, 1}},
    {"Aborted for a later chunk ends the run at that chunk",
     {{0, {1, S}}, {1000, {3, A}}},
     600000,
     {{1000, 222}},
     {{7, 148}, {148, 222}},
     {true, false, 0, 3}},
    {"a repeated Started neither restarts nor moves back",
     {{0, {1, S}}},
     10000,
     {{10000, 74}},
     {},
     {false, false, 1, 1}},
    {"a repeated Finished completes once",
     {{0, {2, F}}},
     3000,
     {{0, 222}, {3000, 222}},
     {{148, 222}},
     {false, false, 0, 3}},
    {"a record for an unknown id is ignored and timing goes on",
     {{0, {1, S}}, {3000, {42, S}}, {4000, {42, F}}},
     6000,
     {{6000, 44}},
     {},
     {false, false, 1, 1}},
    {"a record for a completed chunk is ignored and timing goes on",
     {{0, {3, S}}, {2000, {1, F}}, {3000, {2, S}}},
     5000,
     {{0, 222}, {5000, 259}},
     {},
     {false, false, 3, 3}},
    {"a cleared mailbox is ignored",
     {{0, {1, S}}, {1000, {0, 0}}},
     3000,
     {{3000, 22}},
     {},
     {false, false, 1, 1}},
    {"an unknown state counts as Started",
     {{0, {2, 7}}},
     1000,
     {{0, 148}, {1000, 156}},
     {},
     {false, false, 2, 2}},
    {"of two records in one poll period only the second is seen",
     {{1010, {1, S}}, {1050, {3, S}}},
     2000,
     {{1050, 0}, {1100, 222}, {2000, 229}},
     {{148, 222}},
     {false, false, 3, 3}},
    {"a chunk that times out waits at its end, untimed",
     {{0, {1, S}}},
     25000,
     {{19900, 147}, {20000, 148}, {25000, 148}},
     {},
     {false, false, 1, 2}},
    {"after a time-out the next Started times the next chunk",
     {{0, {1, S}}, {25000, {2, S}}},
     27000,
     {{25000, 148}, {27000, 163}},
     {},
     {false, false, 2, 2}},
    {"the last chunk completed by a record ends the run",
     {{0, {7, S}}, {2000, {7, F}}},
     600000,
     {{0, 963}, {1900, 977}},
     {{889, 963}},
     {true, true, 0, 0}},
    {"the last chunk completed by time waits for the outside request",
     {{0, {7, S}}},
     10000,
     {{4900, 999}},
     {},
     {false, true, 7, 0}},
};

// In the first timeline the tick at 12000 ms still belongs to chunk 1 and sends 12000 / 135000 of
// 1000, rounded to 89. The poll at the same time then reads Started for chunk 2, which completes
// chunk 1 and sends 148. valueAt(12000) gives the later of the two, and the pair is the expected
// jump. At 15000 ms the bar stands at 20000 + 3000 ms, which is 170.
TEST(SequenceRunTest, ReplaysTimelines) {
  for (const Timeline& t : kTimelines) {
    SCOPED_TRACE(t.name);
    Replay replay(t);
    const RecordingTarget& bar = replay.bar;
    for (const auto& point : t.bar) {
      EXPECT_EQ(point.second, bar.valueAt(point.first)) << "at " << point.first << " ms";
    }
    for (const auto& jump : t.jumps) {
      EXPECT_TRUE(bar.jumps(jump.first, jump.second)) << jump.first << " -> " << jump.second;
    }
    EXPECT_TRUE(bar.neverBackwards());
    EXPECT_EQ(t.end.byItself, !replay.system.endRequested());
    EXPECT_EQ(t.end.completed, bar.completed());
    EXPECT_LE(bar.completeCount(), 1);
    // The timed chunk is noted only when the end is requested; after a run that ended by itself
    // the note is still 0.
    if (!t.end.byItself) {
      EXPECT_EQ(t.end.timed, replay.system.timedChunkAtEnd());
    }
    EXPECT_EQ(t.end.current, replay.run.chunks().getCurrentChunkId());
    // Every timer was stopped and reaped by the end of the loop.
    EXPECT_EQ(0u, replay.system.timersAlive());
    EXPECT_FALSE(replay.run.hasTimer());
    EXPECT_EQ(0u, replay.run.timedChunkId());
  }
}

TEST(SequenceRunTest, CompletionSendsCompleteNotTheMaximum) {
  // The target learns the end through complete(), whichever way it came.
  for (const Timeline& t : kTimelines) {
    if (!t.end.completed) continue;
    SCOPED_TRACE(t.name);
    Replay replay(t);
    // A complete() event is recorded with the maximum as its value, so it is exempt. The last
    // timed tick before the end, 134900 of 135000 ms, rounds to 999.
    for (const auto& e : replay.bar.events()) EXPECT_TRUE(e.complete || e.value < 1000);
  }
}

// The tick at 20000 ms completes chunk 1; the one at 20100 ms finds chunk 2 current and returns
// false. The stopped timer and the timed id stay in place, and together they turn away the
// repeated Started at every later poll.
TEST(SequenceRunTest, TimerRunsOnlyWhileItsChunkIsCurrent) {
  // Started 1, then after its time ran out, the same record over and over:
  // one timer only, which stopped itself; nothing restarted it.
  Timeline t = {"", {{0, {1, S}}}, 30000, {}, {}, {}};
  Replay replay(t);
  EXPECT_EQ(1, replay.system.timersStarted());
  EXPECT_EQ(148u, replay.bar.valueAt(30000));
}

TEST(SequenceRunTest, RecordWithoutIdIsRejectedAndLoggedOnce) {
  // The capture must exist before the Replay, whose constructor does all the logging.
  test_support::ScopedLogCapture log;
  Timeline t = {"", {{0, {0, S}}, {1000, {0, F}}, {2000, {1, S}}}, 3000, {}, {}, {}};
  Replay replay(t);
  // Timing starts when the record is read at 2000 ms, so 1000 of 135000 ms have passed: 7.4, shown
  // as 7.
  EXPECT_EQ(7u, replay.bar.valueAt(3000));  // the valid record after them still counts
  EXPECT_TRUE(replay.bar.neverBackwards());
  auto records = log.records();
  ASSERT_EQ(1u, records.size());
  EXPECT_EQ("WARNING", records[0].level);
  EXPECT_EQ("Operation record with state 1 and no operation id ignored", records[0].message);
}

TEST(SequenceRunTest, InvalidRecordIsAProgrammingError) {
  TimelineSystem system({});
  RecordingTarget bar(system, 1000);
  SequenceRun run(installationSequence(), bar, system);
  // readLoop() filters Invalid records out before this call, so only a direct caller can reach the
  // assertion.
  EXPECT_THROW(run.processOperation(Operation(1, Operation::Invalid)), std::logic_error);
}

TEST(SequenceRunTest, OutsideRequestEndsAnIdleRun) {
  // Nothing is ever posted: the run polls until it is asked to end.
  TimelineSystem system({});
  RecordingTarget bar(system, 1000);
  SequenceRun run(installationSequence(), bar, system);
  system.endRunAt(run, 500);
  run.readLoop();
  EXPECT_TRUE(run.isDone());
  EXPECT_TRUE(bar.events().empty());
  // The fifth sleep of 100 ms reaches the requested time, and the loop ends without another poll.
  EXPECT_EQ(500, system.now());
}

TEST(SequenceRunTest, MailboxFailureLeavesNoTimerBehind) {
  class FailingSystem final : public SequenceSystem {
   public:
    Operation readMailbox() override {
      // The first read starts the timer, the second repeats the record without effect, and the
      // third throws while that timer is alive.
      if (++reads == 3) throw std::runtime_error("mailbox gone");
      return Operation(1, Operation::Started);
    }
    void sleep(std::uint32_t) override {}
    double elapsedMilliseconds() override { return 0; }
    std::unique_ptr<RunningTimer> startTimer(TimerTask&, std::uint32_t) override {
      // Never runs its task; it only counts the timers that exist.
      struct Timer final : RunningTimer {
        explicit Timer(int& counter) : alive_(counter) { ++alive_; }
        ~Timer() override { --alive_; }
        int& alive_;
      };
      return std::unique_ptr<RunningTimer>(new Timer(alive));
    }
    int reads = 0;
    int alive = 0;
  } system;
  {
    TimelineSystem clock({});
    RecordingTarget bar(clock, 1000);
    SequenceRun run(installationSequence(), bar, system);
    EXPECT_THROW(run.readLoop(), std::runtime_error);
    // The exception leaves readLoop() before its own stopTimer(), so the timer lives until the run
    // is destroyed at the end of this block.
    EXPECT_EQ(1, system.alive);
  }
  EXPECT_EQ(0, system.alive);
}

}  // namespace
}  // namespace progress
