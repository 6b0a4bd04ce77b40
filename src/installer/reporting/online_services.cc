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
        if (final) SetEvent(published->final.get());
      };
      std::string offlineOptions;
      GetOptionsFromXmlIfOnline(found, offlineOptions, context);
      SetEvent(published->final.get());
    });
  } catch (...) {
    LOG_CURRENT_EXCEPTION_AS("OnlineServices");
  }
}

OnlineServices::~OnlineServices() = default;

RunTexts OnlineServices::textsWithin(DWORD ms, bool whole) {
  const bool arrived =
      !worker_ || (whole ? worker_->waitFor(ms)
                         : WaitForSingleObject(published_->final.get(), ms) == WAIT_OBJECT_0);
  if (!arrived) {
    QLOG(Error) << "The online options had not all arrived after " << ms
                << " ms; what had not is given up";
    worker_->cancel();
  }
  ipc::Mutex::Lock lock(published_->mutex);
  return published_->texts;
}

void OnlineServices::cancel() {
  if (worker_) worker_->cancel();
}
