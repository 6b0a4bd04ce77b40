/*
 * Creates a hidden top-level window around one hosted browser and passes its messages on to that
 * browser and its handler. A load travels as an action to the UI thread, which creates the window
 * if there is none, attaches the browser during WM_CREATE and then navigates. Teardown runs there
 * too: the window is hidden, the browser is dropped and the window is destroyed. The window handle
 * and the browser pointer are the state these steps share; both start null, and the window
 * procedure fills them in.
 */
#include "html/browser_window.h"

#include <stdexcept>

#include "core/base/log.h"
#include "core/base/vex_error.h"
#include "html/window_handler.h"
#include "platform/sys_error.h"

namespace ui {

namespace {

constexpr wchar_t kWindowClass[] = L"MoxVktDialog";
// Without WS_VISIBLE the window stays hidden until a caller shows it, and without WS_THICKFRAME
// the user cannot resize it by its borders.
constexpr DWORD kStyle = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
constexpr DWORD kExStyle = WS_EX_APPWINDOW | WS_EX_DLGMODALFRAME;

// Null means that no factory is installed; browserFactory turns it into the system control.
BrowserFactory& currentFactory() {
  static BrowserFactory factory = nullptr;
  return factory;
}

}  // namespace

// A window that already has its browser keeps it, because the factory is asked for while WM_CREATE
// is handled.
BrowserFactory setBrowserFactory(BrowserFactory factory) {
  const BrowserFactory previous = currentFactory();
  currentFactory() = factory;
  return previous;
}

BrowserFactory browserFactory() {
  return currentFactory() != nullptr ? currentFactory() : createSystemBrowserControl;
}

// Keeps the URL by reference and lives on the stack of load(), so it relies on runAction returning
// only after run() has finished.
class BrowserWindow::LoadAction : public ipc::Runnable {
 public:
  LoadAction(BrowserWindow& window, const std::string& url, WindowHandler* handler)
      : window_(window), url_(url), handler_(handler) {}
  void run() override {
    if (window_.hWnd_ == nullptr) window_.create();
    if (window_.browserControl_ == nullptr) {
      VEX_THROW(std::logic_error, "browser control does not exist");
    }
    window_.browserControl_->openUrl(url_, handler_);
  }

 private:
  BrowserWindow& window_;
  const std::string& url_;
  WindowHandler* handler_;
};

class BrowserWindow::DestroyAction : public ipc::Runnable {
 public:
  explicit DestroyAction(BrowserWindow& window) : window_(window) {}
  void run() override {
    ShowWindow(window_.hWnd_, SW_HIDE);
    // The browser goes while its window still exists. DestroyWindow then sends WM_DESTROY, whose
    // own destroyControl call finds a null pointer and does nothing.
    window_.destroyControl();
    DestroyWindow(window_.hWnd_);
    // Cleared last, since handleMessage still passes the handle to DefWindowProcW for messages
    // sent during DestroyWindow.
    window_.hWnd_ = nullptr;
  }

 private:
  BrowserWindow& window_;
};

BrowserWindow::~BrowserWindow() {
  try {
    // An exception leaving a destructor would end the process, so a failed destroy is only logged.
    destroy();
  } catch (...) {
    LOG_CURRENT_EXCEPTION_AS("ui::BrowserWindow::~BrowserWindow");
  }
}

void BrowserWindow::load(const std::string& url, WindowHandler* handler) {
  LoadAction action(*this, url, handler);
  thread_.runAction(&action);
}

void BrowserWindow::destroy() {
  QLOG(Trace) << ">>BrowserWindow::destroy";
  if (hWnd_ != nullptr) {
    QLOG(Trace) << "  == BrowserWindow::destroy: hWnd != NULL => destroy";
    DestroyAction action(*this);
    thread_.runAction(&action);
  }
  QLOG(Trace) << "<<BrowserWindow::destroy";
}

ScopedVariant BrowserWindow::execJScript(const std::string& script) {
  // Read once, so that the null check and the call use the same pointer.
  BrowserHost* control = browserControl_;
  if (control == nullptr) VEX_THROW(std::logic_error, "browser control does not exist");
  return control->execJScript(script);
}

void BrowserWindow::enableClose(bool enabled) {
  if (hWnd_ == nullptr) return;
  // FALSE asks for the window's own copy of the system menu, which can be changed; TRUE would
  // reset it to the default menu.
  EnableMenuItem(GetSystemMenu(hWnd_, FALSE), SC_CLOSE,
                 MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
}

void BrowserWindow::center() {
  if (hWnd_ == nullptr) return;
  HWND parent = GetParent(hWnd_);
  if (parent == nullptr) parent = GetDesktopWindow();
  RECT outer{}, own{};
  GetWindowRect(parent, &outer);
  GetWindowRect(hWnd_, &own);
  // Half the spare space goes on each side: a 500 wide window over a parent from 0 to 1920 gets x
  // = 0 + (1920 - 500) / 2 = 710.
  const int x = outer.left + ((outer.right - outer.left) - (own.right - own.left)) / 2;
  const int y = outer.top + ((outer.bottom - outer.top) - (own.bottom - own.top)) / 2;
  SetWindowPos(hWnd_, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER);
}

void BrowserWindow::create() {
  const HINSTANCE module = GetModuleHandleW(nullptr);
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof(windowClass);
  // The class is registered once per process; later windows find it here. A failed registration is
  // only logged, and CreateWindowExW then fails and throws.
  if (!GetClassInfoExW(module, kWindowClass, &windowClass)) {
    windowClass = WNDCLASSEXW{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = staticWndProc;
    windowClass.hInstance = module;
    windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    windowClass.lpszClassName = kWindowClass;
    if (RegisterClassExW(&windowClass) == 0) LOG_LAST_ERROR("RegisterClass");
  }
  const LONG units = GetDialogBaseUnits();
  // A horizontal dialog unit is a quarter of the base width and a vertical one an eighth of the
  // base height. With base units of 8 x 16 the client area is 250 * 8 / 4 = 500 by 177 * 16 / 8 =
  // 354 pixels. AdjustWindowRectEx then adds the frame and moves left and top below zero, so the
  // outer size must be taken as a difference.
  RECT rect{0, 0, MulDiv(250, LOWORD(units), 4), MulDiv(177, HIWORD(units), 8)};
  if (!AdjustWindowRectEx(&rect, kStyle, FALSE, kExStyle)) {
    LOG_LAST_ERROR("AdjustWindowRectEx");
    VEX_THROW(std::runtime_error, "AdjustWindowRectEx error");
  }
  // The window stores its handle in hWnd_ while it handles WM_CREATE.
  if (CreateWindowExW(kExStyle, kWindowClass, L"", kStyle, 100, 100, rect.right - rect.left,
                      rect.bottom - rect.top, nullptr, nullptr, module, this) == nullptr) {
    LOG_LAST_ERROR("CreateWindow");
    // WM_CREATE may have stored the handle of a window that is already gone; with null here the
    // next load tries the creation again.
    hWnd_ = nullptr;
    VEX_THROW(std::runtime_error, "CreateWindow failed");
  }
}

void BrowserWindow::destroyControl() {
  QLOG(Trace) << ">>BrowserWindow::destroyControl";
  if (browserControl_ != nullptr) {
    QLOG(Trace) << "  == BrowserWindow::destroyControl: browserControl != NULL";
    BrowserHost* control = browserControl_;
    // Cleared before the call, so that a message arriving while the browser closes finds none and
    // cannot destroy it a second time.
    browserControl_ = nullptr;
    QLOG(Trace) << "  == BrowserWindow::destroyControl: >>browserControl->destroy";
    control->destroy();
    QLOG(Trace) << "  == BrowserWindow::destroyControl: <<browserControl->destroy";
  }
  QLOG(Trace) << "<<BrowserWindow::destroyControl";
}

LRESULT CALLBACK BrowserWindow::staticWndProc(HWND hwnd, UINT message, WPARAM wParam,
                                              LPARAM lParam) {
  BrowserWindow* window = nullptr;
  // Messages that come before WM_CREATE, such as WM_NCCREATE, find no pointer in the user data and
  // get the default handling.
  if (message == WM_CREATE) {
    window = static_cast<BrowserWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    window->hWnd_ = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(window));
  } else {
    window = reinterpret_cast<BrowserWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  }
  if (window == nullptr) return DefWindowProcW(hwnd, message, wParam, lParam);
  try {
    return window->handleMessage(message, wParam, lParam);
  } catch (...) {
    LOG_CURRENT_EXCEPTION_AS("ui::BrowserWindow::staticWndProc");
    // Exceptions must not pass through the system's frames. For WM_CREATE, -1 also makes the
    // system destroy the window and CreateWindowExW return null, which create() turns into its own
    // exception.
    return -1;
  }
}

LRESULT BrowserWindow::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: {
      RECT client{};
      GetClientRect(hWnd_, &client);
      BrowserHost* control = browserFactory()();
      if (!control->createControl(client, this)) {
        QLOG_AS(Error, "ui::BrowserControl::create") << "BrowserControl::createControl failed";
        control->destroy();
        VEX_THROW(std::runtime_error, "BrowserControl::createControl failed");
      }
      // Stored only after success, so the field never holds a control whose creation failed.
      browserControl_ = control;
      return 0;
    }
    case WM_DESTROY:
      destroyControl();
      return 0;
    case WM_SIZE:
      // A minimized window reports an empty client area; skipping that keeps the browser at its
      // last size.
      if (wParam == SIZE_RESTORED && browserControl_ != nullptr) {
        browserControl_->setRect(RECT{0, 0, LOWORD(lParam), HIWORD(lParam)});
      }
      return 0;
    case WM_SETFOCUS:
      if (browserControl_ != nullptr) browserControl_->setFocus();
      return 0;
    case WM_CLOSE:
      // The handler decides; the window stays until it is destroyed.
      if (browserControl_ != nullptr && browserControl_->handler() != nullptr) {
        browserControl_->handler()->onClose();
      }
      return 0;
    case kPreTranslateMessage:
      // The MSG is passed by pointer, so it must stay valid until this returns; 1 tells the sender
      // that the browser consumed it.
      return browserControl_ != nullptr &&
                     browserControl_->translateAccelerator(reinterpret_cast<MSG*>(lParam))
                 ? 1
                 : 0;
    default:
      return DefWindowProcW(hWnd_, message, wParam, lParam);
  }
}

}  // namespace ui
