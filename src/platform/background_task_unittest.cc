#include "platform/background_task.h"

#include <gtest/gtest.h>

#include <atomic>

#include "support/log_capture.h"

namespace {

TEST(BackgroundTaskTest, RunsBesideTheCallerAndIsWaitedForWithABound) {
  CancelSignal release;
  std::atomic<bool> ran{false};
  {
    BackgroundTask task([&](const CancelSignal&) {
      WaitForSingleObject(release.handle(), 10000);
      ran = true;
    });
    EXPECT_FALSE(task.waitFor(50));  // still at work
    release.cancel();
    EXPECT_TRUE(task.waitFor(10000));
  }
  EXPECT_TRUE(ran);
}

TEST(BackgroundTaskTest, ItsEndCancelsWhatIsStillUnderWay) {
  std::atomic<bool> cancelled{false};
  const DWORD start = GetTickCount();
  {
    BackgroundTask task([&](const CancelSignal& cancel) {
      // As a request waits: until its deadline (here far) or the cancel.
      cancelled = WaitForSingleObject(cancel.handle(), 60000) == WAIT_OBJECT_0;
    });
  }
  EXPECT_TRUE(cancelled);
  EXPECT_LT(GetTickCount() - start, 30000u);
}

TEST(BackgroundTaskTest, AnExceptionOfTheTaskIsLoggedAndEndsIt) {
  test_support::ScopedLogCapture log;
  BackgroundTask task([](const CancelSignal&) { throw std::runtime_error("nothing arrived"); });
  EXPECT_TRUE(task.waitFor(10000));
  EXPECT_TRUE(log.contains("Exception with message 'nothing arrived' caught")) << log.text();
}

}  // namespace
