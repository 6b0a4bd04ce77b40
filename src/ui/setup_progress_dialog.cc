#include "ui/setup_progress_dialog.h"

#include <commctrl.h>
#include <objbase.h>

#include <cstring>
#include <vector>

#include "core/base/log.h"
#include "core/base/tstrings.h"
#include "core/locale/locales.h"
#include "core/progress/operation.h"
#include "platform/checksum.h"
#include "platform/dll.h"
#include "platform/file_utils.h"
#include "platform/locale_win.h"
#include "platform/message_pump.h"
#include "platform/resources.h"
#include "platform/sys_info.h"
#include "platform/tstrings_win.h"
#include "resource_ids.h"

namespace {

constexpr COLORREF kBarColor = RGB(50, 205, 50);
// How long a full bar is seen before the dialog makes way for the pages.
constexpr ULONGLONG kFullBarMs = 400;
// Posted by setValue: the bar takes the current position.
constexpr UINT kApplyPosition = WM_APP + 1;
// The worker's reading loop has ended (posted by the worker).
constexpr UINT kReadingEnded = WM_APP + 2;

// The banner picture (a JPEG, its bytes already checked) through GDI+'s flat
// interface, from the system folder: a bitmap owned by the caller, or null
// when GDI+ cannot read it.
HBITMAP loadPictureWithGdiplus(const std::vector<char>& bytes) {
  struct StartupInput {
    UINT32 version = 1;
    void* debugEventCallback = nullptr;
    BOOL suppressBackgroundThread = FALSE;
    BOOL suppressExternalCodecs = FALSE;
  };
  using StartupFn = int WINAPI(ULONG_PTR*, const StartupInput*, void*);
  using ShutdownFn = void WINAPI(ULONG_PTR);
  using FromStreamFn = int WINAPI(IStream*, void**);
  using ToHbitmapFn = int WINAPI(void*, HBITMAP*, DWORD);
  using DisposeFn = int WINAPI(void*);
  if (bytes.empty()) return nullptr;
  try {
    const Dll gdiplus = Dll::fromSystemFolder("gdiplus.dll");
    DllFunction<StartupFn> startup(gdiplus, "GdiplusStartup");
    DllFunction<ShutdownFn> shutdown(gdiplus, "GdiplusShutdown");
    DllFunction<FromStreamFn> fromStream(gdiplus, "GdipCreateBitmapFromStream");
    DllFunction<ToHbitmapFn> toHbitmap(gdiplus, "GdipCreateHBITMAPFromBitmap");
    DllFunction<DisposeFn> dispose(gdiplus, "GdipDisposeImage");
    if (!startup || !shutdown || !fromStream || !toHbitmap || !dispose) return nullptr;
    // The stream owns its memory, and GDI+ reads it for as long as the image lives.
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    if (memory == nullptr) return nullptr;
    if (void* copy = GlobalLock(memory)) {
      std::memcpy(copy, bytes.data(), bytes.size());
      GlobalUnlock(memory);
    }
    IStream* stream = nullptr;
    if (FAILED(CreateStreamOnHGlobal(memory, TRUE, &stream)) || stream == nullptr) {
      GlobalFree(memory);
      return nullptr;
    }
    ULONG_PTR token = 0;
    const StartupInput input;
    HBITMAP bitmap = nullptr;
    if (startup()(&token, &input, nullptr) == 0) {
      void* image = nullptr;
      if (fromStream()(stream, &image) == 0 && image != nullptr) {
        if (toHbitmap()(image, &bitmap, 0xFFFFFFFF) != 0) bitmap = nullptr;
        dispose()(image);
      }
      shutdown()(token);
    }
    stream->Release();
    return bitmap;
  } catch (...) {
    LOG_CURRENT_EXCEPTION_AS("CSetupProgressDialog::OnCtlColorStatic");
    return nullptr;
  }
}

}  // namespace

CSetupProgressDialog::CSetupProgressDialog(HINSTANCE instance, std::vector<char> banner)
    : ui::NativeDialog(instance, IDD_SETUP_PROGRESS,
                       ui::templateLanguage(instance, IDD_SETUP_PROGRESS)),
      ctorThread_(ipc::Thread::getCurrent()),
      mailbox_(progress::OperationMailbox::create(progress::kOperationMailboxName)),
      banner_(std::move(banner)) {}

// The worker uses the mailbox, the condition and this object's setValue, so it must be joined
// before the members go. When onDestroy has already done so, stopWorker returns at once.
CSetupProgressDialog::~CSetupProgressDialog() {
  try {
    stopWorker();
  } catch (...) {
    LOG_CURRENT_EXCEPTION_AS("CSetupProgressDialog::~CSetupProgressDialog");
  }
  releaseGraphics();
}

void CSetupProgressDialog::setValue(std::uint32_t v) {
  if (full_) return;
  position_ = v > kMaximum ? kMaximum : v;
  // The dialog's thread gives the bar the position there is when it gets to
  // it: a late message never takes a full bar back.
  PostMessageW(hwnd(), kApplyPosition, 0, 0);
}

bool CSetupProgressDialog::onMessage(UINT message, WPARAM, LPARAM, INT_PTR& result) {
  if (message == kApplyPosition) {
    SendMessageW(item(IDC_PROGRESS_BAR), PBM_SETPOS, position_, 0);
  } else if (message == kReadingEnded) {
    // The reading loop may end before the installer run does: the window
    // goes, unless the installation's end is already shown. Handled here,
    // on the dialog's thread, so that it is ordered with fill().
    if (!full_) ShowWindow(hwnd(), SW_HIDE);
  } else {
    return false;
  }
  result = 0;
  return true;
}

INT_PTR CSetupProgressDialog::onInitDialog() {
  background_.reset(CreateSolidBrush(ui::kPageBackground));
  const HWND bar = item(IDC_PROGRESS_BAR);
  PostMessageW(bar, PBM_SETBKCOLOR, 0, RGB(255, 255, 255));
  PostMessageW(bar, PBM_SETBARCOLOR, 0, kBarColor);
  PostMessageW(bar, PBM_SETRANGE, 0, MAKELPARAM(0, kMaximum));
  SetWindowLongPtrW(hwnd(), GWL_STYLE, GetWindowLongPtrW(hwnd(), GWL_STYLE) & ~WS_MAXIMIZEBOX);
  // Windows caches the frame, so the style change above needs SWP_FRAMECHANGED to take effect.
  SetWindowPos(hwnd(), nullptr, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  EnableMenuItem(GetSystemMenu(hwnd(), FALSE), SC_CLOSE, MF_GRAYED);
  statusFont_ = ui::createDialogFont(false, 8);
  ShowWindow(hwnd(), SW_HIDE);  // the worker shows it
  try {
    // If the start throws, worker_ stays kNone: the dialog still exists but remains hidden, and a
    // later stop has nothing to wait for.
    worker_ = ipc::Thread::start(this, false);
  } catch (...) {
    LOG_CURRENT_EXCEPTION_AS("CSetupProgressDialog::OnInitDialog");
  }
  return TRUE;
}

void CSetupProgressDialog::run() {
  progress::SequenceRun* published = nullptr;
  try {
    ShowWindowAsync(hwnd(), SW_SHOW);
    if (SysInfo::getOsLevel() < 2) {
      SetForegroundWindow(item(IDC_PRODUCT_PICTURE));
    } else {
      SetWindowPos(hwnd(), HWND_TOPMOST, 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_ASYNCWINDOWPOS | SWP_NOACTIVATE);
      SetWindowPos(hwnd(), HWND_NOTOPMOST, 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW | SWP_ASYNCWINDOWPOS);
    }
    progress::MailboxSequenceSystem system(mailbox_);
    progress::SequenceRun sequenceRun(progress::installationSequence(), *this, system);
    {
      ipc::Mutex::Lock lock(conditional_);
      runState_ = kRunning;
      currentRun_ = published = &sequenceRun;
      conditional_.notify(false);
    }
    try {
      sequenceRun.readLoop();
    } catch (...) {
      ipc::Mutex::Lock lock(conditional_);
      currentRun_ = nullptr;
      runState_ = kLoopEnded;
      conditional_.notify(false);
      throw;
    }
    ipc::Mutex::Lock lock(conditional_);
    currentRun_ = nullptr;
    runState_ = kLoopEnded;
    conditional_.notify(false);
  } catch (...) {
    LOG_CURRENT_EXCEPTION_AS("CSetupProgressDialog::run");
    if (published == nullptr) {
      // Failed before a run was published: requestStop must not wait for one.
      ipc::Mutex::Lock lock(conditional_);
      runState_ = kLoopEnded;
      conditional_.notify(false);
    }
  }
  // The graphics objects go at WM_DESTROY, after the window is hidden.
  PostMessageW(hwnd(), kReadingEnded, 0, 0);
}

void CSetupProgressDialog::requestStop() {
  if (worker_ == ipc::Thread::kNone) return;
  VEX_ASSERT(ipc::Thread::getCurrent() == ctorThread_);
  {
    // Two waits are needed. The first covers a stop that arrives before the worker has published
    // its run, when there is nothing to call requestEnd on yet; the second lasts until run() has
    // withdrawn the pointer. If the loop has already ended, both are skipped.
    ipc::Mutex::Lock lock(conditional_);
    while (currentRun_ == nullptr && runState_ == kRunning) conditional_.wait(lock);
    if (currentRun_ != nullptr) {
      currentRun_->requestEnd();
      while (currentRun_ != nullptr) conditional_.wait(lock);
    }
  }
  // Written after the loop has ended, so this worker does not read it as a further operation.
  mailbox_.write(progress::Operation(0, progress::Operation::Invalid));
  ipc::Mutex::Lock lock(conditional_);
  runState_ = kStopped;
  conditional_.notify(true);
}

void CSetupProgressDialog::fill() {
  // The run's worker may still post positions: none takes the bar back.
  full_ = true;
  position_ = kMaximum;
  filledAt_ = GetTickCount64();
  const HWND bar = item(IDC_PROGRESS_BAR);
  SendMessageW(bar, PBM_SETPOS, position_, 0);
  // The worker may have hidden the window when its reading loop ended: the
  // end is shown until the driver hides the dialog.
  if (!IsWindowVisible(hwnd())) ShowWindow(hwnd(), SW_SHOWNA);
  UpdateWindow(bar);
}

void CSetupProgressDialog::awaitFullSeen() {
  if (!full_) return;
  const ULONGLONG shownUntil = filledAt_ + kFullBarMs;
  while (GetTickCount64() < shownUntil) {
    dispatchPendingMessages();
    Sleep(20);
  }
}

// Resetting worker_ makes a second call harmless. If requestStop throws, worker_ keeps its value
// and the destructor tries again.
void CSetupProgressDialog::stopWorker() {
  if (worker_ == ipc::Thread::kNone) return;
  requestStop();
  ipc::Thread::join(worker_);
  worker_ = ipc::Thread::kNone;
}

void CSetupProgressDialog::onDestroy() {
  try {
    stopWorker();
  } catch (...) {
    LOG_CURRENT_EXCEPTION_AS("CSetupProgressDialog::OnDestroy");
  }
  // Hidden first, so that the window is not painted with brushes and fonts that are about to be
  // deleted.
  ShowWindow(hwnd(), SW_HIDE);
  releaseGraphics();
}

void CSetupProgressDialog::releaseGraphics() {
  header_.release();
  picture_.release();
  statusFont_.reset();
  background_.reset();
}

HBRUSH CSetupProgressDialog::onColor(UINT message, HDC dc, HWND control) {
  if (message == WM_CTLCOLORDLG) return static_cast<HBRUSH>(background_.get());
  switch (GetDlgCtrlID(control)) {
    case IDC_WHITE_BODY:
      return static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    case IDC_HEADER_BAND:
      return header_.paint(instance(), control, dc);
    case IDC_PRODUCT_PICTURE:
      return paintPicture(control, dc);
    case IDC_PROGRESS_STATUS:
      SelectObject(dc, statusFont_.get());
      SetBkMode(dc, TRANSPARENT);
      return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    default:
      return static_cast<HBRUSH>(background_.get());
  }
}

HBRUSH CSetupProgressDialog::paintPicture(HWND control, HDC dc) {
  if (!picture_.held()) {
    // The banner the run was given (bytes whose digest was checked), else
    // the launcher's own picture.
    HBITMAP bitmap = nullptr;
    if (!banner_.empty()) bitmap = loadPictureWithGdiplus(banner_);
    if (bitmap == nullptr) {
      bitmap = static_cast<HBITMAP>(LoadImageW(instance(), MAKEINTRESOURCEW(IDB_PRODUCT_PICTURE),
                                               IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR));
    }
    if (!picture_.hold(bitmap, dc)) return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
  }
  RECT client{};
  GetClientRect(control, &client);
  const SIZE size = picture_.size();
  int height = size.cy;
  int left = 0;
  if (locale_win::preferredLocale().langId() == 0x0411) {  // Japanese
    // Signed: a picture wider than the control starts left of it.
    height -= 15;
    left = (static_cast<int>(client.right - client.left) - static_cast<int>(size.cx)) / 2;
  }
  picture_.draw(dc, left, 0, size.cx, height);
  return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
}
