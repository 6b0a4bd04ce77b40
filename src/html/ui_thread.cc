#include "html/ui_thread.h"

#include <stdexcept>

#include "core/base/log.h"
#include "core/base/vex_error.h"
#include "platform/com_utils.h"
#include "platform/ipc/conditional.h"
#include "platform/ipc/thread.h"
#include "platform/sys_error.h"

namespace ui {

namespace {

// wParam: the ipc::Runnable to run; the answer is 1, or 0 when it threw.
constexpr UINT kActionMessage = WM_USER + 2;
constexpr char kControlWindowClass[] = "ControlWindow";

}  // namespace

class UIThread::ThreadImpl : public ipc::Runnable {
 public:
  static ThreadImpl* getInstance();
  void release();
  // The control window of the running thread, starting it when needed.
  HWND ensureStarted();
  // Under the process lock.
  bool isCurrentLocked() const;
  void run() override;

 private:
  ThreadImpl() = default;
  ~ThreadImpl() override = default;
  void stop();
  void runMessageLoop();
  static LRESULT CALLBACK wndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

  HWND controlWindow_ = nullptr;
  ipc::Thread::Id threadId_ = ipc::Thread::kNone;
  // Set by the thread when it has its control window or has given up.
  bool reported_ = false;
  volatile LONG refCounter_ = 1;
};

namespace {

// Guards the instance pointer, the reference count's zero test and the
// control window handle; announces the thread's start.
ipc::Conditional& processLock() {
  static ipc::Conditional lock;
  return lock;
}

UIThread::ThreadImpl* instance = nullptr;

}  // namespace

UIThread::ThreadImpl* UIThread::ThreadImpl::getInstance() {
  ipc::Mutex::Lock lock(processLock());
  if (instance == nullptr) {
    QLOG(Trace) << "ThreadImpl::getInstance - create instance";
    instance = new ThreadImpl();
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = wndProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = kControlWindowClass;
    RegisterClassExA(&windowClass);  // already registered by an earlier instance: fine
  } else {
    QLOG(Trace) << "ThreadImpl::getInstance - addref: " << instance->refCounter_;
    InterlockedIncrement(&instance->refCounter_);
  }
  return instance;
}

void UIThread::ThreadImpl::release() {
  ipc::Mutex::Lock lock(processLock());
  const LONG count = InterlockedDecrement(&refCounter_);
  QLOG(Trace) << "ThreadImpl::release - count == " << count;
  if (count > 0) return;
  QLOG(Trace) << "refCounter is 0, deleting this";
  stop();
  instance = nullptr;
  delete this;
}

// Under the process lock.
void UIThread::ThreadImpl::stop() {
  if (controlWindow_ == nullptr) {
    ipc::Thread::join(threadId_);
    return;
  }
  const HWND window = controlWindow_;
  const bool onItself = GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId();
  controlWindow_ = nullptr;
  if (onItself) {
    // The last reference went on the UI thread itself (a page let go of
    // its host object last): it cannot wait for its own end. The loop ends
    // when the posted close has destroyed the window; the thread's handle
    // stays until the process ends.
    PostMessageA(window, WM_CLOSE, 0, 0);
    return;
  }
  SendMessageA(window, WM_CLOSE, 0, 0);
  ipc::Thread::join(threadId_);
}

HWND UIThread::ThreadImpl::ensureStarted() {
  ipc::Mutex::Lock lock(processLock());
  if (controlWindow_ == nullptr) {
    ipc::Thread::join(threadId_);  // one that gave up before
    reported_ = false;
    threadId_ = ipc::Thread::start(this, false);
    while (!reported_) processLock().wait(lock);
    if (controlWindow_ == nullptr) VEX_THROW(std::runtime_error, "UI thread failire");
  }
  return controlWindow_;
}

bool UIThread::ThreadImpl::isCurrentLocked() const {
  return controlWindow_ != nullptr &&
         GetWindowThreadProcessId(controlWindow_, nullptr) == GetCurrentThreadId();
}

void UIThread::ThreadImpl::run() {
  OleInitializer ole;
  try {
    const HWND window = CreateWindowExA(0, kControlWindowClass, "", 0, 0, 0, 0, 0, nullptr, nullptr,
                                        GetModuleHandleA(nullptr), this);
    if (window == nullptr) {
      LOG_LAST_ERROR("CreateControlWindow");
      VEX_THROW(std::runtime_error, "CreateWindow failed");
    }
    {
      ipc::Mutex::Lock lock(processLock());
      controlWindow_ = window;
      reported_ = true;
      processLock().notify(true);
    }
    runMessageLoop();
  } catch (const std::exception& e) {
    QLOG(Error) << "UIThread exception: " << e.what();
    ipc::Mutex::Lock lock(processLock());
    reported_ = true;
    processLock().notify(true);
  }
}

void UIThread::ThreadImpl::runMessageLoop() {
  MSG message;
  for (;;) {
    const BOOL got = GetMessageA(&message, nullptr, 0, 0);
    if (got == 0) return;
    if (got == -1) {
      LOG_LAST_ERROR("MessageLoop::GetMessage");
      return;
    }
    const bool keyboard = message.message >= WM_KEYFIRST && message.message <= 0x109;
    const bool mouse = message.message >= 0x200 && message.message <= 0x20D;
    bool consumed = false;
    if (keyboard || mouse) {
      for (HWND window = GetFocus(); window != nullptr && !consumed;
           window = GetAncestor(window, GA_PARENT)) {
        consumed =
            SendMessageA(window, kPreTranslateMessage, 0, reinterpret_cast<LPARAM>(&message)) != 0;
      }
    }
    if (consumed) continue;
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

LRESULT CALLBACK UIThread::ThreadImpl::wndProc(HWND hwnd, UINT message, WPARAM wParam,
                                               LPARAM lParam) {
  switch (message) {
    case WM_CREATE: {
      const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
      SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
      return 0;
    }
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    case kActionMessage:
      try {
        reinterpret_cast<ipc::Runnable*>(wParam)->run();
        return 1;
      } catch (const std::exception& e) {
        QLOG(Warning) << "Action thrown an exception: " << e.what();
        return 0;
      } catch (...) {
        QLOG(Warning) << "Action thrown an exception: unknown";
        return 0;
      }
    default:
      return DefWindowProcA(hwnd, message, wParam, lParam);
  }
}

UIThread::UIThread() : impl_(ThreadImpl::getInstance()) {}

UIThread::~UIThread() { impl_->release(); }

void UIThread::runAction(ipc::Runnable* action) {
  if (action == nullptr) VEX_THROW(std::logic_error, "NULL action");
  const HWND window = impl_->ensureStarted();
  if (SendMessageA(window, kActionMessage, reinterpret_cast<WPARAM>(action), 0) == 0) {
    VEX_THROW(std::runtime_error, "action failed");
  }
}

bool UIThread::isCurrent() {
  ipc::Mutex::Lock lock(processLock());
  return instance != nullptr && instance->isCurrentLocked();
}

}  // namespace ui
