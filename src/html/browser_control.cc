/*
 * Embeds the system's WebBrowser control in a window, with one object serving as its OLE site,
 * in-place frame, event sink, UI handler and command target. createControl builds the control and
 * connects the event sink; openUrl then starts a navigation and names the handler that hears of
 * its completion or failure. The browser calls back through Invoke, whose events handleEvent
 * sorts; a navigation that isNavigationAllowed refuses is cancelled there. execJScript evaluates
 * text in the page, directly on the browser's thread and through thread_ from elsewhere. destroy
 * comes last: it drops the handler, closes the browser and gives up a reference, after which the
 * object may be gone.
 */
#include "html/browser_control.h"

#include <exdispid.h>
#include <mshtml.h>
#include <ole2.h>

#include <stdexcept>

#include "core/base/log.h"
#include "core/base/tstrings.h"
#include "core/base/vex_error.h"
#include "core/html/browser_keys.h"
#include "core/html/page_address.h"
#include "html/browser_window.h"
#include "html/window_handler.h"
#include "platform/sys_error.h"
#include "platform/tstrings_win.h"

namespace ui {

namespace {

// Where exceptions from event handling are placed in the log.
constexpr char kEventSite[] = "ui::BrowserControl::Invoke";

// The document host's command group ({f38bc242-b950-11d1-8918-00c04fc2c836})
// and its command that asks the host to show a script error.
constexpr GUID kDocHostCommandHandler = {
    0xf38bc242, 0xb950, 0x11d1, {0x89, 0x18, 0x00, 0xc0, 0x4f, 0xc2, 0xc8, 0x36}};
// Exec answers this one command of the group and reports the others as not supported.
constexpr DWORD kShowScriptError = 40;  // OLECMDID_SHOWSCRIPTERROR

// The most of one text of the page that goes into the log.
constexpr std::size_t kMaxPageText = 1024;

// Events of the page's window and document that reach the sink too.
constexpr DISPID kWindowErrorEvent = 1002;
constexpr DISPID kReadyStateChangeEvent = -609;

// One row of kEvents. The name serves only as a prefix in the log; the title event has an empty
// one because handleEvent writes its own text for it.
struct BrowserEvent {
  DISPID id;
  const char* name;  // how the event is logged
};

// The events the control answers; every other one is not its member.
constexpr BrowserEvent kEvents[] = {
    {DISPID_BEFORENAVIGATE2, "DISPID_BEFORENAVIGATE2: "},
    {DISPID_TITLECHANGE, ""},
    {DISPID_DOCUMENTCOMPLETE, "DISPID_DOCUMENTCOMPLETE: "},
    {DISPID_NAVIGATEERROR, "DISPID_NAVIGATEERROR: "},
    {kWindowErrorEvent, "DISPID_HTMLWINDOWEVENTS_ONERROR: "},
    {DISPID_NEWWINDOW2, "DISPID_NEWWINDOW2: "},
    {DISPID_NEWWINDOW3, "DISPID_NEWWINDOW3: "},
    {DISPID_WINDOWRESIZE, "DISPID_WINDOWRESIZE: "},
    {DISPID_WINDOWACTIVATE, "DISPID_WINDOWACTIVATE: "},
    {DISPID_FRAMEBEFORENAVIGATE, "DISPID_FRAMEBEFORENAVIGATE: "},
    {DISPID_FRAMENAVIGATECOMPLETE, "DISPID_FRAMENAVIGATECOMPLETE: "},
    {DISPID_FRAMENEWWINDOW, "DISPID_FRAMENEWWINDOW: "},
    {DISPID_NAVIGATECOMPLETE2, "DISPID_NAVIGATECOMPLETE2: "},
    {DISPID_ONVISIBLE, "DISPID_ONVISIBLE: "},
    {DISPID_WINDOWCLOSING, "DISPID_WINDOWCLOSING: "},
    {DISPID_CLIENTTOHOSTWINDOW, "DISPID_CLIENTTOHOSTWINDOW: "},
    {kReadyStateChangeEvent, "DISPID_HTMLDOCUMENTEVENTS_ONREADYSTATECHANGE: "},
};

// Null makes Invoke answer DISP_E_MEMBERNOTFOUND, so a new case in handleEvent is reached only
// once its id has a row in kEvents.
const BrowserEvent* findEvent(DISPID id) {
  for (const BrowserEvent& event : kEvents) {
    if (event.id == id) return &event;
  }
  return nullptr;
}

// A VARIANT holding the text as a BSTR.
ScopedVariant bstrVariant(const std::string& text) {
  ScopedVariant holder;
  VARIANT* value = holder.put();
  const std::wstring wide = tstrings::toUtf16(text);
  // The length is passed along, so the copy does not stop at an embedded zero character.
  V_BSTR(value) = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
  if (V_BSTR(value) == nullptr) VEX_THROW(std::runtime_error, "out of memory");
  // The type is set only after the allocation has succeeded; on the throw above, the holder is not
  // yet marked as owning a string.
  V_VT(value) = VT_BSTR;
  return holder;
}

// What a by-reference VARIANT points to (the browser passes most event
// arguments so).
VARIANT& dereferenced(VARIANT& value) {
  VARIANT* current = &value;
  // Follows a chain of references to its end. A null reference stops the walk and is returned as
  // it is. A reference to a boolean is not followed either, which leaves a cancel flag in the form
  // setCancel expects.
  while (V_VT(current) == (VT_BYREF | VT_VARIANT) && V_VARIANTREF(current) != nullptr) {
    current = V_VARIANTREF(current);
  }
  return *current;
}

// The argument at `index` of the browser's array (last declared parameter
// first).
VARIANT& argument(DISPPARAMS& params, UINT index) {
  // The array runs backwards: of n declared parameters, the one at position k, counted from 0, has
  // index n - 1 - k. A missing argument throws, and Invoke logs the exception.
  if (params.rgvarg == nullptr || index >= params.cArgs) {
    VEX_THROW(std::runtime_error, tstrings::format("event without argument %u", index));
  }
  return dereferenced(params.rgvarg[index]);
}

// The value as text; the conversion's result in `hr`.
std::string textOf(const VARIANT& value, HRESULT& hr) {
  ScopedVariant text;
  // Converts into a separate variant, so the browser's own argument stays unchanged.
  // VARIANT_ALPHABOOL turns booleans into words instead of "-1" and "0"; focusInTextField compares
  // against such a word.
  hr = VariantChangeType(text.put(), const_cast<VARIANT*>(&value), VARIANT_ALPHABOOL, VT_BSTR);
  if (FAILED(hr)) return std::string();
  const BSTR wide = V_BSTR(&text.get());
  return tstrings::toUtf8(wide, SysStringLen(wide));
}

// For arguments an event cannot be handled without: a failed conversion throws here, while the
// overload above leaves the decision to its caller.
std::string textOf(const VARIANT& value) {
  HRESULT hr = S_OK;
  std::string text = textOf(value, hr);
  if (FAILED(hr)) VEX_THROW(std::runtime_error, "event argument is not text: " + comErrorText(hr));
  return text;
}

// Sets an event's cancel flag, which the browser passes by reference.
void setCancel(VARIANT& flag) {
  // The exact type is checked because the write below goes through the pointer in the variant;
  // with another type it would hit memory that is no VARIANT_BOOL.
  if (V_VT(&flag) != (VT_BYREF | VT_BOOL) || V_BOOLREF(&flag) == nullptr) {
    VEX_THROW(std::runtime_error, "the cancel flag is not a reference to a boolean");
  }
  *V_BOOLREF(&flag) = VARIANT_TRUE;
}

// The event's arguments for the log, in the order of the browser's array.
std::string parameterText(DISPPARAMS& params) {
  std::string text;
  for (UINT i = 0; i < params.cArgs && params.rgvarg != nullptr; ++i) {
    // Because the array is backwards, the last declared parameter is printed first: a new-window
    // event with two parameters logs its cancel flag before the browser object.
    if (i != 0) text += ',';
    const VARIANT& value = dereferenced(params.rgvarg[i]);
    switch (V_VT(&value)) {
      case VT_EMPTY:
        text += "EMPTY";
        break;
      case VT_NULL:
        text += "NULL";
        break;
      case VT_BSTR:
        text += '"' + tstrings::toUtf8(V_BSTR(&value), SysStringLen(V_BSTR(&value))) + '"';
        break;
      default: {
        HRESULT hr = S_OK;
        const std::string converted = textOf(value, hr);
        // An argument without a text form becomes a marker in the log instead of an exception, so
        // that logging does not keep the event from being handled.
        if (FAILED(hr)) {
          text += "<unknown>";
          QLOGF(Trace, "(extractParam[%d]) COM Error:%08lx %s", static_cast<int>(i),
                static_cast<unsigned long>(hr), errorDescription(static_cast<DWORD>(hr)).c_str());
        } else {
          text += converted;
        }
      }
    }
  }
  return text;
}

// The automation object a value holds, with a reference; null when none.
ComPtr<IDispatch> dispatchOf(const VARIANT& value) {
  // QueryInterface adds the reference that the returned ComPtr later releases; the pointer read
  // from the variant is only borrowed. A value of another type, a null pointer or a refused query
  // leaves the result null.
  ComPtr<IDispatch> object;
  IUnknown* unknown = nullptr;
  if (V_VT(&value) == VT_DISPATCH) unknown = V_DISPATCH(&value);
  if (V_VT(&value) == VT_UNKNOWN) unknown = V_UNKNOWN(&value);
  if (unknown != nullptr) unknown->QueryInterface(IID_IDispatch, object.putVoid());
  return object;
}

// A text the page gives, bounded; what the conversion cannot make text is
// empty. The log writes its control characters escaped.
std::string pageText(const VARIANT& value) {
  // A null value has no conversion to text, so both kinds of "nothing" are answered before trying
  // one.
  if (V_VT(&value) == VT_EMPTY || V_VT(&value) == VT_NULL) return std::string();
  HRESULT hr = S_OK;
  std::string text = textOf(value, hr);
  // The limit counts UTF-8 bytes, and the dots come on top: a text of 2000 bytes is logged as 1024
  // bytes plus three dots.
  if (text.size() > kMaxPageText) text = text.substr(0, kMaxPageText) + "...";
  return text;
}

// What the error event of the document's window tells of a script error.
std::string scriptErrorText(VARIANT* in) {
  // Walks from the document to its window and on to that window's current event object. A link
  // that yields no object is passed on as null, so propertyOf has to accept a null object; the
  // walk then ends in "no details".
  ComPtr<IDispatch> document = in != nullptr ? dispatchOf(*in) : ComPtr<IDispatch>();
  const ComPtr<IDispatch> window = dispatchOf(propertyOf(document.get(), L"parentWindow").get());
  const ComPtr<IDispatch> event = dispatchOf(propertyOf(window.get(), L"event").get());
  if (!event) return "no details";
  const auto field = [&event](const wchar_t* name) {
    return pageText(propertyOf(event.get(), name).get());
  };
  return "'" + field(L"errorMessage") + "' at '" + field(L"errorUrl") + "', line " +
         field(L"errorLine") + ", character " + field(L"errorCharacter") + ", code " +
         field(L"errorCode");
}

}  // namespace

// The object deletes itself when its reference count reaches zero, so it is let go through destroy
// and not with delete.
BrowserHost* createSystemBrowserControl() { return new BrowserControl(); }

// Decides by the address alone: it must lie under the default base address or be the blank page.
// The blank page is compared as a whole and without regard to case, so "About:Blank" passes that
// test and "about:blankx" does not. An address ending in '#' is refused even under the base
// address.
bool isNavigationAllowed(const std::string& url) {
  if (url.empty() || url.back() == '#') return false;
  return page_address::isUnder(url, defaultBaseUrl()) || tstrings::toLower(url) == "about:blank";
}

// Carries one script call to the thread behind thread_ and its result back. It holds references to
// the control and to the caller's string, so both must outlive run.
class BrowserControl::ExecJScriptAction : public ipc::Runnable {
 public:
  ExecJScriptAction(BrowserControl& control, const std::string& script)
      : control_(control), script_(script) {}
  void run() override { result_ = control_.execJScriptUnsafe(script_); }
  const ScopedVariant& result() const { return result_; }

 private:
  BrowserControl& control_;
  const std::string& script_;
  ScopedVariant result_;
};

BrowserControl::BrowserControl() { QLOG(Trace) << "BrowserControl::ctor()"; }

BrowserControl::~BrowserControl() { QLOG(Trace) << "~BrowserControl, ref=" << refCounter_.load(); }

// A null owner is passed on as a null parent window.
bool BrowserControl::createControl(const RECT& rect, BrowserWindow* owner) {
  return createControl(rect, owner != nullptr ? owner->hwnd() : nullptr);
}

// Returns false after logging the failure. A failure after the control object exists leaves
// webBrowser_ set; the next createControl or destroy then detaches it through closeBrowser.
bool BrowserControl::createControl(const RECT& rect, HWND parent) {
  // Window and rectangle are stored before anything is activated, because the activation below
  // calls back into GetWindow and GetWindowContext, which answer from these members.
  ownerWindow_ = parent;
  rect_ = rect;
  // A second call thus replaces the earlier control instead of leaving it connected to this
  // object.
  closeBrowser();

  // Names the call in progress, so that one log statement at the end can tell which of the chained
  // calls failed.
  const char* step = "CreateInstance";
  ComPtr<IUnknown> object;
  HRESULT hr =
      CoCreateInstance(CLSID_WebBrowser, nullptr, CLSCTX_ALL, IID_IUnknown, object.putVoid());
  if (SUCCEEDED(hr)) hr = OleRun(object.get());
  if (SUCCEEDED(hr)) hr = object->QueryInterface(IID_IWebBrowser2, webBrowser_.putVoid());
  object.reset();
  if (FAILED(hr)) {
    // The other methods take a null webBrowser_ to mean that there is no control.
    webBrowser_.reset();
    LOG_FAILED_CALL(step, comErrorText(hr));
    return false;
  }

  ComPtr<IOleObject> oleObject;
  if (FAILED(webBrowser_->QueryInterface(IID_IOleObject, oleObject.putVoid()))) {
    QLOG(Error) << "webBrowser -> OleObject";
    return false;
  }
  step = "OleObject->SetClientSite";
  // The site comes before the activation: the browser asks it for the further interfaces of this
  // object, such as the UI handler and the command target. The cast picks one of several COM
  // bases, each with its own address.
  hr = oleObject->SetClientSite(static_cast<IOleClientSite*>(this));
  if (SUCCEEDED(hr)) {
    hr = oleObject->SetHostNames(L"containerApp", L"containerObj");
    if (FAILED(hr)) {
      QLOG(Error) << comErrorText(hr);
      return false;
    }
    step = "OleSetContainedObject";
    hr = OleSetContainedObject(webBrowser_.get(), TRUE);
  }
  if (SUCCEEDED(hr)) {
    step = "viewObject->SetAdvise";
    ComPtr<IViewObject> view;
    hr = webBrowser_->QueryInterface(IID_IViewObject, view.putVoid());
    if (SUCCEEDED(hr)) hr = view->SetAdvise(DVASPECT_CONTENT, 0, static_cast<IAdviseSink*>(this));
  }
  if (SUCCEEDED(hr)) {
    step = "DoVerb(OLEIVERB_INPLACEACTIVATE)";
    // Activating in place makes the control create its window inside the parent; during this call
    // it uses this object's in-place site methods.
    hr = oleObject->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, static_cast<IOleClientSite*>(this), 0,
                           parent, &rect_);
  }
  if (FAILED(hr)) {
    LOG_FAILED_CALL(step, comErrorText(hr));
    return false;
  }
  // The sink is connected before createControl returns, so the events of the first openUrl already
  // reach Invoke.
  hr = adviseBrowser(true);
  if (FAILED(hr)) return false;

  // A bare page: no bars, not a target of other programs' navigation or of
  // dropped files. Whatever these answer, the page still shows.
  webBrowser_->put_MenuBar(VARIANT_FALSE);
  webBrowser_->put_AddressBar(VARIANT_FALSE);
  webBrowser_->put_StatusBar(VARIANT_FALSE);
  webBrowser_->put_ToolBar(0);
  webBrowser_->put_RegisterAsBrowser(VARIANT_FALSE);
  webBrowser_->put_RegisterAsDropTarget(VARIANT_FALSE);
  // No dialog of the browser's own (a script error asks the host instead).
  webBrowser_->put_Silent(VARIANT_TRUE);
  webBrowser_->put_Visible(VARIANT_TRUE);
  return true;
}

// Connects or disconnects the event sink. A nonzero adviseCookie_ means connected, and
// closeBrowser relies on that. Needs webBrowser_ to be set in both directions, as the connection
// point is looked up anew each time.
HRESULT BrowserControl::adviseBrowser(bool connect) {
  ComPtr<IConnectionPointContainer> container;
  if (!webBrowser_ ||
      FAILED(webBrowser_->QueryInterface(IID_IConnectionPointContainer, container.putVoid()))) {
    QLOG(Error) << "cannot get CP container";
    return E_FAIL;
  }
  ComPtr<IConnectionPoint> point;
  HRESULT hr = container->FindConnectionPoint(DIID_DWebBrowserEvents2, point.put());
  if (FAILED(hr)) {
    LOG_FAILED_CALL("FindConnectionPoint", comErrorText(hr));
    return hr;
  }
  if (connect) {
    // The connection holds a reference to this object until Unadvise. Without the disconnect in
    // closeBrowser, the count could not fall to zero.
    hr = point->Advise(static_cast<DWebBrowserEvents2*>(this), &adviseCookie_);
    if (FAILED(hr)) {
      adviseCookie_ = 0;
      LOG_FAILED_CALL("Advise", comErrorText(hr));
    }
  } else {
    hr = point->Unadvise(adviseCookie_);
    // Cleared even when Unadvise fails, so the same cookie is not used a second time.
    adviseCookie_ = 0;
    if (FAILED(hr)) LOG_FAILED_CALL("Unadvise", comErrorText(hr));
  }
  return hr;
}

void BrowserControl::closeBrowser() {
  // Makes a repeated call harmless, and a call before any control was created.
  if (!webBrowser_) return;
  ComPtr<IOleObject> oleObject;
  if (SUCCEEDED(webBrowser_->QueryInterface(IID_IOleObject, oleObject.putVoid()))) {
    oleObject->Close(OLECLOSE_NOSAVE);
    // Taking the site away makes the browser release its reference to this object.
    oleObject->SetClientSite(nullptr);
  }
  // Must come before the reset below, since adviseBrowser reaches the connection point through
  // webBrowser_.
  if (adviseCookie_ != 0) adviseBrowser(false);
  webBrowser_.reset();
}

// Needs a successful createControl first, else it throws. The handler is kept as a bare pointer,
// so it must stay alive until destroy or a later openUrl replaces it.
void BrowserControl::openUrl(const std::string& url, WindowHandler* handler) {
  if (!webBrowser_) VEX_THROW(std::logic_error, "object is not created");
  // Set before Navigate, because events may arrive while that call is still running; a failed
  // start takes it back below.
  handler_ = handler;
  const ScopedVariant address = bstrVariant(url);
  // The flags and the empty variant own no memory, so nothing has to clear them.
  VARIANT flags;
  VariantInit(&flags);
  V_VT(&flags) = VT_INT;
  V_INT(&flags) = navNoHistory;
  VARIANT none;
  VariantInit(&none);
  // Success only means that the navigation has started. Whether the page loads is told later by
  // events.
  const HRESULT hr = webBrowser_->Navigate(V_BSTR(&address.get()), &flags, &none, &none, &none);
  if (FAILED(hr)) {
    handler_ = nullptr;
    LOG_FAILED_CALL("Navigate", comErrorText(hr));
    VEX_THROW(std::runtime_error, "webBrowser->Navigate failed");
  }
}

ScopedVariant BrowserControl::execJScript(const std::string& script) {
  const DWORD current = GetCurrentThreadId();
  const HWND owner = ownerWindow_;
  // The control belongs to the thread that created it, so a call from there runs directly. This
  // also covers a script started from within an event handler, on the thread that delivered the
  // event: handing it over and waiting would make that thread wait for itself. With a null owner,
  // only the event thread's id counts.
  if ((owner != nullptr && GetWindowThreadProcessId(owner, nullptr) == current) ||
      eventThreadId_.load() == current) {
    return execJScriptUnsafe(script);
  }
  ExecJScriptAction action(*this, script);
  // The action lives on this stack and its result is read on the next line, so runAction must not
  // return before run has ended.
  thread_.runAction(&action);
  return action.result();
}

// Must run on the browser's thread; execJScript sees to that. Goes from the document to its script
// object, looks up "eval" there by name and calls it with the text. Each step runs only if the one
// before succeeded, and a failure, including an error raised by the script, ends in an exception.
ScopedVariant BrowserControl::execJScriptUnsafe(const std::string& script) {
  if (!webBrowser_) VEX_THROW(std::logic_error, "object is not created");
  const char* step = "webBrowser->getDocument(Disp)";
  ComPtr<IDispatch> document;
  HRESULT hr = webBrowser_->get_Document(document.put());
  if (SUCCEEDED(hr) && !document) hr = E_FAIL;  // no document (yet)
  ComPtr<IHTMLDocument2> htmlDocument;
  if (SUCCEEDED(hr)) {
    step = "webBrowser->getDocument(HTMLDoc)";
    hr = document->QueryInterface(IID_IHTMLDocument2, htmlDocument.putVoid());
  }
  ComPtr<IDispatch> scriptObject;
  if (SUCCEEDED(hr)) {
    step = "doc->getScript()";
    hr = htmlDocument->get_Script(scriptObject.put());
    // As with the document above, the call may succeed and still hand out no object; that is
    // turned into a failure before the pointer is used.
    if (SUCCEEDED(hr) && !scriptObject) hr = E_FAIL;
  }
  DISPID eval = DISPID_UNKNOWN;
  if (SUCCEEDED(hr)) {
    step = "script->getIDsOfNames";
    wchar_t name[] = L"eval";
    LPOLESTR names[] = {name};
    hr = scriptObject->GetIDsOfNames(IID_NULL, names, 1, LOCALE_SYSTEM_DEFAULT, &eval);
  }
  ScopedVariant result;
  if (SUCCEEDED(hr)) {
    step = "script->Invoke";
    ScopedVariant text = bstrVariant(script);
    // The call only borrows the argument; `text` keeps ownership and frees the string afterwards.
    DISPPARAMS params{const_cast<VARIANT*>(&text.get()), nullptr, 1, 0};
    hr = scriptObject->Invoke(eval, IID_NULL, LOCALE_SYSTEM_DEFAULT, DISPATCH_METHOD, &params,
                              result.put(), nullptr, nullptr);
  }
  if (FAILED(hr)) {
    LOG_FAILED_CALL(step, comErrorText(hr));
    VEX_THROW(std::runtime_error, "JScript execution error");
  }
  return result;
}

void BrowserControl::setRect(const RECT& rect) {
  // Stored even without a control, and before the browser is told: GetWindowContext and the
  // activation in setFocus hand out this member.
  rect_ = rect;
  if (!webBrowser_) return;
  ComPtr<IOleInPlaceObject> inPlace;
  HRESULT hr = webBrowser_->QueryInterface(IID_IOleInPlaceObject, inPlace.putVoid());
  // The same rectangle serves as position and as clip, so no part of the page is cut off.
  if (SUCCEEDED(hr)) hr = inPlace->SetObjectRects(&rect_, &rect_);
  if (FAILED(hr)) LOG_FAILED_CALL("SetObjectRects", comErrorText(hr));
}

void BrowserControl::setFocus() {
  QLOG(Trace) << "setFocus, isUIActivated=" << isUIActivated_;
  if (!webBrowser_) return;
  const HWND owner = ownerWindow_;
  // Activates only when needed; the browser keeps the flag current through OnUIActivate and
  // OnUIDeactivate.
  if (!isUIActivated_) {
    ComPtr<IOleObject> oleObject;
    if (FAILED(webBrowser_->QueryInterface(IID_IOleObject, oleObject.putVoid()))) {
      QLOG(Error) << "cannot get OleObject";
    } else {
      const HRESULT hr = oleObject->DoVerb(OLEIVERB_UIACTIVATE, nullptr,
                                           static_cast<IOleClientSite*>(this), 0, owner, &rect_);
      if (FAILED(hr)) LOG_FAILED_CALL("DoVerb(OLEIVERB_UIACTIVATE)", comErrorText(hr));
    }
  }
  ComPtr<IOleInPlaceActiveObject> active;
  if (SUCCEEDED(webBrowser_->QueryInterface(IID_IOleInPlaceActiveObject, active.putVoid()))) {
    active->OnFrameWindowActivate(TRUE);
  }
  const HWND objectWindow = getObjectWnd();
  const HWND focused = GetFocus();
  QLOG(Trace) << "parent: " << pointerText(owner) << ", objectWnd: " << pointerText(objectWindow)
              << ", focusedWnd: " << pointerText(focused);
  // Moves the focus only when it lies outside the control. If one of the control's child windows
  // already has it, calling SetFocus on the outer window would take it away from there.
  if (objectWindow != nullptr &&
      (focused == nullptr || (focused != objectWindow && !IsChild(objectWindow, focused)))) {
    ::SetFocus(objectWindow);
  }
}

// True means that the message is used up and the caller must not dispatch it. Swallowed keys are
// sorted out first, before the browser gets a chance to act on them.
bool BrowserControl::translateAccelerator(MSG* message) {
  if (!webBrowser_ || message == nullptr) return false;
  if (message->message == WM_KEYDOWN || message->message == WM_SYSKEYDOWN) {
    browser_keys::KeyPress press;
    press.message = message->message;
    press.key = static_cast<unsigned>(message->wParam);
    // The keys' state when the message was made, as the thread sees it.
    press.control = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
    // The high bit tells that the key is down; the low bit, a toggle state, is masked out.
    press.alt = (GetKeyState(VK_MENU) & 0x8000) != 0;
    // The page is asked about its focus only for Backspace; for other keys the flag stays false
    // without a query.
    press.inEditField = press.key == VK_BACK && focusInTextField();
    if (browser_keys::isSwallowed(press)) {
      QLOG(Trace) << "Browser key kept from the browser: " << press.key;
      return true;  // consumed: neither the browser nor the window sees it
    }
  }
  ComPtr<IOleInPlaceActiveObject> active;
  if (FAILED(webBrowser_->QueryInterface(IID_IOleInPlaceActiveObject, active.putVoid()))) {
    return false;
  }
  // Compared with S_OK and not tested with SUCCEEDED, because S_FALSE, which means "not
  // translated", is a success code too.
  return active->TranslateAccelerator(message) == S_OK;
}

// Tells whether typing would go into editable text. Whatever cannot be found out counts as no.
// Uses webBrowser_ unchecked, so the caller must have tested it, as translateAccelerator does.
bool BrowserControl::focusInTextField() {
  ComPtr<IDispatch> document;
  ComPtr<IHTMLDocument2> htmlDocument;
  ComPtr<IHTMLElement> active;
  if (FAILED(webBrowser_->get_Document(document.put())) || !document ||
      FAILED(document->QueryInterface(IID_IHTMLDocument2, htmlDocument.putVoid())) ||
      FAILED(htmlDocument->get_activeElement(active.put())) || !active) {
    return false;
  }
  ComPtr<IDispatch> element;
  if (FAILED(active->QueryInterface(IID_IDispatch, element.putVoid()))) return false;
  // The property is a boolean that pageText turns into a word, hence the comparison with "true"
  // after lowering the case.
  if (tstrings::toLower(pageText(propertyOf(element.get(), L"isContentEditable").get())) ==
      "true") {
    return true;
  }
  ScopedVariant tag;
  VARIANT* tagValue = tag.put();
  // Marked as a string before the call, so the variant frees whatever get_tagName stores in it.
  V_VT(tagValue) = VT_BSTR;
  V_BSTR(tagValue) = nullptr;
  if (FAILED(active->get_tagName(&V_BSTR(tagValue)))) return false;
  const std::string name = tstrings::toLower(pageText(tag.get()));
  if (name == "textarea") return true;
  if (name != "input") return false;
  const std::string type = tstrings::toLower(pageText(propertyOf(element.get(), L"type").get()));
  // An input that gives no type is a text field by default. Types such as "checkbox" or "button"
  // fall through to false.
  return type.empty() || type == "text" || type == "password" || type == "search" ||
         type == "email" || type == "url" || type == "tel" || type == "number";
}

// Null when there is no control or it reports no window; setFocus checks for that.
HWND BrowserControl::getObjectWnd() {
  if (!webBrowser_) return nullptr;
  ComPtr<IOleWindow> window;
  HWND handle = nullptr;
  HRESULT hr = webBrowser_->QueryInterface(IID_IOleWindow, window.putVoid());
  if (SUCCEEDED(hr)) hr = window->GetWindow(&handle);
  if (FAILED(hr)) {
    LOG_FAILED_CALL("OleWindow(GetWindow)", comErrorText(hr));
    return nullptr;
  }
  return handle;
}

void BrowserControl::destroy() {
  // Events the browser still fires while it closes reach no handler.
  handler_ = nullptr;
  // From here on GetWindow and GetWindowContext hand out a null window, also to calls made while
  // the browser closes.
  ownerWindow_ = nullptr;
  QLOG(Trace) << ">>BrowserControl::destroy, ref=" << refCounter_.load();
  closeBrowser();
  QLOG(Trace) << "<<BrowserControl::destroy, ref=" << refCounter_.load();
  // May delete this object, so nothing may touch a member after it.
  Release();
}

// Empty when there is no control or it does not give its address, so a caller cannot tell the two
// cases apart.
std::string BrowserControl::topDocumentUrl() {
  if (!webBrowser_) return std::string();
  // The variant frees whatever the browser hands out.
  ScopedVariant url;
  VARIANT* value = url.put();
  V_VT(value) = VT_BSTR;
  V_BSTR(value) = nullptr;
  if (FAILED(webBrowser_->get_LocationURL(&V_BSTR(value)))) return std::string();
  return tstrings::toUtf8(V_BSTR(value), SysStringLen(V_BSTR(value)));
}

// --- IUnknown ---

HRESULT BrowserControl::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  void* answer = nullptr;
  // IUnknown is answered through the same base each time, since COM compares these pointers to
  // tell whether two interfaces belong to one object.
  if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IOleClientSite)) {
    answer = static_cast<IOleClientSite*>(this);
  } else if (IsEqualIID(iid, IID_IOleInPlaceSite) || IsEqualIID(iid, IID_IOleWindow)) {
    answer = static_cast<IOleInPlaceSite*>(this);
  } else if (IsEqualIID(iid, IID_IOleInPlaceFrame) || IsEqualIID(iid, IID_IOleInPlaceUIWindow)) {
    answer = static_cast<IOleInPlaceFrame*>(this);
  } else if (IsEqualIID(iid, IID_IAdviseSink)) {
    answer = static_cast<IAdviseSink*>(this);
  } else if (IsEqualIID(iid, DIID_DWebBrowserEvents2) || IsEqualIID(iid, IID_IDispatch)) {
    // This object has several COM roles but only one IDispatch, that of the event sink; what page
    // scripts may call is the separate external_.
    answer = static_cast<DWebBrowserEvents2*>(this);
  } else if (IsEqualIID(iid, IID_IDocHostUIHandler)) {
    answer = static_cast<IDocHostUIHandler*>(this);
  } else if (IsEqualIID(iid, IID_IOleCommandTarget)) {
    answer = static_cast<IOleCommandTarget*>(this);
  }
  *object = answer;
  if (answer == nullptr) return E_NOINTERFACE;
  // The reference belongs to the caller, who must release it.
  AddRef();
  return S_OK;
}

ULONG BrowserControl::AddRef() { return ++refCounter_; }

ULONG BrowserControl::Release() {
  // The count is kept in a local variable because the member no longer exists once the object is
  // deleted.
  const ULONG count = --refCounter_;
  if (count == 0) {
    QLOG(Trace) << "refCounter is 0, deleting this";
    delete this;
  }
  return count;
}

// --- IOleClientSite ---

HRESULT BrowserControl::SaveObject() {
  QLOG(Trace) << "NOT_IMPLEMENTED";
  return E_NOTIMPL;
}

HRESULT BrowserControl::GetMoniker(DWORD /*assign*/, DWORD /*which*/, IMoniker** moniker) {
  QLOG(Trace) << "NOT_IMPLEMENTED";
  if (moniker != nullptr) *moniker = nullptr;
  return E_NOTIMPL;
}

HRESULT BrowserControl::GetContainer(IOleContainer** container) {
  if (container != nullptr) *container = nullptr;
  return E_NOINTERFACE;
}

HRESULT BrowserControl::RequestNewObjectLayout() {
  QLOG(Trace) << "NOT_IMPLEMENTED";
  return E_NOTIMPL;
}

// --- IOleWindow ---

HRESULT BrowserControl::GetWindow(HWND* window) {
  if (window == nullptr) return E_POINTER;
  *window = ownerWindow_;
  return S_OK;
}

HRESULT BrowserControl::ContextSensitiveHelp(BOOL /*enterMode*/) {
  QLOG(Trace) << "NOT_IMPLEMENTED";
  return E_NOTIMPL;
}

// --- IOleInPlaceSite ---

HRESULT BrowserControl::CanInPlaceActivate() {
  QLOG(Trace) << "CanInPlaceActivate";
  // Any other answer would stop the activation that createControl asks for.
  return S_OK;
}

HRESULT BrowserControl::OnInPlaceActivate() {
  QLOG(Trace) << "OnInPlaceActivate";
  return S_OK;
}

HRESULT BrowserControl::OnUIActivate() {
  QLOG(Trace) << "OnUIActivate, isUIActivated was " << isUIActivated_;
  isUIActivated_ = true;
  return S_OK;
}

// Tells the browser where it sits and which frame surrounds it. The null document window means
// that the frame is also the document's window, and there are no accelerator keys of the frame to
// pass on.
HRESULT BrowserControl::GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document,
                                         LPRECT position, LPRECT clip,
                                         LPOLEINPLACEFRAMEINFO frameInfo) {
  if (frame == nullptr || document == nullptr || position == nullptr || clip == nullptr ||
      frameInfo == nullptr) {
    return E_INVALIDARG;
  }
  *frame = static_cast<IOleInPlaceFrame*>(this);
  // The browser releases the frame pointer when done; without this reference the count would fall
  // too low.
  AddRef();
  *document = nullptr;
  *position = rect_;
  *clip = rect_;
  frameInfo->fMDIApp = FALSE;
  frameInfo->hwndFrame = ownerWindow_;
  frameInfo->haccel = nullptr;
  frameInfo->cAccelEntries = 0;
  return S_OK;
}

HRESULT BrowserControl::Scroll(SIZE /*extent*/) {
  QLOG(Trace) << "NOT_IMPLEMENTED";
  return E_NOTIMPL;
}

HRESULT BrowserControl::OnUIDeactivate(BOOL /*undoable*/) {
  QLOG(Trace) << "OnUIDeactivate, isUIActivated was " << isUIActivated_;
  isUIActivated_ = false;
  return S_OK;
}

HRESULT BrowserControl::OnInPlaceDeactivate() {
  QLOG(Trace) << "OnInPlaceDeactivate";
  return S_OK;
}

HRESULT BrowserControl::DiscardUndoState() {
  QLOG(Trace) << "DiscardUndoState: NOT_IMPLEMENTED";
  return E_NOTIMPL;
}

HRESULT BrowserControl::DeactivateAndUndo() {
  QLOG(Trace) << "DeactivateAndUndo: NOT_IMPLEMENTED";
  return E_NOTIMPL;
}

HRESULT BrowserControl::OnPosRectChange(LPCRECT /*position*/) {
  QLOG(Trace) << "OnPosRectChange: NOT_IMPLEMENTED";
  return E_NOTIMPL;
}

// --- IOleInPlaceUIWindow, IOleInPlaceFrame ---

HRESULT BrowserControl::GetBorder(LPRECT /*border*/) { return INPLACE_E_NOTOOLSPACE; }

HRESULT BrowserControl::RequestBorderSpace(LPCBORDERWIDTHS /*widths*/) {
  // No room is granted for tool bars around the page, here and in GetBorder, so the page keeps its
  // whole rectangle.
  return INPLACE_E_NOTOOLSPACE;
}

HRESULT BrowserControl::SetActiveObject(IOleInPlaceActiveObject* object, LPCOLESTR /*name*/) {
  QLOG(Trace) << "ActiveObject: " << (object != nullptr ? "not-null" : "NULL");
  return S_OK;
}

// --- DWebBrowserEvents2 ---

HRESULT BrowserControl::GetTypeInfoCount(UINT* count) {
  if (count == nullptr) return E_INVALIDARG;
  *count = 0;
  return S_OK;
}

HRESULT BrowserControl::GetTypeInfo(UINT /*index*/, LCID /*locale*/, ITypeInfo** info) {
  if (info != nullptr) *info = nullptr;
  return E_FAIL;
}

HRESULT BrowserControl::GetIDsOfNames(REFIID /*iid*/, LPOLESTR* /*names*/, UINT /*count*/,
                                      LCID /*locale*/, DISPID* /*ids*/) {
  // The browser calls the sink with fixed ids, so no names need to be resolved.
  return E_NOTIMPL;
}

HRESULT BrowserControl::Invoke(DISPID id, REFIID /*iid*/, LCID /*locale*/, WORD /*flags*/,
                               DISPPARAMS* params, VARIANT* /*result*/, EXCEPINFO* /*exception*/,
                               UINT* /*argumentError*/) {
  // Scripts run from within an event need no trip to the UI thread.
  eventThreadId_.store(GetCurrentThreadId());
  const BrowserEvent* event = findEvent(id);
  if (event == nullptr) return DISP_E_MEMBERNOTFOUND;
  try {
    // Stands in for missing parameters: an event that needs an argument then throws in argument()
    // instead of following a null pointer.
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    handleEvent(id, event->name, params != nullptr ? *params : none);
  } catch (...) {
    // A C++ exception must not cross the COM boundary into the browser, so it ends here in the
    // log.
    LOG_CURRENT_EXCEPTION_AS(kEventSite);
  }
  return S_OK;
}

void BrowserControl::handleEvent(DISPID id, const char* name, DISPPARAMS& params) {
  switch (id) {
    case DISPID_BEFORENAVIGATE2:
      // (browser, URL, flags, target frame, post data, headers, cancel)
      QLOG(Trace) << name << parameterText(params);
      // Seven declared parameters: the URL is the second, so its index is 7 - 1 - 1 = 5, and
      // cancel, the last, has index 0.
      onBeforeNavigate2(textOf(argument(params, 5)), argument(params, 0));
      break;
    case DISPID_TITLECHANGE:
      QLOG(Trace) << "onTitleChange: " << textOf(argument(params, 0));
      break;
    case DISPID_DOCUMENTCOMPLETE:
      QLOG(Trace) << name << parameterText(params);
      // The browser also reports frames this way, so a page with frames can notify the handler
      // more than once.
      if (handler_ != nullptr) handler_->onLoadComplete();
      break;
    case DISPID_NAVIGATEERROR:
      // (browser, URL, frame, status code, cancel); cancelled, the browser
      // shows no error page of its own.
      QLOG(Error) << name << parameterText(params);
      setCancel(argument(params, 0));
      // Index 1 of five is the fourth declared parameter, the status code, which goes to the
      // handler as a variant.
      if (handler_ != nullptr) handler_->onNavigateError(argument(params, 1));
      break;
    case kWindowErrorEvent:
      QLOG(Error) << name << parameterText(params);
      break;
    case DISPID_NEWWINDOW2:
      // (new browser, cancel)
      QLOG(Trace) << name << parameterText(params);
      // Without the cancel flag the browser would open a window of its own, outside this host.
      setCancel(argument(params, 0));
      QLOG(Warning) << "New window refused";
      break;
    case DISPID_NEWWINDOW3:
      // (new browser, cancel, flags, referring URL, URL)
      QLOG(Trace) << name << parameterText(params);
      // Here cancel is the second of five, so its index is 5 - 1 - 1 = 3; the URL comes last and
      // has index 0.
      setCancel(argument(params, 3));
      QLOG(Warning) << "New window refused: " << textOf(argument(params, 0));
      break;
    default:
      QLOG(Trace) << name << parameterText(params);
  }
}

// Leaves the flag untouched for an allowed address, so the navigation goes on.
void BrowserControl::onBeforeNavigate2(const std::string& url, VARIANT& cancel) {
  QLOG(Trace) << "OnBeforeNavigate: " << url;
  if (isNavigationAllowed(url)) return;
  // Links of the form href="#" end here by design; anything else is news.
  if (url.empty() || url.back() != '#') {
    QLOG(Warning) << "Navigation refused: " << url;
  }
  setCancel(cancel);
}

// --- IDocHostUIHandler ---

HRESULT BrowserControl::GetHostInfo(DOCHOSTUIINFO* info) {
  if (info == nullptr) return E_INVALIDARG;
  info->cbSize = sizeof(DOCHOSTUIINFO);
  // The page is shown like a dialog: its text cannot be selected, it has no sunken border, and its
  // controls follow the system's visual style.
  info->dwFlags = DOCHOSTUIFLAG_DIALOG | DOCHOSTUIFLAG_NO3DBORDER | DOCHOSTUIFLAG_THEME;
  info->dwDoubleClick = DOCHOSTUIDBLCLK_DEFAULT;
  return S_OK;
}

HRESULT BrowserControl::GetOptionKeyPath(LPOLESTR* key, DWORD /*reserved*/) {
  if (key != nullptr) *key = nullptr;
  // With no key of its own named, the browser uses its default settings from the registry.
  return S_FALSE;
}

// Scripts of the page reach the returned object as window.external.
HRESULT BrowserControl::GetExternal(IDispatch** external) {
  if (external == nullptr) return E_POINTER;
  *external = &external_;
  external_.AddRef();
  return S_OK;
}

HRESULT BrowserControl::TranslateUrl(DWORD /*reserved*/, LPWSTR /*url*/, LPWSTR* translated) {
  if (translated != nullptr) *translated = nullptr;
  // The browser then goes on with the address unchanged.
  return E_NOTIMPL;
}

HRESULT BrowserControl::FilterDataObject(IDataObject* /*object*/, IDataObject** filtered) {
  if (filtered != nullptr) *filtered = nullptr;
  return E_NOTIMPL;
}

// --- IOleCommandTarget ---

HRESULT BrowserControl::QueryStatus(const GUID* group, ULONG /*count*/, OLECMD* /*commands*/,
                                    OLECMDTEXT* /*text*/) {
  // A null group stands for the standard commands, of which none is supported; a foreign group
  // gets a different answer, as OLE asks for.
  if (group != nullptr && !IsEqualGUID(*group, kDocHostCommandHandler)) {
    return OLECMDERR_E_UNKNOWNGROUP;
  }
  return OLECMDERR_E_NOTSUPPORTED;
}

HRESULT BrowserControl::Exec(const GUID* group, DWORD id, DWORD /*option*/, VARIANT* in,
                             VARIANT* out) {
  if (group == nullptr) return OLECMDERR_E_NOTSUPPORTED;
  if (!IsEqualGUID(*group, kDocHostCommandHandler)) return OLECMDERR_E_UNKNOWNGROUP;
  if (id != kShowScriptError) return OLECMDERR_E_NOTSUPPORTED;
  try {
    QLOG(Error) << "Script error in the page: " << scriptErrorText(in);
  } catch (...) {
    LOG_CURRENT_EXCEPTION();  // the page goes on whatever the log did
  }
  // Handled: no dialog, and the page's scripts keep running.
  if (out != nullptr) {
    // Frees what the caller's variant may still hold before its type and value are overwritten.
    VariantClear(out);
    V_VT(out) = VT_BOOL;
    V_BOOL(out) = VARIANT_TRUE;
  }
  return S_OK;
}

}  // namespace ui
