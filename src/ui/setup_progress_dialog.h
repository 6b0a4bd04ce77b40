// The window the user sees while the product package installs: a header
// band, the product picture and a bar driven by the operation mailbox.
//
// Two threads use it. The constructing (driver) thread owns the window and
// is blocked in the installer most of the time; the worker reads the
// mailbox and feeds the bar. The worker touches the window only through
// posted messages and the asynchronous forms of ShowWindow and SetWindowPos
// (a synchronous call would wait for the blocked owner).
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/ipc/runnable.h"
#include "core/progress/operation_sequence.h"
#include "core/progress/progress.h"
#include "platform/ipc/conditional.h"
#include "platform/ipc/thread.h"
#include "platform/progress/operation_mailbox.h"
#include "ui/window/dialog.h"
#include "ui/wizard_look.h"

class CSetupProgressDialog : public ui::NativeDialog,
                             public ipc::Runnable,
                             public progress::ProgressUpdater {
 public:
  static constexpr std::uint32_t kMaximum = 1000;

  // Shows `banner` (checked bytes), else the launcher's own picture.
  explicit CSetupProgressDialog(HINSTANCE instance, std::vector<char> banner = {});
  ~CSetupProgressDialog() override;

  // progress::ProgressUpdater, called by the worker's reading loop.
  std::uint32_t value() const override { return position_; }
  std::uint32_t maximum() const override { return kMaximum; }
  void setValue(std::uint32_t v) override;
  void complete() override {}

  // The worker: shows the window, reads the mailbox, hides the window.
  void run() override;

  // Ends the worker's reading (constructing thread) and clears the mailbox.
  void requestStop();
  // The installation has succeeded: the bar goes to its end (the last part
  // of the time model ends only when the package's own programs say so).
  // Called on the dialog's thread.
  void fill();
  // Returns once a filled bar has been seen for a moment, the dialog's
  // messages taken meanwhile.
  void awaitFullSeen();

  // The worker has been started and has not been joined.
  bool hasWorker() const { return worker_ != ipc::Thread::kNone; }

 protected:
  INT_PTR onInitDialog() override;
  HBRUSH onColor(UINT message, HDC dc, HWND control) override;
  void onDestroy() override;
  bool onMessage(UINT message, WPARAM wParam, LPARAM lParam, INT_PTR& result) override;

 private:
  // The worker's reading of the mailbox, guarded by conditional_.
  enum RunState { kRunning = 0, kLoopEnded = 2, kStopped = 3 };

  HBRUSH paintPicture(HWND control, HDC dc);
  void stopWorker();
  void releaseGraphics();

  const ipc::Thread ctorThread_;
  progress::OperationMailbox mailbox_;
  ipc::Thread::Id worker_ = ipc::Thread::kNone;
  std::atomic<std::uint32_t> position_{0};
  // Set by fill: the bar stays at its end.
  std::atomic<bool> full_{false};
  ULONGLONG filledAt_ = 0;  // the tick count fill() was called at
  std::vector<char> banner_;
  progress::SequenceRun* currentRun_ = nullptr;
  RunState runState_ = kRunning;  // also before the worker has started
  ipc::Conditional conditional_;

  ui::AutoBrush background_;
  ui::AutoFont statusFont_;
  ui::HeaderBand header_;
  ui::MemoryBitmap picture_;
};
