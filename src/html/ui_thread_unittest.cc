/*
 * Checks how ui::UIThread runs actions, by wrapping lambdas in a small Runnable and reading thread
 * ids and flags from inside them. Separate UIThread objects must hand out one shared thread,
 * runAction must block until its action has finished, and the thread must end when the last
 * reference goes, even when that happens on the thread itself.
 */
#include "html/ui_thread.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "support/log_capture.h"

namespace {

// The lambdas wrapped here capture locals of the test by reference. That holds up because
// runAction does not return before the action has run, so those locals are still alive.
class Call : public ipc::Runnable {
 public:
  explicit Call(std::function<void()> f) : f_(std::move(f)) {}
  void run() override { f_(); }

 private:
  std::function<void()> f_;
};

DWORD uiThreadId(ui::UIThread& thread) {
  DWORD id = 0;
  Call call([&] { id = GetCurrentThreadId(); });
  thread.runAction(&call);
  return id;
}

// An id that can no longer be opened counts as ended; otherwise the wait is bounded at 10 seconds,
// so a thread that hangs fails the test instead of blocking it.
bool threadEnds(DWORD id) {
  HANDLE handle = OpenThread(SYNCHRONIZE, FALSE, id);
  if (handle == nullptr) return true;  // gone already
  const bool ended = WaitForSingleObject(handle, 10000) == WAIT_OBJECT_0;
  CloseHandle(handle);
  return ended;
}

TEST(UIThreadTest, ActionsRunOnOneSharedThreadAndWaitForIt) {
  ui::UIThread first;
  ui::UIThread second;
  const DWORD id = uiThreadId(first);
  EXPECT_NE(GetCurrentThreadId(), id);
  EXPECT_EQ(id, uiThreadId(second));
  EXPECT_FALSE(ui::UIThread::isCurrent());

  // On the UI thread an action runs at once, also one started from there.
  bool nested = false, current = false;
  Call inner([&] { nested = GetCurrentThreadId() == id; });
  Call outer([&] {
    current = ui::UIThread::isCurrent();
    // This call is made from the UI thread itself. Queuing the action and waiting would block
    // forever here, as the waiting thread is the one that has to run it.
    second.runAction(&inner);
  });
  first.runAction(&outer);
  EXPECT_TRUE(nested);
  EXPECT_TRUE(current);
}

TEST(UIThreadTest, FailuresReachTheCaller) {
  ui::UIThread thread;
  test_support::ScopedLogCapture log;
  Call throwing([] { throw std::runtime_error("no page"); });
  try {
    thread.runAction(&throwing);
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    // The caller gets a general text, while the original message "no page" is looked for in the
    // log below.
    EXPECT_NE(std::string::npos, std::string(e.what()).find("action failed")) << e.what();
  }
  EXPECT_TRUE(log.contains("Action thrown an exception: no page"));
  EXPECT_THROW(thread.runAction(nullptr), std::logic_error);
  // The thread goes on.
  EXPECT_NE(0u, uiThreadId(thread));
}

TEST(UIThreadTest, TheLastReferenceStopsTheThreadAndANewOneStartsAgain) {
  DWORD id = 0;
  {
    ui::UIThread thread;
    id = uiThreadId(thread);
  }
  EXPECT_TRUE(threadEnds(id));
  ui::UIThread again;
  // The new id is not compared with the old one, since Windows may reuse the id of an ended
  // thread.
  const DWORD next = uiThreadId(again);
  EXPECT_NE(0u, next);
}

TEST(UIThreadTest, TheLastReferenceMayGoOnTheThreadItself) {
  auto* reference = new ui::UIThread();
  const DWORD id = uiThreadId(*reference);
  // As when a page lets go of its host object after its window is gone.
  Call release([&] { delete reference; });
  // The destructor runs inside the action, so it must not wait for the thread it is running on.
  reference->runAction(&release);
  EXPECT_TRUE(threadEnds(id));
  ui::UIThread again;
  EXPECT_NE(id, uiThreadId(again));
}

}  // namespace
