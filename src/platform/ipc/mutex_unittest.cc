/*
 * Checks exclusion between threads, nesting, temporary release and destruction under a lock. Apart
 * from the counter and the refused unlock, the tests look at the raw handle, from a helper thread
 * or through GetHandleInformation, and so see the system's view of it. Threads are joined before
 * the variables they refer to go away.
 */
#include "platform/ipc/mutex.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <stdexcept>
#include <vector>

#include "platform/ipc/test_tasks.h"

#include "platform/ipc/conditional.h"

namespace ipc {
namespace {

using test_tasks::startThread;

// Whether another thread could take the mutex right now.
bool freeForOthers(Mutex& m) {
  std::atomic<DWORD> result{0};
  HANDLE h = m.nativeHandle();
  Thread::join(startThread([h, &result] {
    // A Windows mutex lets its owner take it again, so the probe runs on a thread of its own; the
    // zero time-out makes it answer at once.
    result = WaitForSingleObject(h, 0);
    if (result == WAIT_OBJECT_0) ReleaseMutex(h);
  }));
  return result.load() == WAIT_OBJECT_0;
}

TEST(MutexTest, LockExcludesOtherThreads) {
  Mutex m;
  int counter = 0;  // deliberately not atomic
  std::vector<Thread::Id> ids;
  for (int t = 0; t < 4; ++t) {
    ids.push_back(startThread([&m, &counter] {
      for (int i = 0; i < 500; ++i) {
        Mutex::Lock lock(m);
        const int seen = counter;
        // Yielding between the read and the write invites lost updates if the lock fails; 4
        // threads of 500 rounds must give 2000.
        if (i % 50 == 0) Sleep(0);
        counter = seen + 1;
      }
    }));
  }
  for (Thread::Id id : ids) Thread::join(id);
  EXPECT_EQ(2000, counter);
}

TEST(MutexTest, LocksNestAndUnlockReleasesForItsScope) {
  Mutex m;
  EXPECT_TRUE(freeForOthers(m));
  {
    Mutex::Lock outer(m);
    {
      Mutex::Lock inner(m);  // the same thread may take it again
      EXPECT_FALSE(freeForOthers(m));
    }
    EXPECT_FALSE(freeForOthers(m));
    {
      Mutex::Unlock unlock(outer);
      EXPECT_TRUE(freeForOthers(m));
    }
    EXPECT_FALSE(freeForOthers(m));
  }
  EXPECT_TRUE(freeForOthers(m));
}

TEST(MutexTest, UnlockOfALockThatIsNotInnermostIsRefused) {
  Mutex m;
  Mutex::Lock outer(m);
  Mutex::Lock inner(m);
  try {
    // The mutex points at inner's state word here, so the constructor throws before it releases
    // anything.
    Mutex::Unlock unlock(outer);
    FAIL() << "an outer lock was released under an inner one";
  } catch (const std::logic_error& e) {
    EXPECT_NE(std::string::npos, std::string(e.what()).find("&l.state == l.m.state")) << e.what();
  }
}

TEST(MutexTest, DestroyedWhileLockedLeavesTheHandleToTheLock) {
  auto* m = new Mutex;
  HANDLE handle = m->nativeHandle();
  DWORD flags = 0;
  {
    Mutex::Lock lock(*m);
    delete m;
    EXPECT_TRUE(GetHandleInformation(handle, &flags));  // still open
  }
  EXPECT_FALSE(GetHandleInformation(handle, &flags));  // closed by the lock
}

}  // namespace
}  // namespace ipc
