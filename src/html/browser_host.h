// The browser a page window hosts, as the window sees it. The system's
// browser control (browser_control.h) is the real one; tests put in a fake
// that raises the load, error and page events on cue and records the
// scripts it runs, since no HTML engine is there under Wine.
//
// Every call but execJScript is made on the UI thread. The window calls
// createControl while it handles WM_CREATE, openUrl from its load action,
// setRect, setFocus and translateAccelerator as messages arrive, and
// destroy from its destroy action; destroy drops the creator's reference,
// after which the window never touches the object again.
#pragma once

#include <windows.h>

#include <string>

#include "platform/com_utils.h"

namespace ui {

class BrowserWindow;
class WindowHandler;

class BrowserHost {
 public:
  // Creates the browser over `rect` of the owner's client area; false
  // (logged) on failure.
  virtual bool createControl(const RECT& rect, BrowserWindow* owner) = 0;
  // Sets the handler and navigates. Throws std::runtime_error on failure.
  virtual void openUrl(const std::string& url, WindowHandler* handler) = 0;
  // Runs the script text (a call of a function the page defines) in the
  // page, on the UI thread, from any thread; its value.
  virtual ScopedVariant execJScript(const std::string& script) = 0;
  virtual void setRect(const RECT& rect) = 0;
  virtual void setFocus() = 0;
  // True when the browser consumed the key or mouse message.
  virtual bool translateAccelerator(MSG* message) = 0;
  // The handler named by the last openUrl; null after destroy.
  virtual WindowHandler* handler() const = 0;
  // Forgets the handler and owner, closes the browser and drops the
  // creator's reference.
  virtual void destroy() = 0;

 protected:
  ~BrowserHost() = default;
};

// Makes the browser of each new window; returns a new object holding the
// creator's reference.
using BrowserFactory = BrowserHost* (*)();
// Installs the factory of new windows' browsers (null: the system's browser
// control again); returns the one it replaced.
BrowserFactory setBrowserFactory(BrowserFactory factory);
// The installed factory, or createSystemBrowserControl.
BrowserFactory browserFactory();
// A new system browser control (browser_control.cc).
BrowserHost* createSystemBrowserControl();

}  // namespace ui
