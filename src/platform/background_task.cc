#include "platform/background_task.h"

#include "core/base/log.h"
#include "core/ipc/runnable.h"

CancelSignal::CancelSignal() : event_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

void CancelSignal::cancel() const { SetEvent(event_.get()); }

bool CancelSignal::cancelled() const {
  return WaitForSingleObject(event_.get(), 0) == WAIT_OBJECT_0;
}

// What the thread and its owner share: the thread keeps it alive also when
// its owner has let go.
struct BackgroundTask::State {
  explicit State(Task work) : task(std::move(work)) {}
  Task task;
  CancelSignal cancel;
  AutoHandle ended{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
};

namespace {

class Runner : public ipc::Runnable {
 public:
  explicit Runner(std::shared_ptr<void> keep, std::function<void()> body)
      : keep_(std::move(keep)), body_(std::move(body)) {}
  void run() override { body_(); }

 private:
  std::shared_ptr<void> keep_;
  std::function<void()> body_;
};

}  // namespace

BackgroundTask::BackgroundTask(Task task) : state_(std::make_shared<State>(std::move(task))) {
  State* state = state_.get();
  thread_ = ipc::Thread::start(new Runner(state_,
                                          [state] {
                                            try {
                                              state->task(state->cancel);
                                            } catch (...) {
                                              LOG_CURRENT_EXCEPTION_AS("BackgroundTask");
                                            }
                                            SetEvent(state->ended.get());
                                          }),
                               true);
}

BackgroundTask::~BackgroundTask() {
  cancel();
  if (waitFor(kEndWaitMs)) {
    ipc::Thread::join(thread_);
  } else {
    QLOG(Error) << "A task beside the run did not end in " << kEndWaitMs
                << " ms after its cancel; it is left to the end of the process";
  }
}

bool BackgroundTask::waitFor(DWORD ms) const {
  return WaitForSingleObject(state_->ended.get(), ms) == WAIT_OBJECT_0;
}

void BackgroundTask::cancel() const { state_->cancel.cancel(); }

HANDLE BackgroundTask::endedEvent() const { return state_->ended.get(); }
