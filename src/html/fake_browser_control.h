// A browser that stands in for the system's browser control where no HTML
// engine runs a page (under Wine): it records what the window asks of it and
// raises the browser's events on cue, on the UI thread, as the real one
// would. Install it with FakeBrowserControl::Installer.
#pragma once

#include <string>
#include <vector>

#include "html/browser_host.h"
#include "html/ui_thread.h"
#include "platform/ipc/conditional.h"

namespace ui {

class FakeBrowserControl final : public BrowserHost {
 public:
  // While it lives, new page windows get fake browsers; the fakes made are
  // kept (and inspected) until it goes.
  class Installer {
   public:
    Installer();
    ~Installer();
    Installer(const Installer&) = delete;
    Installer& operator=(const Installer&) = delete;

   private:
    BrowserFactory previous_;
  };

  // The fakes made since the installer was made, in order; waits up to
  // `timeoutMs` for the n-th (counting from 1) to have opened `opens` URLs.
  // Null when that does not happen in time.
  static FakeBrowserControl* waitFor(std::size_t n, std::size_t opens, unsigned long timeoutMs);
  static std::size_t count();
  // The next createControl fails.
  static void failNextCreate();
  // Each openUrl completes the load at once (posted to the UI thread) while
  // set.
  static void setAutoComplete(bool on);
  // Called with "open <url>" for every load and "script <text>" for every
  // script any fake is asked to run, on the thread that asks.
  using Journal = void (*)(const std::string& line);
  static void setJournal(Journal journal);

  bool createControl(const RECT& rect, BrowserWindow* owner) override;
  void openUrl(const std::string& url, WindowHandler* handler) override;
  ScopedVariant execJScript(const std::string& script) override;
  void setRect(const RECT& rect) override;
  void setFocus() override {}
  bool translateAccelerator(MSG* /*message*/) override { return false; }
  WindowHandler* handler() const override;
  void destroy() override;

  // The browser's events, raised on the UI thread; nothing without a
  // handler (as after destroy).
  void raiseLoadComplete();
  void raiseNavigateError(long status);
  // What window.external.notify and setWindowProp do.
  void raiseEvent(const std::string& name, const std::vector<std::string>& params);
  void raiseWindowProp(const std::string& name, const std::vector<std::string>& values);

  std::vector<std::string> urls();
  // Loads whose completion the page's handler has been told of.
  std::size_t loadsCompleted();
  std::vector<std::string> scripts();
  bool destroyed();
  BrowserWindow* owner();
  RECT rect();

 private:
  FakeBrowserControl() = default;
  ~FakeBrowserControl() = default;
  static BrowserHost* make();
  template <class F>
  void onUiThread(F f);
  void noteLoadCompleted();
  static void journal(const std::string& line);

  mutable ipc::Conditional lock_;
  BrowserWindow* owner_ = nullptr;
  WindowHandler* handler_ = nullptr;
  RECT rect_{};
  std::vector<std::string> urls_;
  std::vector<std::string> scripts_;
  std::size_t loadsCompleted_ = 0;
  bool destroyed_ = false;
  UIThread thread_;
};

}  // namespace ui
