/*
 * Ties a Win32 dialog window to a C++ object. Both ways of creating the window pass the object's
 * address along; procedure() stores it in the window at WM_INITDIALOG and from then on hands
 * messages to dispatch(), which calls the virtual handlers. The link is cut at WM_NCDESTROY, so
 * the object may outlive its window, and the destructor covers the opposite case.
 */
#include "ui/window/dialog.h"

#include "core/base/log.h"
#include "platform/sys_error.h"

namespace ui {

void deleteGdiObject(HGDIOBJ object) {
  if (object != nullptr && !DeleteObject(object)) LOG_LAST_ERROR("DeleteObject");
}

void deleteMemoryDc(HDC dc) {
  if (dc != nullptr && !DeleteDC(dc)) LOG_LAST_ERROR("DeleteDC");
}

NativeDialog::NativeDialog(HINSTANCE instance, int templateId, LANGID language)
    : instance_(instance), templateId_(templateId), language_(language) {}

NativeDialog::~NativeDialog() {
  // A window left behind would call into a destroyed object.
  if (hwnd_ != nullptr && IsWindow(hwnd_)) {
    // The link is cut first because the derived part is already gone here: the messages
    // DestroyWindow sends then reach no handler. A derived class that cleans up in onDestroy must
    // therefore do it in its own destructor too.
    SetWindowLongPtrW(hwnd_, DWLP_USER, 0);
    DestroyWindow(hwnd_);
  }
}

// Null is not an error: the callers then create the dialog by its id and let the system choose the
// language. Resource memory belongs to the module and is not freed.
const DLGTEMPLATE* NativeDialog::findTemplate() const {
  if (language_ == 0) return nullptr;
  const HRSRC found =
      FindResourceExW(instance_, MAKEINTRESOURCEW(5), MAKEINTRESOURCEW(templateId_), language_);
  const HGLOBAL loaded = found != nullptr ? LoadResource(instance_, found) : nullptr;
  return static_cast<const DLGTEMPLATE*>(loaded != nullptr ? LockResource(loaded) : nullptr);
}

INT_PTR NativeDialog::showModal(HWND owner) {
  modal_ = true;
  const DLGTEMPLATE* chosen = findTemplate();
  const INT_PTR result = chosen != nullptr
                             ? DialogBoxIndirectParamW(instance_, chosen, owner, procedure,
                                                       reinterpret_cast<LPARAM>(this))
                             : DialogBoxParamW(instance_, MAKEINTRESOURCEW(templateId_), owner,
                                               procedure, reinterpret_cast<LPARAM>(this));
  if (result == -1) {
    // Saved before logging, which may change the last error, and put back for the caller.
    const DWORD code = GetLastError();
    LOG_FAILED_CALL("DialogBoxParam(" + std::to_string(templateId_) + ")", sysErrorText(code));
    SetLastError(code);
  }
  hwnd_ = nullptr;
  return result;
}

bool NativeDialog::createModeless(HWND owner) {
  modal_ = false;
  const DLGTEMPLATE* chosen = findTemplate();
  const HWND window = chosen != nullptr
                          ? CreateDialogIndirectParamW(instance_, chosen, owner, procedure,
                                                       reinterpret_cast<LPARAM>(this))
                          : CreateDialogParamW(instance_, MAKEINTRESOURCEW(templateId_), owner,
                                               procedure, reinterpret_cast<LPARAM>(this));
  if (window == nullptr) {
    const DWORD code = GetLastError();
    LOG_FAILED_CALL("CreateDialogParam(" + std::to_string(templateId_) + ")", sysErrorText(code));
    // Creation can fail after WM_INITDIALOG has already set the handle.
    hwnd_ = nullptr;
    SetLastError(code);
    return false;
  }
  return true;
}

void NativeDialog::destroy() {
  if (hwnd_ != nullptr && IsWindow(hwnd_)) DestroyWindow(hwnd_);
}

// EndDialog merely marks the modal loop to finish, so the window still exists when it returns.
// DestroyWindow acts at once, and a modeless dialog's result is dropped.
void NativeDialog::end(INT_PTR result) {
  if (modal_) {
    EndDialog(hwnd_, result);
  } else {
    DestroyWindow(hwnd_);
  }
}

bool NativeDialog::onCommand(int, int, HWND) { return false; }

bool NativeDialog::onNotify(const NMHDR&, LRESULT&) { return false; }

HBRUSH NativeDialog::onColor(UINT, HDC, HWND) { return nullptr; }

bool NativeDialog::onMessage(UINT, WPARAM, LPARAM, INT_PTR&) { return false; }

INT_PTR CALLBACK NativeDialog::procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* dialog = reinterpret_cast<NativeDialog*>(lParam);
    SetWindowLongPtrW(hwnd, DWLP_USER, lParam);
    dialog->hwnd_ = hwnd;
    return dialog->onInitDialog();
  }
  auto* dialog = reinterpret_cast<NativeDialog*>(GetWindowLongPtrW(hwnd, DWLP_USER));
  // Messages such as WM_SETFONT arrive before WM_INITDIALOG, when no object is stored yet; the
  // system handles them.
  if (dialog == nullptr) return FALSE;
  const INT_PTR result = dialog->dispatch(message, wParam, lParam);
  // The last message a window gets. The object is still used after dispatch() returns, so a
  // handler must not delete it.
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrW(hwnd, DWLP_USER, 0);
    dialog->hwnd_ = nullptr;
  }
  return result;
}

INT_PTR NativeDialog::dispatch(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      return onCommand(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam)) ? TRUE
                                                                                       : FALSE;
    case WM_NOTIFY: {
      LRESULT answer = 0;
      if (!onNotify(*reinterpret_cast<const NMHDR*>(lParam), answer)) return FALSE;
      // A dialog procedure's return value says just whether the message was handled; the answer
      // itself travels through DWLP_MSGRESULT.
      SetWindowLongPtrW(hwnd_, DWLP_MSGRESULT, answer);
      return TRUE;
    }
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
      // Colour messages are an exception to that rule: the brush is returned directly, and null
      // leaves the painting to the system.
      return reinterpret_cast<INT_PTR>(
          onColor(message, reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam)));
    case WM_DESTROY:
      onDestroy();
      return FALSE;
    default: {
      INT_PTR answer = FALSE;
      return onMessage(message, wParam, lParam, answer) ? answer : FALSE;
    }
  }
}

}  // namespace ui
