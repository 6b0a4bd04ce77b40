#include "platform/ipc/thread.h"

#include <process.h>
#include <windows.h>

#include <map>
#include <memory>
#include <mutex>

#include "core/base/log.h"
#include "core/ipc/ipc_error.h"
#include "platform/ipc/conditional.h"
#include "platform/ipc/wait.h"
#include "platform/win_handles.h"

namespace ipc {

namespace {

constexpr DWORD kJoinPollMilliseconds = 100;

// The hand-over between start() and ThreadFunction; it lives on the starter's
// stack until the new thread has copied the task.
struct StartRecord {
  Conditional* conditional;
  Runnable* task;
  HANDLE handle;  // set by the starter: go; cleared by the thread: taken
};

// Handles of started threads, until they are joined. While a handle is open
// the system cannot give the thread's id to another thread.
class ThreadHandles {
 public:
  void add(Thread::Id id, HANDLE handle) {
    std::lock_guard<std::mutex> guard(lock_);
    handles_[id] = std::make_shared<AutoHandle>(handle);
  }
  std::shared_ptr<AutoHandle> find(Thread::Id id) {
    std::lock_guard<std::mutex> guard(lock_);
    auto found = handles_.find(id);
    return found == handles_.end() ? nullptr : found->second;
  }
  void remove(Thread::Id id, const std::shared_ptr<AutoHandle>& handle) {
    std::lock_guard<std::mutex> guard(lock_);
    auto found = handles_.find(id);
    if (found != handles_.end() && found->second == handle) handles_.erase(found);
  }

 private:
  std::mutex lock_;
  std::map<Thread::Id, std::shared_ptr<AutoHandle>> handles_;
};

ThreadHandles& threadHandles() {
  // Never destroyed: threads may still be joined while statics go away.
  static ThreadHandles* handles = new ThreadHandles;
  return *handles;
}

unsigned __stdcall ThreadFunction(void* argument) {
  constexpr const char* kSite = "ipc::`anonymous-namespace'::ThreadFunction";
  unsigned result = 0;
  try {
    Runnable* task = nullptr;
    {
      StartRecord& record = *static_cast<StartRecord*>(argument);
      Conditional& conditional = *record.conditional;
      Mutex::Lock lock(conditional);
      while (record.handle == nullptr) conditional.wait(lock);
      task = record.task;
      record.handle = nullptr;
      conditional.notify(true);
    }  // from here on the record and its conditional belong to the starter again
    task->run();
  } catch (...) {
    LOG_CURRENT_EXCEPTION_AS(kSite);
    result = 1;
  }
  // Returning (rather than ending the thread from inside) lets every object
  // of the task's stack be destroyed.
  return result;
}

}  // namespace

Thread Thread::getCurrent() { return Thread(GetCurrentThreadId()); }

Thread::Id Thread::start(Runnable* task, bool own) {
  if (task == nullptr) return kNone;
  std::unique_ptr<Runnable> owned(own ? task : nullptr);
  if (own) {
    owned.reset(new RunnableOwner(owned.release()));
    task = owned.get();
  }

  Conditional conditional;
  StartRecord record{&conditional, task, nullptr};
  unsigned id = 0;
  const uintptr_t created = _beginthreadex(nullptr, 0, ThreadFunction, &record, 0, &id);
  if (created == 0) IPC_THROW_AS(PlatformError, "ipc::Thread::start");
  owned.release();  // the thread deletes it now
  const HANDLE handle = reinterpret_cast<HANDLE>(created);
  {
    Mutex::Lock lock(conditional);
    record.handle = handle;
    conditional.notify(true);
    while (record.handle != nullptr) conditional.wait(lock);
  }
  threadHandles().add(id, handle);
  return id;
}

void Thread::join(Id id) {
  if (id == kNone) return;
  std::shared_ptr<AutoHandle> handle = threadHandles().find(id);
  if (!handle) return;
  for (;;) {
    DWORD code = 0;
    if (!GetExitCodeThread(handle->get(), &code)) IPC_THROW_AS(PlatformError, "ipc::Thread::join");
    if (code != STILL_ACTIVE) break;
    try {
      waitForSingleObject(handle->get(), kJoinPollMilliseconds);
      break;
    } catch (const TimeoutExpiredError&) {
      // There is no limit to a join: look again.
    }
  }
  threadHandles().remove(id, handle);
}

}  // namespace ipc
