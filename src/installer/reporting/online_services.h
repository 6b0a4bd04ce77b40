// The maker's services beside the user's work: the options document, the
// country lookup and the banner (GetOptionsFromXmlIfOnline) run on a worker
// from the moment the package is written, while the welcome page is shown or
// a silent run installs. A step that needs what they give waits only as long
// as it may, and takes what has arrived. The worker writes nothing on the
// machine: the run keeps what it hands on.
#pragma once

#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "installer/reporting/run_texts.h"
#include "platform/background_task.h"
#include "platform/ipc/mutex.h"

class OnlineServices {
 public:
  // Starts the worker on the run's texts as they are now; the texts stay
  // as they were when no worker can be started (logged).
  explicit OnlineServices(const RunTexts& texts);
  // Ends the worker (end()).
  ~OnlineServices();
  OnlineServices(const OnlineServices&) = delete;
  OnlineServices& operator=(const OnlineServices&) = delete;

  // Waits at most `ms` for the status address and the country (never for
  // the banner); when they have not arrived by then, what is still under
  // way is given up (logged, and its requests cancelled).
  void awaitPingTexts(DWORD ms);
  // The texts as far as the services have filled them.
  RunTexts texts() const;
  // The country the country service gave, once it has.
  std::optional<std::string> lookedUpCountry() const;
  // The banner's bytes, their digest checked, once they have arrived.
  std::vector<char> banner() const;
  // Cancels what is still under way and joins the worker (bounded by
  // BackgroundTask); what it found stays readable.
  void end();

 private:
  struct Published {
    ipc::Mutex mutex;
    RunTexts texts;
    std::optional<std::string> country;
    std::vector<char> banner;
    AutoHandle final{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  };
  std::shared_ptr<Published> published_;
  std::unique_ptr<BackgroundTask> worker_;
};
