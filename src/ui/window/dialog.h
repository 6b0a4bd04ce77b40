// A dialog window made from a template of the launcher's resources, and the
// holders of what its pages paint with. Derived pages handle the messages
// they care about through the virtual handlers; the base keeps the window
// handle, routes the dialog procedure to the object, and ends modal and
// modeless dialogs alike.
#pragma once

#include <windows.h>

#include "platform/win_handles.h"

namespace ui {

// GDI objects (fonts, brushes, bitmaps) and memory device contexts a page
// made: deleted when the holder goes.
void deleteGdiObject(HGDIOBJ object);
void deleteMemoryDc(HDC dc);
using AutoGdiObject = WinAutoHandle<HGDIOBJ, deleteGdiObject>;
using AutoFont = AutoGdiObject;
using AutoBrush = AutoGdiObject;
using AutoBitmap = AutoGdiObject;
using AutoMemoryDc = WinAutoHandle<HDC, deleteMemoryDc>;

class NativeDialog {
 public:
  // `instance` holds the template `templateId`; `language` picks one of its
  // languages (0: the resource loader's choice).
  NativeDialog(HINSTANCE instance, int templateId, LANGID language = 0);
  virtual ~NativeDialog();
  NativeDialog(const NativeDialog&) = delete;
  NativeDialog& operator=(const NativeDialog&) = delete;

  // Shows the dialog modally over `owner`: the value it ended with, or -1
  // when it could not be made (the system's code stays the last error).
  INT_PTR showModal(HWND owner);
  // Makes the dialog as a modeless window owned by `owner`; false (the
  // system's code the last error) when it could not be made.
  [[nodiscard]] bool createModeless(HWND owner);
  // Destroys a modeless window; nothing when there is none.
  void destroy();

  HWND hwnd() const { return hwnd_; }
  HINSTANCE instance() const { return instance_; }
  HWND item(int id) const { return GetDlgItem(hwnd_, id); }
  bool isModal() const { return modal_; }

 protected:
  // Ends a modal dialog with `result`, or destroys a modeless one.
  void end(INT_PTR result);

  // WM_INITDIALOG; the answer of the dialog procedure (TRUE: the system
  // sets the focus).
  virtual INT_PTR onInitDialog() { return TRUE; }
  // WM_COMMAND; true when handled. IDCANCEL comes from Esc and the close box.
  virtual bool onCommand(int id, int code, HWND control);
  // WM_NOTIFY; true when handled, with the answer in `result`.
  virtual bool onNotify(const NMHDR& header, LRESULT& result);
  // WM_CTLCOLORDLG (`control` is the dialog) and WM_CTLCOLORSTATIC: the
  // brush to paint with, or null to let the system choose.
  virtual HBRUSH onColor(UINT message, HDC dc, HWND control);
  // WM_DESTROY, while the window still exists.
  virtual void onDestroy() {}
  // Any other message; true when handled, with the answer in `result`.
  virtual bool onMessage(UINT message, WPARAM wParam, LPARAM lParam, INT_PTR& result);

 private:
  // The template in the chosen language, or null for the loader's choice.
  const DLGTEMPLATE* findTemplate() const;
  static INT_PTR CALLBACK procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  INT_PTR dispatch(UINT message, WPARAM wParam, LPARAM lParam);

  HINSTANCE instance_;
  int templateId_;
  LANGID language_;
  HWND hwnd_ = nullptr;
  bool modal_ = false;
};

}  // namespace ui
