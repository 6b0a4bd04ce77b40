/*
 * Runs GetOptionsFromXmlIfOnline on a background worker while the run's own thread reads whatever
 * has arrived. Both sides share one Published block: the callbacks write it and the getters copy
 * from it under the same mutex, and its event marks the texts as final. The worker holds the block
 * by its own shared_ptr, so the block lasts as long as either side needs it.
 */
#include "installer/reporting/online_services.h"

#include "core/base/log.h"
#include "installer/reporting/online_options.h"

OnlineServices::OnlineServices(const RunTexts& texts) : published_(std::make_shared<Published>()) {
  published_->texts = texts;
  const std::shared_ptr<Published> published = published_;
  try {
    worker_ = std::make_unique<BackgroundTask>([published, texts](const CancelSignal& cancel) {
      RunTexts found = texts;
      OnlineContext context;
      context.cancel = &cancel;
      context.publish = [published](const RunTexts& reached, bool final) {
        ipc::Mutex::Lock lock(published->mutex);
        published->texts = reached;
        // Set after the texts are stored and still under the lock, so that a woken waiter reads
        // the final texts.
        if (final) SetEvent(published->final.get());
      };
      context.countryLookedUp = [published](const std::string& country) {
        ipc::Mutex::Lock lock(published->mutex);
        published->country = country;
      };
      context.bannerArrived = [published](std::vector<char> picture) {
        ipc::Mutex::Lock lock(published->mutex);
        published->banner = std::move(picture);
      };
      std::string offlineOptions;
      GetOptionsFromXmlIfOnline(found, offlineOptions, context);
      SetEvent(published->final.get());
    });
  } catch (...) {
    LOG_CURRENT_EXCEPTION_AS("OnlineServices");
  }
}

OnlineServices::~OnlineServices() { end(); }

void OnlineServices::awaitPingTexts(DWORD ms) {
  // Without a worker there is nothing to wait for. The event is manual-reset, so once it is set,
  // later calls return at once.
  if (!worker_ || WaitForSingleObject(published_->final.get(), ms) == WAIT_OBJECT_0) return;
  QLOG(Error) << "The online options had not all arrived after " << ms
              << " ms; what had not is given up";
  worker_->cancel();
}

RunTexts OnlineServices::texts() const {
  ipc::Mutex::Lock lock(published_->mutex);
  return published_->texts;
}

std::optional<std::string> OnlineServices::lookedUpCountry() const {
  ipc::Mutex::Lock lock(published_->mutex);
  return published_->country;
}

std::vector<char> OnlineServices::banner() const {
  ipc::Mutex::Lock lock(published_->mutex);
  return published_->banner;
}

// Only the worker goes; published_ stays for the getters.
void OnlineServices::end() { worker_.reset(); }
