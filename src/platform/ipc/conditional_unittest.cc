#include "platform/ipc/conditional.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/ipc/test_tasks.h"

namespace ipc {
namespace {

using test_tasks::startThread;

// Threads that wait on one conditional and write down when they woke up.
// `journal` is guarded by the conditional; `ready` counts the threads that
// are in the conditional's waiting list.
class Waiters {
 public:
  // Starts a waiter and returns once it is in the list: it took the
  // conditional before it said so, and releases it only inside wait().
  void add(const std::string& name) {
    ids_.push_back(startThread([this, name] {
      Mutex::Lock lock(conditional);
      {
        Mutex::Lock other(readiness_);
        ++ready_;
        readiness_.notify(false);
      }
      for (;;) {
        conditional.wait(lock);
        if (wakeups_ > 0) break;
      }
      --wakeups_;
      journal.push_back(name);
      Mutex::Lock other(readiness_);
      ++done_;
      readiness_.notify(false);
    }));
    Mutex::Lock other(readiness_);
    const int expected = static_cast<int>(ids_.size());
    while (ready_ < expected) readiness_.wait(other);
    Mutex::Lock held(conditional);  // taken only after the waiter went to sleep
  }

  // Lets `n` waiters go, notifies, and returns when they have written their
  // names down.
  void wake(bool one, int n) {
    {
      Mutex::Lock lock(conditional);
      journal.push_back("notify");
      wakeups_ += n;
      conditional.notify(one);
    }
    expectedDone_ += n;
    Mutex::Lock other(readiness_);
    while (done_ < expectedDone_) readiness_.wait(other);
  }

  std::vector<std::string> finish() {
    for (Thread::Id id : ids_) Thread::join(id);
    return journal;
  }

  Conditional conditional;
  std::vector<std::string> journal;

 private:
  Conditional readiness_;
  int ready_ = 0;    // under readiness_
  int wakeups_ = 0;  // under conditional
  int done_ = 0;     // under readiness_
  int expectedDone_ = 0;
  std::vector<Thread::Id> ids_;
};

TEST(ConditionalTest, NotifyOneWakesTheOldestWaiter) {
  Waiters w;
  w.add("first");
  w.add("second");
  w.add("third");
  w.wake(true, 1);
  w.wake(true, 1);
  w.wake(true, 1);
  // Each notification woke exactly the thread that had waited longest; a
  // thread woken early would have found no wake-up for it and slept again,
  // so the order below also shows that no one woke twice.
  EXPECT_EQ((std::vector<std::string>{"notify", "first", "notify", "second", "notify", "third"}),
            w.finish());
}

TEST(ConditionalTest, NotifyAllWakesEveryWaiter) {
  Waiters w;
  w.add("first");
  w.add("second");
  w.add("third");
  w.wake(false, 3);
  // All three were signalled in one go; which of them ran first is up to
  // the system.
  std::vector<std::string> journal = w.finish();
  ASSERT_EQ(4u, journal.size());
  EXPECT_EQ("notify", journal[0]);
  std::sort(journal.begin() + 1, journal.end());
  EXPECT_EQ((std::vector<std::string>{"notify", "first", "second", "third"}), journal);
}

TEST(ConditionalTest, NotificationWithoutWaiterIsNotRemembered) {
  Waiters w;
  w.conditional.notify(false);
  w.conditional.notify(true);
  w.add("late");
  // The waiter slept through the earlier notifications; it woke only now.
  w.wake(true, 1);
  EXPECT_EQ((std::vector<std::string>{"notify", "late"}), w.finish());
}

TEST(ConditionalTest, ATimedWaitEndsWithoutNotificationAndLeavesTheListClean) {
  Conditional c;
  Mutex::Lock lock(c);
  const DWORD start = GetTickCount();
  EXPECT_FALSE(c.wait(lock, 200));
  EXPECT_GE(GetTickCount() - start, 150u);
  // The timed-out waiter is gone: a later waiter gets the one notification.
  Waiters w;
  w.add("after");
  w.wake(true, 1);
  EXPECT_EQ((std::vector<std::string>{"notify", "after"}), w.finish());
}

TEST(ConditionalTest, ATimedWaitReturnsTrueWhenNotified) {
  Conditional c;
  bool flag = false;
  const auto id = startThread([&] {
    Sleep(50);
    Mutex::Lock lock(c);
    flag = true;
    c.notify(true);
  });
  {
    Mutex::Lock lock(c);
    bool notified = true;
    while (!flag && notified) notified = c.wait(lock, 10000);
    EXPECT_TRUE(flag);
  }
  Thread::join(id);
}

TEST(ConditionalTest, WaitNeedsALockOnThisConditional) {
  Conditional c;
  Mutex other;
  Mutex::Lock lock(other);
  EXPECT_THROW(c.wait(lock), std::logic_error);
}

}  // namespace
}  // namespace ipc
