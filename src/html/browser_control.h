// The system's web-browser control hosted in a page window: its OLE site
// (client site, in-place site and frame), its event sink, the answers to the
// document host's questions (no context menu, a dialog look, the page's
// window.external) and script run inside the loaded page.
//
// The control is a COM object of its own: the browser holds references to
// its site and sink, and a page may keep window.external after the window
// is gone, which keeps the object alive until the page lets go. destroy()
// drops the creator's reference. Everything but execJScript runs on the UI
// thread, where the browser also calls the site and delivers its events.
//
// It goes only to the program's own pages (its res:// base) and
// about:blank: any other navigation and every new window is cancelled;
// links of a page reach the default browser through the page's events.
// The browser runs silent and never shows a script error of its own: the
// error reaches the host's command target, which logs it and lets the page
// go on. The browser's own commands by key (reload, print, open, new
// window, find, back) are kept from it (core/html/browser_keys.h).
#pragma once

#include <windows.h>

#include <docobj.h>
#include <exdisp.h>
#include <mshtmhst.h>
#include <oleidl.h>

#include <atomic>
#include <string>

#include "html/browser_external.h"
#include "html/browser_host.h"
#include "html/ui_thread.h"
#include "platform/com_utils.h"

namespace ui {

// The browser of each new page window unless a test installed another
// factory: a new BrowserControl holding the creator's reference.
BrowserHost* createSystemBrowserControl();

// Whether the browser may go to `url`: a page under the program's own
// res:// base (letter case ignored) or about:blank, and no link of the form
// href="#" (its address ends in "#"), which pages use for links that the
// program handles.
bool isNavigationAllowed(const std::string& url);

// COM interfaces have no virtual destructor: the object deletes itself in
// its last Release and is never deleted through an interface.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
class BrowserControl final : public IOleClientSite,
                             public IOleInPlaceSite,
                             public IOleInPlaceFrame,
                             public IAdviseSink,
                             public DWebBrowserEvents2,
                             public IDocHostUIHandler,
                             public IOleCommandTarget,
                             public BrowserHost,
                             private ExternalHost {
 public:
  // Takes a UI thread reference; no browser yet. The reference count is 1,
  // the creator's, which destroy() drops.
  BrowserControl();
  BrowserControl(const BrowserControl&) = delete;
  BrowserControl& operator=(const BrowserControl&) = delete;

  // BrowserHost.
  bool createControl(const RECT& rect, BrowserWindow* owner) override;
  void openUrl(const std::string& url, WindowHandler* handler) override;
  ScopedVariant execJScript(const std::string& script) override;
  void setRect(const RECT& rect) override;
  void setFocus() override;
  bool translateAccelerator(MSG* message) override;
  WindowHandler* handler() const override { return handler_; }
  void destroy() override;

  // Creates the browser, hosted in place over `rect` of `parent`'s client
  // area, and connects its events; false (logged with the failed step) when
  // any step fails.
  bool createControl(const RECT& rect, HWND parent);
  // Runs the script on the calling thread, which must be the UI thread.
  // Throws std::logic_error "object is not created" without a browser and
  // std::runtime_error "JScript execution error" when a step fails (logged).
  ScopedVariant execJScriptUnsafe(const std::string& script);
  // The browser's own window, or null.
  HWND getObjectWnd();
  // The cookie of the event connection; 0 when not connected.
  DWORD adviseCookie() const { return adviseCookie_; }

  // IUnknown.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  // IOleClientSite.
  HRESULT STDMETHODCALLTYPE SaveObject() override;
  HRESULT STDMETHODCALLTYPE GetMoniker(DWORD assign, DWORD which, IMoniker** moniker) override;
  HRESULT STDMETHODCALLTYPE GetContainer(IOleContainer** container) override;
  HRESULT STDMETHODCALLTYPE ShowObject() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnShowWindow(BOOL /*show*/) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE RequestNewObjectLayout() override;

  // IOleWindow, of the in-place site and the frame alike.
  HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override;
  HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL enterMode) override;

  // IOleInPlaceSite.
  HRESULT STDMETHODCALLTYPE CanInPlaceActivate() override;
  HRESULT STDMETHODCALLTYPE OnInPlaceActivate() override;
  HRESULT STDMETHODCALLTYPE OnUIActivate() override;
  HRESULT STDMETHODCALLTYPE GetWindowContext(IOleInPlaceFrame** frame,
                                             IOleInPlaceUIWindow** document, LPRECT position,
                                             LPRECT clip, LPOLEINPLACEFRAMEINFO frameInfo) override;
  HRESULT STDMETHODCALLTYPE Scroll(SIZE extent) override;
  HRESULT STDMETHODCALLTYPE OnUIDeactivate(BOOL undoable) override;
  HRESULT STDMETHODCALLTYPE OnInPlaceDeactivate() override;
  HRESULT STDMETHODCALLTYPE DiscardUndoState() override;
  HRESULT STDMETHODCALLTYPE DeactivateAndUndo() override;
  HRESULT STDMETHODCALLTYPE OnPosRectChange(LPCRECT position) override;

  // IOleInPlaceUIWindow and IOleInPlaceFrame.
  HRESULT STDMETHODCALLTYPE GetBorder(LPRECT border) override;
  HRESULT STDMETHODCALLTYPE RequestBorderSpace(LPCBORDERWIDTHS widths) override;
  HRESULT STDMETHODCALLTYPE SetBorderSpace(LPCBORDERWIDTHS /*widths*/) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetActiveObject(IOleInPlaceActiveObject* object,
                                            LPCOLESTR name) override;
  HRESULT STDMETHODCALLTYPE InsertMenus(HMENU /*shared*/,
                                        LPOLEMENUGROUPWIDTHS /*widths*/) override {
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetMenu(HMENU /*shared*/, HOLEMENU /*descriptor*/,
                                    HWND /*object*/) override {
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE RemoveMenus(HMENU /*shared*/) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetStatusText(LPCOLESTR /*text*/) override { return S_OK; }
  // Of the frame and of the document host alike.
  HRESULT STDMETHODCALLTYPE EnableModeless(BOOL /*enable*/) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE TranslateAccelerator(LPMSG /*message*/, WORD /*id*/) override {
    return S_FALSE;
  }

  // IAdviseSink: nothing to do.
  void STDMETHODCALLTYPE OnDataChange(FORMATETC* /*format*/, STGMEDIUM* /*medium*/) override {}
  void STDMETHODCALLTYPE OnViewChange(DWORD /*aspect*/, LONG /*index*/) override {}
  void STDMETHODCALLTYPE OnRename(IMoniker* /*moniker*/) override {}
  void STDMETHODCALLTYPE OnSave() override {}
  void STDMETHODCALLTYPE OnClose() override {}

  // DWebBrowserEvents2: the browser's events arrive through Invoke.
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override;
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale,
                                          DISPID* ids) override;
  // Never fails towards the browser: a handled event answers S_OK also when
  // its handling threw (logged); an unknown one DISP_E_MEMBERNOTFOUND.
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID locale, WORD flags,
                                   DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                                   UINT* argumentError) override;

  // IDocHostUIHandler.
  HRESULT STDMETHODCALLTYPE ShowContextMenu(DWORD /*id*/, POINT* /*point*/, IUnknown* /*target*/,
                                            IDispatch* /*object*/) override {
    return S_OK;  // no context menu
  }
  HRESULT STDMETHODCALLTYPE GetHostInfo(DOCHOSTUIINFO* info) override;
  HRESULT STDMETHODCALLTYPE ShowUI(DWORD /*id*/, IOleInPlaceActiveObject* /*object*/,
                                   IOleCommandTarget* /*target*/, IOleInPlaceFrame* /*frame*/,
                                   IOleInPlaceUIWindow* /*document*/) override {
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE HideUI() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE UpdateUI() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnDocWindowActivate(BOOL /*activate*/) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnFrameWindowActivate(BOOL /*activate*/) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE ResizeBorder(LPCRECT /*border*/, IOleInPlaceUIWindow* /*window*/,
                                         BOOL /*frameWindow*/) override {
    return S_OK;
  }
  // The browser handles its keys itself.
  HRESULT STDMETHODCALLTYPE TranslateAccelerator(LPMSG /*message*/, const GUID* /*group*/,
                                                 DWORD /*id*/) override {
    return S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE GetOptionKeyPath(LPOLESTR* key, DWORD /*reserved*/) override;
  HRESULT STDMETHODCALLTYPE GetDropTarget(IDropTarget* /*target*/,
                                          IDropTarget** /*replacement*/) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetExternal(IDispatch** external) override;
  HRESULT STDMETHODCALLTYPE TranslateUrl(DWORD reserved, LPWSTR url, LPWSTR* translated) override;
  HRESULT STDMETHODCALLTYPE FilterDataObject(IDataObject* object, IDataObject** filtered) override;

  // IOleCommandTarget: the document host's commands. The script error
  // (OLECMDID_SHOWSCRIPTERROR of CGID_DocHostCommandHandler) is logged with
  // what the page's error event tells, and the page's scripts go on without
  // a dialog; every other command is the browser's own.
  HRESULT STDMETHODCALLTYPE QueryStatus(const GUID* group, ULONG count, OLECMD* commands,
                                        OLECMDTEXT* text) override;
  HRESULT STDMETHODCALLTYPE Exec(const GUID* group, DWORD id, DWORD option, VARIANT* in,
                                 VARIANT* out) override;

 private:
  class ExecJScriptAction;

  // Deleted by the last Release.
  ~BrowserControl();

  // ExternalHost.
  ULONG addRef() override { return AddRef(); }
  ULONG release() override { return Release(); }
  std::string topDocumentUrl() override;

  // Connects (or disconnects) the event sink; the last result.
  HRESULT adviseBrowser(bool connect);
  // Closes the browser without saving, detaches the site and the sinks and
  // releases it.
  void closeBrowser();
  void onBeforeNavigate2(const std::string& url, VARIANT& cancel);
  // Whether the page's focus is in a field that takes text.
  bool focusInTextField();
  void handleEvent(DISPID id, const char* name, DISPPARAMS& params);

  // Read by execJScript on any thread.
  std::atomic<HWND> ownerWindow_{nullptr};
  RECT rect_{};
  std::atomic<DWORD> eventThreadId_{0};
  ComPtr<IWebBrowser2> webBrowser_;
  DWORD adviseCookie_ = 0;
  bool isUIActivated_ = false;
  BrowserExternal external_{*this};
  WindowHandler* handler_ = nullptr;
  std::atomic<ULONG> refCounter_{1};
  UIThread thread_;
};
#pragma GCC diagnostic pop

}  // namespace ui
