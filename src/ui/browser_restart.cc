/*
 * Closes the requested browsers by process name and starts them again; the Internet Explorer
 * launch waits until the Firefox block is done.
 */
#include "ui/browser_restart.h"

#include "core/base/log.h"
#include "platform/browsers.h"

bool BrowserRestart(const roles::RestartRequests& requests) {
  if (RunsAs64BitProcess()) return false;
  bool ieClosed = false;
  bool firefoxClosed = false;
  if (requests.internetExplorer) {
    QLOG(Info) << "The IE browser will be closed";
    CloseProcessesByName("iexplore.exe");
    ieClosed = true;
  }
  if (requests.firefox) {
    QLOG(Info) << "The Firefox browser will be closed";
    CloseProcessesByName("firefox.exe");
    firefoxClosed = true;
    logit("The Firefox browser will be restarted");
    LaunchFirefox();
  }
  if (ieClosed) {
    logit("The IE browser will be restarted");
    LaunchIE();
  }
  // The flags follow the requests, not the outcome of the closing, so a browser that was not
  // running counts too.
  return ieClosed || firefoxClosed;
}
