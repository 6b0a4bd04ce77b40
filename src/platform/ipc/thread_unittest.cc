#include "platform/ipc/thread.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <stdexcept>
#include <vector>

#include "platform/ipc/test_tasks.h"
#include "platform/win_handles.h"
#include "support/log_capture.h"

namespace ipc {
namespace {

using test_tasks::FunctionTask;
using test_tasks::task;

DWORD exitCodeOf(Thread::Id id) {
  AutoHandle thread(OpenThread(SYNCHRONIZE | THREAD_QUERY_INFORMATION, FALSE, id));
  EXPECT_NE(nullptr, thread.get());
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread.get(), 60000));
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(thread.get(), &code));
  return code;
}

DWORD WINAPI waitForEvent(void* event) {
  return WaitForSingleObject(static_cast<HANDLE>(event), INFINITE);
}

TEST(ThreadTest, NullTaskStartsNothing) {
  EXPECT_EQ(Thread::kNone, Thread::start(nullptr, false));
  EXPECT_EQ(Thread::kNone, Thread::start(nullptr, true));
  Thread::join(Thread::kNone);  // returns at once
}

TEST(ThreadTest, EachThreadRunsItsOwnTaskOnce) {
  // Many starts in a row: each new thread must have taken its task before the
  // starter's frame moved on to the next one.
  constexpr int kThreads = 24;
  std::atomic<int> runs[kThreads] = {};
  std::vector<Thread::Id> ids;
  for (int i = 0; i < kThreads; ++i) {
    ids.push_back(Thread::start(task([&runs, i] { ++runs[i]; }), true));
    EXPECT_NE(Thread::kNone, ids.back());
    EXPECT_NE(Thread::getCurrent().getId(), ids.back());
  }
  for (Thread::Id id : ids) Thread::join(id);
  for (int i = 0; i < kThreads; ++i) EXPECT_EQ(1, runs[i].load()) << i;
}

TEST(ThreadTest, OwnedTaskIsDeletedByTheThreadOthersAreNot) {
  bool ownedDeleted = false;
  Thread::join(Thread::start(task([] {}, &ownedDeleted), true));
  EXPECT_TRUE(ownedDeleted);

  bool keptDeleted = false;
  auto* kept = task([] {}, &keptDeleted);
  Thread::join(Thread::start(kept, false));
  EXPECT_FALSE(keptDeleted);
  delete kept;
}

TEST(ThreadTest, TaskRunsOnTheNewThread) {
  std::atomic<Thread::Id> seen{0};
  const Thread::Id id = Thread::start(task([&seen] { seen = Thread::getCurrent().getId(); }), true);
  Thread::join(id);
  EXPECT_EQ(id, seen.load());
}

TEST(ThreadTest, ExceptionOfATaskIsLoggedAndEndsOnlyItsThread) {
  test_support::ScopedLogCapture log;
  bool deleted = false;
  const Thread::Id failing =
      Thread::start(task([] { throw std::runtime_error("task failed"); }, &deleted), true);
  const Thread::Id unknown = Thread::start(task([] { throw 42; }), true);
  const Thread::Id fine = Thread::start(task([] {}), true);
  EXPECT_EQ(1u, exitCodeOf(failing));
  EXPECT_EQ(1u, exitCodeOf(unknown));
  EXPECT_EQ(0u, exitCodeOf(fine));
  Thread::join(failing);
  Thread::join(unknown);
  Thread::join(fine);
  EXPECT_TRUE(deleted);  // the owner is deleted on the way out too

  auto records = log.records();
  ASSERT_EQ(2u, records.size());
  for (const auto& r : records) {
    EXPECT_EQ("ERROR", r.level);
    EXPECT_EQ("ipc::`anonymous-namespace'::ThreadFunction", r.function);
  }
  EXPECT_TRUE(log.contains("Exception with message 'task failed' caught"));
  EXPECT_TRUE(log.contains("Unknown exception caught"));
}

TEST(ThreadTest, JoinWaitsForTheEndOfARunningThread) {
  AutoHandle go(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  std::atomic<bool> finished{false};
  HANDLE event = go.get();
  const Thread::Id id = Thread::start(task([event, &finished] {
                                        WaitForSingleObject(event, INFINITE);
                                        Sleep(250);  // more than one poll of the join
                                        finished = true;
                                      }),
                                      true);
  SetEvent(go.get());
  Thread::join(id);
  EXPECT_TRUE(finished.load());
}

TEST(ThreadTest, EndedThreadKeepsItsIdUntilJoined) {
  const Thread::Id id = Thread::start(task([] {}), true);
  // The thread has ended, but its id still names it, not some newer thread.
  EXPECT_EQ(0u, exitCodeOf(id));
  Thread::join(id);
  Thread::join(id);  // a second join finds nothing to wait for
}

TEST(ThreadTest, JoinDoesNotWaitForThreadsItDidNotStart) {
  // An id that start() never gave (here a thread of the system's own API)
  // could be a reused id: join must not wait on it.
  AutoHandle release(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  DWORD foreignId = 0;
  AutoHandle foreign(CreateThread(nullptr, 0, waitForEvent, release.get(), 0, &foreignId));
  ASSERT_NE(nullptr, foreign.get());
  Thread::join(foreignId);
  EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForSingleObject(foreign.get(), 0));
  SetEvent(release.get());
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(foreign.get(), 60000));
}

}  // namespace
}  // namespace ipc
