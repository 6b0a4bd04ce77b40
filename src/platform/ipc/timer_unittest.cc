#include "platform/ipc/timer.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <stdexcept>

#include "platform/win_handles.h"
#include "support/log_capture.h"

namespace ipc {
namespace {

// Counts its runs; stops the timer at run `stopAt` (0: never) and throws at
// run `throwAt` (0: never). Signals `reached` at run `signalAt`.
class CountingTask final : public Timer::Runnable {
 public:
  CountingTask(int stopAt, int throwAt, int signalAt)
      : stopAt_(stopAt),
        throwAt_(throwAt),
        signalAt_(signalAt),
        reached(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}

  void run(Timer& timer) override {
    const int n = ++runs;
    if (n == signalAt_) SetEvent(reached.get());
    if (n == throwAt_) throw std::runtime_error("timer task failed");
    if (n == stopAt_) timer.requestStop();
  }

  std::atomic<int> runs{0};

 private:
  const int stopAt_, throwAt_, signalAt_;

 public:
  AutoHandle reached;
};

TEST(TimerTest, TaskThatStopsTheTimerIsNotCalledAgain) {
  for (int stopAt : {1, 3}) {
    CountingTask task(stopAt, 0, stopAt);
    {
      Timer timer(&task, 10);
      ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(task.reached.get(), 60000));
      EXPECT_EQ(10u, timer.period());
    }
    EXPECT_EQ(stopAt, task.runs.load());
  }
}

TEST(TimerTest, DestructorStopsTheTimerAndWaitsForItsThread) {
  CountingTask task(0, 0, 2);
  int runsAtEnd = 0;
  {
    Timer timer(&task, 10);
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(task.reached.get(), 60000));
    EXPECT_FALSE(timer.stopRequested());
  }
  runsAtEnd = task.runs.load();
  EXPECT_GE(runsAtEnd, 2);
  Sleep(100);  // ten periods: a timer still running would have run again
  EXPECT_EQ(runsAtEnd, task.runs.load());
}

TEST(TimerTest, TaskThatThrowsEndsTheTimerWithoutHangingItsOwner) {
  test_support::ScopedLogCapture log;
  CountingTask task(0, 2, 2);
  {
    Timer timer(&task, 10);
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(task.reached.get(), 60000));
  }  // must return although the thread's loop ended by an exception
  EXPECT_EQ(2, task.runs.load());
  EXPECT_TRUE(log.contains("Exception with message 'timer task failed' caught"));
}

TEST(TimerTest, NullTaskIsAProgrammingError) { EXPECT_THROW(Timer(nullptr, 10), std::logic_error); }

}  // namespace
}  // namespace ipc
