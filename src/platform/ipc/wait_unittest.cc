/*
 * Checks waitForSingleObject() on real kernel objects that produce its different outcomes, and
 * that Stopwatch readings never decrease.
 */
#include "platform/ipc/wait.h"

#include <gtest/gtest.h>

#include <string>

#include "core/ipc/ipc_error.h"
#include "platform/ipc/stopwatch.h"
#include "platform/win_handles.h"

namespace ipc {
namespace {

DWORD WINAPI takeAndLeave(void* mutex) {
  return WaitForSingleObject(static_cast<HANDLE>(mutex), INFINITE);  // ends holding it
}

TEST(WaitForSingleObjectTest, ResultsAndErrors) {
  AutoHandle set(CreateEventA(nullptr, TRUE, TRUE, nullptr));
  EXPECT_EQ(WAIT_OBJECT_0, waitForSingleObject(set.get(), 0));

  AutoHandle unset(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  try {
    // Nothing sets this event, so the call must throw after its 10 ms; a normal return reaches
    // FAIL().
    waitForSingleObject(unset.get(), 10);
    FAIL() << "no time-out";
  } catch (const VexError<TimeoutExpiredError>& e) {
    EXPECT_NE(std::string::npos,
              std::string(e.what()).find("at ipc::waitForSingleObject(): ipc error"))
        << e.what();
  }

  EXPECT_THROW(waitForSingleObject(nullptr, 0), VexError<PlatformError>);

  // A mutex whose owner ended without releasing it counts as taken.
  AutoHandle mutex(CreateMutexA(nullptr, FALSE, nullptr));
  AutoHandle thread(CreateThread(nullptr, 0, takeAndLeave, mutex.get(), 0, nullptr));
  // The thread must have ended first, or the mutex could still be free or held instead of
  // abandoned.
  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread.get(), 60000));
  EXPECT_EQ(static_cast<DWORD>(WAIT_ABANDONED), waitForSingleObject(mutex.get(), 0));
  // WAIT_ABANDONED also makes this thread the owner, so it has to release the mutex.
  ReleaseMutex(mutex.get());
}

TEST(StopwatchTest, ElapsedNeverGoesBack) {
  Stopwatch watch;
  double last = watch.elapsed();
  EXPECT_GE(last, 0.0);
  for (int i = 0; i < 1000; ++i) {
    const double now = watch.elapsed();
    // Equal readings pass, since two calls can fall within one count.
    EXPECT_GE(now, last);
    last = now;
  }
}

}  // namespace
}  // namespace ipc
