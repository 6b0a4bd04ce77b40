// The stand-in for the system's web-browser control: an object of its
// class that a program embeds as it embeds the real control (OLE embedding,
// in-place activation, IWebBrowser2, DWebBrowserEvents2 through a
// connection point), loads the program's pages by their res:// addresses
// from RT_HTML resources, and runs them with the document model (dom.js)
// on the system's JScript engine. The events go to the sinks on the thread
// that made the control, the one its window belongs to, as the real
// control raises them: BeforeNavigate2 within Navigate, the rest from the
// window's messages.
//
// What it shows is text only: it draws the page's shown text, which the
// journal also keeps. See README.md beside it for what it cannot show of
// the real control.
#pragma once

#include <windows.h>

#include <ocidl.h>
#include <oleidl.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "page_document.h"
#include "page_objects.h"
#include "platform/com_utils.h"
#include "script_engine.h"
#include "stubs.h"

namespace standin {

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

class WebBrowser;

// The control's one connection point, for DWebBrowserEvents2. Its
// references are the control's.
class EventPoint final : public IConnectionPoint {
 public:
  explicit EventPoint(WebBrowser& owner) : owner_(owner) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE GetConnectionInterface(IID* iid) override;
  HRESULT STDMETHODCALLTYPE GetConnectionPointContainer(IConnectionPointContainer** c) override;
  HRESULT STDMETHODCALLTYPE Advise(IUnknown* sink, DWORD* cookie) override;
  HRESULT STDMETHODCALLTYPE Unadvise(DWORD cookie) override;
  HRESULT STDMETHODCALLTYPE EnumConnections(IEnumConnections** connections) override;

 private:
  WebBrowser& owner_;
};

class WebBrowser final : public IWebBrowser2Stubs,
                         public IOleObject,
                         public IOleInPlaceObject,
                         public IOleInPlaceActiveObject,
                         public IViewObject,
                         public IConnectionPointContainer,
                         public IRunnableObject,
                         private ScriptOwner,
                         private PageHost {
 public:
  WebBrowser();

  // What the journal's steps do on the page (step_player.h); on the UI
  // thread.
  bool loaded() const { return loaded_; }
  const std::string& address() const { return url_; }
  // A function of the document model with text arguments; its text,
  // "error: ..." when it cannot be called.
  std::string dom(const wchar_t* function, const std::vector<std::string>& arguments);
  // Presses a key in the browser's window as the user would: "F5",
  // "Ctrl+R", "Backspace", "Enter", "Tab"...; false for an unknown name.
  bool pressKey(const std::string& name);
  // Journals what the page shows now (`shown`, when the caller has it).
  void journalShown(const char* why);
  void journalShown(const char* why, const std::string& shown);

  // IUnknown.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override;

  // IDispatch of IWebBrowser2: no type information, no names.
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override;
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override;
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                   UINT*) override;

  // IWebBrowser2: what a host uses.
  HRESULT STDMETHODCALLTYPE Navigate(BSTR url, VARIANT* flags, VARIANT* frame, VARIANT* postData,
                                     VARIANT* headers) override;
  HRESULT STDMETHODCALLTYPE Navigate2(VARIANT* url, VARIANT* flags, VARIANT* frame,
                                      VARIANT* postData, VARIANT* headers) override;
  HRESULT STDMETHODCALLTYPE Refresh() override;
  HRESULT STDMETHODCALLTYPE Stop() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE get_Document(IDispatch** document) override;
  HRESULT STDMETHODCALLTYPE get_LocationURL(BSTR* url) override;
  HRESULT STDMETHODCALLTYPE get_Busy(VARIANT_BOOL* busy) override;
  HRESULT STDMETHODCALLTYPE get_ReadyState(READYSTATE* state) override;
  HRESULT STDMETHODCALLTYPE get_HWND(SHANDLE_PTR* window) override;
  HRESULT STDMETHODCALLTYPE put_Silent(VARIANT_BOOL silent) override;
  HRESULT STDMETHODCALLTYPE get_Silent(VARIANT_BOOL* silent) override;
  HRESULT STDMETHODCALLTYPE put_Visible(VARIANT_BOOL visible) override;
  HRESULT STDMETHODCALLTYPE get_Visible(VARIANT_BOOL* visible) override;
  HRESULT STDMETHODCALLTYPE put_MenuBar(VARIANT_BOOL shown) override;
  HRESULT STDMETHODCALLTYPE put_AddressBar(VARIANT_BOOL shown) override;
  HRESULT STDMETHODCALLTYPE put_StatusBar(VARIANT_BOOL shown) override;
  HRESULT STDMETHODCALLTYPE put_ToolBar(int shown) override;
  HRESULT STDMETHODCALLTYPE put_RegisterAsBrowser(VARIANT_BOOL registered) override;
  HRESULT STDMETHODCALLTYPE put_RegisterAsDropTarget(VARIANT_BOOL registered) override;

  // IOleObject.
  HRESULT STDMETHODCALLTYPE SetClientSite(IOleClientSite* site) override;
  HRESULT STDMETHODCALLTYPE GetClientSite(IOleClientSite** site) override;
  HRESULT STDMETHODCALLTYPE SetHostNames(LPCOLESTR, LPCOLESTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Close(DWORD option) override;
  HRESULT STDMETHODCALLTYPE SetMoniker(DWORD, IMoniker*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker** moniker) override;
  HRESULT STDMETHODCALLTYPE InitFromData(IDataObject*, BOOL, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetClipboardData(DWORD, IDataObject** data) override;
  HRESULT STDMETHODCALLTYPE DoVerb(LONG verb, LPMSG, IOleClientSite* site, LONG, HWND parent,
                                   LPCRECT position) override;
  HRESULT STDMETHODCALLTYPE EnumVerbs(IEnumOLEVERB** verbs) override;
  HRESULT STDMETHODCALLTYPE Update() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE IsUpToDate() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetUserClassID(CLSID* id) override;
  HRESULT STDMETHODCALLTYPE GetUserType(DWORD, LPOLESTR* name) override;
  HRESULT STDMETHODCALLTYPE SetExtent(DWORD, SIZEL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetExtent(DWORD, SIZEL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Advise(IAdviseSink*, DWORD* cookie) override;
  HRESULT STDMETHODCALLTYPE Unadvise(DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE EnumAdvise(IEnumSTATDATA** advise) override;
  HRESULT STDMETHODCALLTYPE GetMiscStatus(DWORD, DWORD* status) override;
  HRESULT STDMETHODCALLTYPE SetColorScheme(LOGPALETTE*) override { return E_NOTIMPL; }

  // IOleWindow, of the in-place object and the active object alike.
  HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override;
  HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

  // IOleInPlaceObject.
  HRESULT STDMETHODCALLTYPE InPlaceDeactivate() override;
  HRESULT STDMETHODCALLTYPE UIDeactivate() override;
  HRESULT STDMETHODCALLTYPE SetObjectRects(LPCRECT position, LPCRECT clip) override;
  HRESULT STDMETHODCALLTYPE ReactivateAndUndo() override { return E_NOTIMPL; }

  // IOleInPlaceActiveObject: the browser's own keys.
  HRESULT STDMETHODCALLTYPE TranslateAccelerator(LPMSG message) override;
  HRESULT STDMETHODCALLTYPE OnFrameWindowActivate(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnDocWindowActivate(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE ResizeBorder(LPCRECT, IOleInPlaceUIWindow*, BOOL) override {
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE EnableModeless(BOOL) override { return S_OK; }

  // IViewObject: only the advise sink is kept.
  HRESULT STDMETHODCALLTYPE Draw(DWORD, LONG, void*, DVTARGETDEVICE*, HDC, HDC, LPCRECTL, LPCRECTL,
                                 BOOL(STDMETHODCALLTYPE*)(ULONG_PTR), ULONG_PTR) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetColorSet(DWORD, LONG, void*, DVTARGETDEVICE*, HDC,
                                        LOGPALETTE**) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Freeze(DWORD, LONG, void*, DWORD*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Unfreeze(DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetAdvise(DWORD aspects, DWORD flags, IAdviseSink* sink) override;
  HRESULT STDMETHODCALLTYPE GetAdvise(DWORD*, DWORD*, IAdviseSink** sink) override;

  // IConnectionPointContainer.
  HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints** points) override;
  HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID iid, IConnectionPoint** point) override;

  // IRunnableObject.
  HRESULT STDMETHODCALLTYPE GetRunningClass(CLSID* id) override;
  HRESULT STDMETHODCALLTYPE Run(LPBINDCTX) override { return S_OK; }
  BOOL STDMETHODCALLTYPE IsRunning() override { return TRUE; }
  HRESULT STDMETHODCALLTYPE LockRunning(BOOL, BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetContainedObject(BOOL) override { return S_OK; }

 private:
  friend class EventPoint;
  struct Sink {
    DWORD cookie;
    IDispatch* sink;  // a reference
  };

  ~WebBrowser();

  // ScriptOwner.
  IUnknown* namedItem(const std::wstring& name) override;
  void onScriptError(const ScriptError& error) override;
  HWND ownerWindow() override { return parent_; }

  // PageHost.
  std::string resource(const std::string& url) override;
  long setTimer(long milliseconds) override;
  void clearTimer(long id) override;
  void navigate(const std::string& url) override;
  void openWindow(const std::string& url) override;
  void alert(const std::string& text) override;
  IDispatch* external() override;

  static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT onMessage(UINT message, WPARAM wParam, LPARAM lParam);
  bool createWindow(HWND parent, const RECT& position);

  // Raises an event on every sink; arguments in the declared order.
  void raise(DISPID id, std::vector<VARIANT>& arguments);
  // BeforeNavigate2: whether a sink cancelled it.
  bool beforeNavigate(const std::string& url);
  // Starts the navigation to `url`: BeforeNavigate2 at once, the load
  // from a posted message.
  HRESULT startNavigation(const std::string& url);
  // Loads the pending address (NavigateComplete2, the page's scripts, its
  // load event, DocumentComplete); `events` false for a refresh, which
  // raises none.
  void load(const std::string& url, bool events);
  void unload();
  void runPage(const std::string& html);
  // A key that reached the browser: its command (journalled and done),
  // or the page's own handling. True when something took it.
  bool handleKey(const MSG& message, bool accelerator);
  void paint();

  ULONG references_ = 1;
  EventPoint eventPoint_{*this};
  std::vector<Sink> sinks_;
  DWORD nextCookie_ = 1;
  ComPtr<IOleClientSite> site_;
  ComPtr<IAdviseSink> viewSink_;
  HWND window_ = nullptr;
  HWND parent_ = nullptr;
  RECT position_{};
  bool uiActive_ = false;
  // The settings a host makes.
  bool silent_ = false;
  bool visible_ = false;
  std::map<std::string, long> bars_;

  std::string url_;
  std::string pendingUrl_;
  bool loaded_ = false;
  bool scriptsStopped_ = false;
  ScriptEngine* engine_ = nullptr;
  StandinObject* standin_ = nullptr;
  PageDocument* document_ = nullptr;
  ComPtr<IDispatch> external_;
  std::set<long> timers_;  // the page timers running
  long nextTimer_ = 100;
  std::string shownText_;
};

#pragma GCC diagnostic pop

}  // namespace standin
