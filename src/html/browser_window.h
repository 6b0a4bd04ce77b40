// The top-level window of an HTML page: created hidden on the UI thread by
// its first load, hosting one browser, sized 250 x 177 dialog units. Its
// close command goes to the handler instead of destroying the window.
#pragma once

#include <windows.h>

#include <string>

#include "html/browser_host.h"
#include "html/ui_thread.h"
#include "platform/com_utils.h"

namespace ui {

class WindowHandler;

class BrowserWindow {
 public:
  BrowserWindow() = default;
  // destroy(), then the UI thread reference goes.
  virtual ~BrowserWindow();
  BrowserWindow(const BrowserWindow&) = delete;
  BrowserWindow& operator=(const BrowserWindow&) = delete;

  // Creates the window when there is none and navigates its browser to
  // `url` with `handler`, on the UI thread. Throws std::runtime_error
  // "action failed" when either fails.
  void load(const std::string& url, WindowHandler* handler);
  // Hides the window, destroys its browser and the window, on the UI
  // thread; nothing when there is no window.
  void destroy();
  // Runs a script in the page. Throws std::logic_error "browser control
  // does not exist" without a browser.
  ScopedVariant execJScript(const std::string& script);

  // The window, or null (read on any thread; used on the UI thread).
  HWND hwnd() const { return hWnd_; }
  // Greys or enables the Close command (caption button, Alt+F4).
  void enableClose(bool enabled);
  // Centres the window over its parent, or the desktop.
  void center();
  // Runs a task on this window's UI thread.
  void runOnUiThread(ipc::Runnable* action) { thread_.runAction(action); }

 private:
  class LoadAction;
  class DestroyAction;

  void create();  // on the UI thread
  void destroyControl();
  LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK staticWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

  HWND hWnd_ = nullptr;
  BrowserHost* browserControl_ = nullptr;
  UIThread thread_;
};

}  // namespace ui
