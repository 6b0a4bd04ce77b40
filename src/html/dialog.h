// A page shown like a modal dialog: the caller on the main thread shows it
// and waits for the small result the page posts (next, back, close, ...),
// while the window and the browser live on the UI thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "html/browser_window.h"
#include "html/window_handler.h"
#include "platform/ipc/conditional.h"

namespace ui {

class Dialog : public WindowHandler {
 public:
  // The results a page posts.
  enum Result { kNoResult = 0, kClose = 1, kNext = 2, kBack = 3, kList = 4 };
  enum LoadState { kNotLoaded = 0, kLoading = 1, kLoaded = 2 };
  // How long show() waits for the page to load.
  static constexpr unsigned long kLoadTimeoutMs = 30000;

  // `page` is the page's file name ("quorscrub.html"); no window yet.
  Dialog(const std::string& page, const DialogContext& context);
  ~Dialog() override;

  // Shows the page, waits for a result, hides the window again. Throws
  // like show().
  int showModal();
  // Loads the page, waits (the first time) until it is loaded, shows the
  // window. Throws std::runtime_error when the page cannot be loaded or
  // does not finish loading within kLoadTimeoutMs.
  void show();
  void hide();
  // Posts the result and wakes showModal; from any thread.
  void setResult(int result);

  std::string getLocale() override;
  void onClose() override;
  void onLoadComplete() override;
  // Ends a load that show() waits for: show() throws.
  void onNavigateError(VARIANT& status) override;
  void onEvent(const std::string& name, const std::vector<std::string>& params) override;
  void setWindowProp(const std::string& name, const std::vector<std::string>& values) override;
  // Nothing calls it: the page was unloaded.
  virtual void onUnload();

  const std::string& url() const { return url_; }
  LoadState loadState();

 protected:
  BrowserWindow& window() { return *window_; }
  // How long show() waits for a load (kLoadTimeoutMs unless changed).
  void setLoadTimeout(unsigned long milliseconds) { loadTimeoutMs_ = milliseconds; }

 private:
  std::unique_ptr<BrowserWindow> window_;
  std::string url_;
  std::string locale_;
  ipc::Conditional resultLock_;
  int result_ = kNoResult;
  ipc::Conditional loadLock_;
  LoadState loadState_ = kNotLoaded;
  bool loadFailed_ = false;
  unsigned long loadTimeoutMs_ = kLoadTimeoutMs;
  unsigned windowFlags_ = 1;  // bit 0: the Close command is enabled
};

}  // namespace ui
