// Work beside the user's: a task run once on a thread of its own, which the
// run waits for with a bound and cancels when it no longer needs its result.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>

#include "platform/ipc/thread.h"
#include "platform/win_handles.h"

// Ends the requests that wait on it at once, from any thread.
class CancelSignal {
 public:
  CancelSignal();
  void cancel() const;
  bool cancelled() const;
  HANDLE handle() const { return event_.get(); }

 private:
  AutoHandle event_;
};

class BackgroundTask {
 public:
  using Task = std::function<void(const CancelSignal& cancel)>;

  // Starts `task` on a new thread; it hands `cancel` to its requests and
  // stops at their failure. An exception it lets out is logged. Throws
  // VexError<ipc::PlatformError> when no thread can be started.
  explicit BackgroundTask(Task task);
  // Cancels the task and joins its thread once it has ended: its requests
  // end at once when cancelled, so this waits only for what they do after
  // (at most kEndWaitMs, after which the thread is left to the process's
  // end).
  ~BackgroundTask();
  BackgroundTask(const BackgroundTask&) = delete;
  BackgroundTask& operator=(const BackgroundTask&) = delete;

  static constexpr DWORD kEndWaitMs = 5000;

  // True once the task has ended; waits for that at most `ms`.
  bool waitFor(DWORD ms) const;
  void cancel() const;
  // Signalled once the task has ended, for waits of the caller's own.
  HANDLE endedEvent() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
  ipc::Thread::Id thread_ = ipc::Thread::kNone;
};
