// The one user-interface thread of the page windows: started on first use,
// with its own message loop and a hidden control window, and stopped when
// the last reference to it goes. Windows, browser controls and OLE live on
// it; other threads reach it only through runAction, which runs a task
// there and waits for it.
#pragma once

#include <windows.h>

#include "core/ipc/runnable.h"

namespace ui {

// The message the UI thread's loop sends to the focused window and its
// ancestors before dispatching a keyboard or mouse message (lParam: the
// MSG); a non-zero answer consumes the message.
constexpr UINT kPreTranslateMessage = WM_USER + 1;

class UIThread {
 public:
  // Takes a reference to the shared thread (creating the instance, not the
  // thread, when there is none).
  UIThread();
  // Releases it; the last reference stops the thread.
  ~UIThread();
  UIThread(const UIThread&) = delete;
  UIThread& operator=(const UIThread&) = delete;

  // Runs `action` on the UI thread (at once when called there), starting the
  // thread when needed, and returns when it has run. Throws
  // std::logic_error "NULL action", std::runtime_error "UI thread failire"
  // when the thread cannot start and "action failed" when the action threw
  // (logged on the UI thread).
  void runAction(ipc::Runnable* action);

  // Whether the calling thread is the UI thread.
  static bool isCurrent();

  class ThreadImpl;

 private:
  ThreadImpl* impl_;
};

}  // namespace ui
