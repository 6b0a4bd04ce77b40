// The maker's services beside the user's work: the options document, the
// country lookup and the banner (GetOptionsFromXmlIfOnline) run on a worker
// from the moment the package is written, while the welcome page is shown or
// a silent run installs. A step that needs what they give waits only as long
// as it may, and takes what has arrived.
#pragma once

#include <windows.h>

#include <memory>

#include "installer/reporting/run_texts.h"
#include "platform/background_task.h"
#include "platform/ipc/mutex.h"

class OnlineServices {
 public:
  // Starts the worker on the run's texts as they are now; the texts stay
  // as they were when no worker can be started (logged).
  explicit OnlineServices(const RunTexts& texts);
  // Cancels what is still under way.
  ~OnlineServices();
  OnlineServices(const OnlineServices&) = delete;
  OnlineServices& operator=(const OnlineServices&) = delete;

  // The texts as far as the services have filled them, after waiting at
  // most `ms` for the status address and the country (`whole`: for the
  // banner too); what has not arrived by then is given up (logged, and its
  // requests cancelled).
  RunTexts textsWithin(DWORD ms, bool whole);
  // Gives up whatever is still under way (the banner, after the ping).
  void cancel();

 private:
  struct Published {
    ipc::Mutex mutex;
    RunTexts texts;
    AutoHandle final{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  };
  std::shared_ptr<Published> published_;
  std::unique_ptr<BackgroundTask> worker_;
};
