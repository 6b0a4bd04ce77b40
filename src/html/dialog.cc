/*
 * Lets one thread show a page and block until the page or the user answers, while the handler
 * methods report from the window's thread. show() starts a load and waits on loadLock_ until
 * onLoadComplete or onNavigateError changes the load state; showModal() then waits on resultLock_
 * until setResult stores something other than kNoResult. The two locks are independent: one guards
 * the result, the other the load state, the failure mark and the window flags. Neither is held
 * while the window is shown or hidden.
 */
#include "html/dialog.h"

#include <cstdlib>
#include <stdexcept>

#include "core/base/log.h"
#include "core/base/tstrings.h"
#include "core/base/vex_error.h"
#include "platform/browsers.h"
#include "platform/tstrings_win.h"

namespace ui {

// The base URL and page name are joined with no separator added, so a base URL must bring its own
// trailing slash.
Dialog::Dialog(const std::string& page, const DialogContext& context)
    : window_(new BrowserWindow()),
      url_((context.baseUrl.empty() ? defaultBaseUrl() : context.baseUrl) + page),
      locale_(context.locale) {}

Dialog::~Dialog() {
  // The window goes first: its destroy action ends the events that reach
  // this handler.
  window_.reset();
}

int Dialog::showModal() {
  {
    ipc::Mutex::Lock lock(resultLock_);
    // Reset before show(), because the page may post its result as soon as it is loaded; a later
    // reset would erase that result and leave the wait below without an end.
    result_ = kNoResult;
  }
  show();
  int result = kNoResult;
  {
    ipc::Mutex::Lock lock(resultLock_);
    while (result_ == kNoResult) resultLock_.wait(lock);
    result = result_;
  }
  hide();
  return result;
}

void Dialog::show() {
  {
    ipc::Mutex::Lock lock(loadLock_);
    if (loadState_ != kLoaded) {
      window_->enableClose((windowFlags_ & 1) != 0);
      // Set before load(), since the page may complete on the window's thread before load()
      // returns. A page that is already loaded keeps kLoaded, so the wait below is skipped.
      loadState_ = kLoading;
    }
    loadFailed_ = false;
  }
  window_->load(url_, this);
  HWND hwnd = nullptr;
  {
    ipc::Mutex::Lock lock(loadLock_);
    while (loadState_ == kLoading) {
      // The state is tested again after a time-out, because the load may have finished just as the
      // time ran out. Going back to kNotLoaded makes the next show() wait for a fresh load.
      if (!loadLock_.wait(lock, loadTimeoutMs_) && loadState_ == kLoading) {
        loadState_ = kNotLoaded;
        VEX_THROW(std::runtime_error, "The page " + url_ + " did not load within " +
                                          std::to_string(loadTimeoutMs_) + " ms");
      }
    }
    // The state alone cannot tell a failed load, since kNotLoaded is also the initial value.
    if (loadFailed_) VEX_THROW(std::runtime_error, "The page " + url_ + " could not be loaded");
    hwnd = window_->hwnd();
  }
  // Outside the lock: the window's thread may need it to finish a load.
  if (hwnd != nullptr) ShowWindow(hwnd, SW_SHOW);
}

void Dialog::hide() {
  HWND hwnd = nullptr;
  {
    ipc::Mutex::Lock lock(loadLock_);
    hwnd = window_->hwnd();
  }
  // Outside the lock: a document completing at this moment takes it on the
  // window's thread, which ShowWindow waits for.
  if (hwnd != nullptr) ShowWindow(hwnd, SW_HIDE);
}

void Dialog::setResult(int result) {
  ipc::Mutex::Lock lock(resultLock_);
  result_ = result;
  resultLock_.notify(true);
}

Dialog::LoadState Dialog::loadState() {
  ipc::Mutex::Lock lock(loadLock_);
  return loadState_;
}

std::string Dialog::getLocale() { return locale_; }

void Dialog::onClose() {
  QLOG(Trace) << "Dialog::onClose())";
  // The window stays as it is here; showModal wakes with kClose and hides it from its own thread.
  setResult(kClose);
}

void Dialog::onLoadComplete() {
  QLOG(Trace) << "Dialog::onLoadComplete())";
  {
    ipc::Mutex::Lock lock(loadLock_);
    loadState_ = kLoaded;
    loadLock_.notify(false);
  }
  window_->center();
}

void Dialog::onNavigateError(VARIANT& /*status*/) {
  // The program's own pages always load; one that does not ends the wait
  // of show() instead of leaving it to the time-out.
  ipc::Mutex::Lock lock(loadLock_);
  // An error that arrives once the page is loaded, or after show() has timed out, changes nothing.
  if (loadState_ != kLoading) return;
  loadState_ = kNotLoaded;
  loadFailed_ = true;
  loadLock_.notify(false);
}

void Dialog::onUnload() {
  QLOG(Trace) << "Dialog::onUnload())";
  ipc::Mutex::Lock lock(loadLock_);
  // The next show() sets kLoading again and waits for the page.
  loadState_ = kNotLoaded;
}

void Dialog::onEvent(const std::string& name, const std::vector<std::string>& params) {
  QLOG(Trace) << "Dialog::onEvent(" << name << ")";
  if (name == "cancel") {
    // Takes the same path as the user's Close command: the window procedure calls onClose, which
    // posts kClose.
    if (window_->hwnd() != nullptr) SendMessageW(window_->hwnd(), WM_CLOSE, 0, 0);
  } else if (name == "next") {
    setResult(kNext);
  } else if (name == "back") {
    setResult(kBack);
  } else if (name == "a") {
    if (params.empty()) VEX_THROW(std::runtime_error, "no parameter at the given position");
    // Only http and https addresses are opened: anything else would start
    // a program or open a file as the desktop user.
    browsers::launchDefault(params[0]);
  }
}

void Dialog::setWindowProp(const std::string& name, const std::vector<std::string>& values) {
  const HWND hwnd = window_->hwnd();
  // Names match in any case, so "closeButton" and "CLOSEBUTTON" both reach the last branch. A
  // wrong number of values is logged and changes nothing.
  const std::string property = tstrings::toLower(name);
  if (property == "title") {
    if (values.size() != 1) {
      QLOG(Error) << "setWindowProp(Title): requires 1 params";
      return;
    }
    QLOGF(Info, "setWindowProp(Title): %s", values[0].c_str());
    if (hwnd != nullptr) SetWindowTextW(hwnd, tstrings::toUtf16(values[0]).c_str());
  } else if (property == "size") {
    if (values.size() != 2) {
      QLOG(Error) << "setWindowProp(Size): requires 2 params";
      return;
    }
    const int width = std::atoi(values[0].c_str());
    const int height = std::atoi(values[1].c_str());
    QLOGF(Info, "setWindowProp(Size): %d x %d", width, height);
    if (hwnd != nullptr) {
      // This is the outer size in pixels, frame included, whereas create() computes the size of
      // the client area.
      SetWindowPos(hwnd, nullptr, 0, 0, width, height,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOOWNERZORDER);
    }
  } else if (property == "closebutton") {
    if (values.size() != 1) {
      QLOG(Error) << "setWindowProp(closeButton): requires 1 params";
      return;
    }
    // Any number but 0 enables the command; text that does not start with a number reads as 0 and
    // disables it.
    const int enabled = std::atoi(values[0].c_str());
    QLOGF(Info, "setWindowProp(closeButton): %d", enabled);
    {
      ipc::Mutex::Lock lock(loadLock_);
      windowFlags_ = enabled != 0 ? (windowFlags_ | 1u) : (windowFlags_ & ~1u);
    }
    window_->enableClose(enabled != 0);
  } else {
    QLOGF(Error, "setWindowProp: unexpected prop: '%s'", name.c_str());
  }
}

}  // namespace ui
