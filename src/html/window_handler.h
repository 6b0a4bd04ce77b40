// What a page's window reports to its owner, and the process-wide context
// every page dialog is built with.
#pragma once

#include <windows.h>

#include <oaidl.h>

#include <string>
#include <vector>

namespace ui {

struct DialogContext {
  // The user interface's locale code ("de", "pt_BR"); pages ask for it.
  std::string locale;
  // Base of the page addresses; empty: defaultBaseUrl().
  std::string baseUrl;
};

// The context of this process; the driver fills it at start-up.
DialogContext& dialogContext();

// "res://" + the program's own path + "/", escaped for a URL; computed once.
const std::string& defaultBaseUrl();

// The receiver of a window's events. Everything is called on the UI thread.
class WindowHandler {
 public:
  virtual ~WindowHandler() = default;
  // The locale the page is shown in; the base answers the context's.
  virtual std::string getLocale();
  // The user asked to close the window (it is not destroyed).
  virtual void onClose() {}
  // The page finished loading.
  virtual void onLoadComplete() {}
  // A navigation failed; `status` is the browser's status code.
  virtual void onNavigateError(VARIANT& /*status*/) {}
  // The page's window.external.notify(name, params...).
  virtual void onEvent(const std::string& /*name*/, const std::vector<std::string>& /*params*/) {}
  // The page's window.external.setWindowProp(name, values...).
  virtual void setWindowProp(const std::string& /*name*/,
                             const std::vector<std::string>& /*values*/) {}
};

}  // namespace ui
