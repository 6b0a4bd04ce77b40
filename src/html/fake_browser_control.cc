/*
 * Records what a page window asks of its browser and raises browser events on the UI thread. The
 * factory installed by Installer adds each new fake to a process-wide registry, where waitFor()
 * finds it by position; openUrl() then stores the handler to which the raise methods deliver. The
 * registry's lock guards the list and the settings, and each fake's own lock guards its recorded
 * state. The two are never held together, and neither is held while a handler or the journal
 * callback runs.
 */
#include "html/fake_browser_control.h"

#include <memory>

#include "html/browser_window.h"
#include "html/window_handler.h"

namespace ui {

namespace {

// The fakes of the installer that lives, and the settings of the next ones.
struct Registry {
  // Guards every field below; the settings outlast single fakes and are reset when the installer
  // goes.
  ipc::Conditional lock;
  std::vector<FakeBrowserControl*> made;
  bool failNext = false;
  bool autoComplete = false;
  FakeBrowserControl::Journal journal = nullptr;
};

Registry& registry() {
  static Registry r;
  return r;
}

template <class F>
class CallTask : public ipc::Runnable {
 public:
  // Wraps a callable as a Runnable. It can live on the caller's stack because runAction() returns
  // after run() has finished.
  explicit CallTask(F f) : f_(std::move(f)) {}
  void run() override { f_(); }

 private:
  F f_;
};

// Completes a load after openUrl has returned, as a real browser does.
constexpr UINT_PTR kCompleteTimer = 0x51A7;

}  // namespace

FakeBrowserControl::Installer::Installer()
    : previous_(setBrowserFactory(&FakeBrowserControl::make)) {}

FakeBrowserControl::Installer::~Installer() {
  // The old factory is restored first, so that windows created from here on do not add fakes to
  // the list being emptied.
  setBrowserFactory(previous_);
  std::vector<FakeBrowserControl*> made;
  {
    ipc::Mutex::Lock lock(registry().lock);
    made.swap(registry().made);
    registry().failNext = false;
    registry().autoComplete = false;
    registry().journal = nullptr;
  }
  // Deleted outside the lock: a fake holds a UIThread reference, and releasing the last one may
  // wait for the UI thread to end, which could itself be waiting for the registry.
  for (FakeBrowserControl* fake : made) delete fake;
}

BrowserHost* FakeBrowserControl::make() {
  // Constructed before locking, because the UIThread member takes that class's process lock.
  auto* fake = new FakeBrowserControl();
  ipc::Mutex::Lock lock(registry().lock);
  registry().made.push_back(fake);
  registry().lock.notify(false);
  return fake;
}

FakeBrowserControl* FakeBrowserControl::waitFor(std::size_t n, std::size_t opens,
                                                unsigned long timeoutMs) {
  // Tick counts wrap, so the test below uses the signed difference. With a start of 0xFFFFFFF0 and
  // a timeout of 32 the deadline is 0x10; at 0xFFFFFFF8 the difference is -24, so waiting goes on.
  const DWORD deadline = GetTickCount() + timeoutMs;
  for (;;) {
    FakeBrowserControl* fake = nullptr;
    {
      ipc::Mutex::Lock lock(registry().lock);
      if (registry().made.size() >= n) fake = registry().made[n - 1];
    }
    // Checked before the deadline, so a timeout of 0 still gives one look. `opens` is a minimum,
    // and 0 accepts a fake that has loaded nothing.
    if (fake != nullptr && fake->urls().size() >= opens) return fake;
    if (static_cast<LONG>(GetTickCount() - deadline) >= 0) return nullptr;
    Sleep(10);
  }
}

std::size_t FakeBrowserControl::count() {
  ipc::Mutex::Lock lock(registry().lock);
  return registry().made.size();
}

void FakeBrowserControl::failNextCreate() {
  ipc::Mutex::Lock lock(registry().lock);
  registry().failNext = true;
}

void FakeBrowserControl::setAutoComplete(bool on) {
  ipc::Mutex::Lock lock(registry().lock);
  registry().autoComplete = on;
}

bool FakeBrowserControl::createControl(const RECT& rect, BrowserWindow* owner) {
  {
    ipc::Mutex::Lock lock(registry().lock);
    // One-shot: the first createControl() of any fake clears it. The failed fake stays in the
    // registry and is still counted.
    if (registry().failNext) {
      registry().failNext = false;
      return false;
    }
  }
  ipc::Mutex::Lock lock(lock_);
  owner_ = owner;
  rect_ = rect;
  return true;
}

void FakeBrowserControl::openUrl(const std::string& url, WindowHandler* handler) {
  bool autoComplete = false;
  {
    ipc::Mutex::Lock lock(registry().lock);
    autoComplete = registry().autoComplete;
  }
  HWND window = nullptr;
  {
    ipc::Mutex::Lock lock(lock_);
    handler_ = handler;
    urls_.push_back(url);
    window = owner_ != nullptr ? owner_->hwnd() : nullptr;
  }
  journal("open " + url);
  if (autoComplete && window != nullptr) {
    // A timer message of the window's thread: the load completes when the
    // UI thread is back in its loop, after the load action.
    struct Completion {
      static void CALLBACK fire(HWND hwnd, UINT, UINT_PTR id, DWORD) {
        // Windows timers repeat, so this one is stopped before the handler runs; one timer
        // completes one load.
        KillTimer(hwnd, id);
        // Looked up when the timer fires rather than carried along: destroy() removes the
        // property, and a late timer then finds null.
        auto* self = reinterpret_cast<FakeBrowserControl*>(GetPropW(hwnd, L"QuorFakeBrowser"));
        if (self == nullptr) return;
        if (WindowHandler* h = self->handler()) h->onLoadComplete();
        // Counted after the handler returns, so a reader who sees the new count knows the
        // load-complete work is done.
        self->noteLoadCompleted();
      }
    };
    SetPropW(window, L"QuorFakeBrowser", this);
    SetTimer(window, kCompleteTimer, 1, &Completion::fire);
  }
}

ScopedVariant FakeBrowserControl::execJScript(const std::string& script) {
  {
    ipc::Mutex::Lock lock(lock_);
    scripts_.push_back(script);
  }
  journal("script " + script);
  return ScopedVariant();
}

void FakeBrowserControl::noteLoadCompleted() {
  ipc::Mutex::Lock lock(lock_);
  ++loadsCompleted_;
}

std::size_t FakeBrowserControl::loadsCompleted() {
  ipc::Mutex::Lock lock(lock_);
  return loadsCompleted_;
}

void FakeBrowserControl::setJournal(Journal journal) {
  ipc::Mutex::Lock lock(registry().lock);
  registry().journal = journal;
}

void FakeBrowserControl::journal(const std::string& line) {
  Journal journal = nullptr;
  {
    ipc::Mutex::Lock lock(registry().lock);
    journal = registry().journal;
  }
  // The pointer was copied under the lock and is called without it, so the callback may use the
  // registry itself.
  if (journal != nullptr) journal(line);
}

void FakeBrowserControl::setRect(const RECT& rect) {
  ipc::Mutex::Lock lock(lock_);
  rect_ = rect;
}

WindowHandler* FakeBrowserControl::handler() const {
  ipc::Mutex::Lock lock(lock_);
  return handler_;
}

void FakeBrowserControl::destroy() {
  // Kept for inspection until the installer goes.
  ipc::Mutex::Lock lock(lock_);
  // The property has to go while owner_ still gives the window; the fields are cleared afterwards.
  // Recorded URLs and scripts stay readable.
  if (owner_ != nullptr && owner_->hwnd() != nullptr)
    RemovePropW(owner_->hwnd(), L"QuorFakeBrowser");
  handler_ = nullptr;
  owner_ = nullptr;
  destroyed_ = true;
}

template <class F>
void FakeBrowserControl::onUiThread(F f) {
  // Blocks until `f` has run, so callers may capture their arguments by reference. An exception
  // from `f` reaches the caller as runAction()'s "action failed".
  CallTask<F> task(std::move(f));
  thread_.runAction(&task);
}

void FakeBrowserControl::raiseLoadComplete() {
  onUiThread([this] {
    if (WindowHandler* h = handler()) h->onLoadComplete();
    noteLoadCompleted();
  });
}

void FakeBrowserControl::raiseNavigateError(long status) {
  onUiThread([this, status] {
    VARIANT code;
    VariantInit(&code);
    // A VT_I4 variant owns no memory, so no VariantClear is needed.
    code.vt = VT_I4;
    code.lVal = status;
    if (WindowHandler* h = handler()) h->onNavigateError(code);
  });
}

void FakeBrowserControl::raiseEvent(const std::string& name,
                                    const std::vector<std::string>& params) {
  onUiThread([this, &name, &params] {
    if (WindowHandler* h = handler()) h->onEvent(name, params);
  });
}

void FakeBrowserControl::raiseWindowProp(const std::string& name,
                                         const std::vector<std::string>& values) {
  onUiThread([this, &name, &values] {
    if (WindowHandler* h = handler()) h->setWindowProp(name, values);
  });
}

std::vector<std::string> FakeBrowserControl::urls() {
  ipc::Mutex::Lock lock(lock_);
  return urls_;
}

std::vector<std::string> FakeBrowserControl::scripts() {
  ipc::Mutex::Lock lock(lock_);
  return scripts_;
}

bool FakeBrowserControl::destroyed() {
  ipc::Mutex::Lock lock(lock_);
  return destroyed_;
}

BrowserWindow* FakeBrowserControl::owner() {
  ipc::Mutex::Lock lock(lock_);
  return owner_;
}

RECT FakeBrowserControl::rect() {
  ipc::Mutex::Lock lock(lock_);
  return rect_;
}

}  // namespace ui
