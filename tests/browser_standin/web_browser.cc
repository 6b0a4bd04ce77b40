/*
 * Acts as a web-browser control for a host: a COM object activated in place that loads pages from
 * resources, runs them in a script engine over a document model and journals what happens. A
 * navigation first asks the host's event sinks and then only posts a message, so the window must
 * exist before it and the load happens later in the window's procedure. load raises the events
 * around runPage, which builds the engine and runs the page's scripts in order; unload takes all
 * of that down. The window's timers fire the page's timeouts, notice changes in the shown text and
 * drive the step player.
 */
#include "web_browser.h"

#include <exdispid.h>
#include <mshtmhst.h>

#include <algorithm>

#include "platform/tstrings_win.h"
#include "standin.h"
#include "step_player.h"

namespace standin {

namespace {

constexpr wchar_t kWindowClass[] = L"QuorBrowserStandin";
// The window's own messages start at WM_APP, the range Windows leaves to applications, so they
// cannot be taken for system messages.
constexpr UINT kLoadMessage = WM_APP + 1;
constexpr UINT kReleaseKeysMessage = WM_APP + 2;
// The page's timers are set on the same window, so their ids must stay different from this one.
constexpr UINT_PTR kPlayerTimer = 1;
constexpr UINT kPlayerPeriodMs = 50;
// What the res: protocol answers for a resource the module does not have.
constexpr LONG kResourceNotFound = static_cast<LONG>(0x800C0005);  // INET_E_RESOURCE_NOT_FOUND
// The document host's command group and its script-error command.
constexpr GUID kDocHostCommandHandler = {
    0xf38bc242, 0xb950, 0x11d1, {0x89, 0x18, 0x00, 0xc0, 0x4f, 0xc2, 0xc8, 0x36}};
constexpr DWORD kShowScriptError = 40;  // OLECMDID_SHOWSCRIPTERROR

// The result only points at the caller's variant: that one must outlive the event it is passed to,
// and nothing is to be freed through the reference.
VARIANT byReference(VARIANT* value) {
  VARIANT reference;
  VariantInit(&reference);
  V_VT(&reference) = VT_BYREF | VT_VARIANT;
  V_VARIANTREF(&reference) = value;
  return reference;
}

// Only the type is set; the caller fills in the matching field before the variant is used.
// VT_EMPTY needs none.
VARIANT plain(VARTYPE type) {
  VARIANT value;
  VariantInit(&value);
  V_VT(&value) = type;
  return value;
}

// The last part of an address, for the journal.
std::string pageName(const std::string& url) {
  // The fragment goes first, since it could hold a slash. Without a slash in the path, rfind gives
  // npos, and adding 1 wraps to 0, which takes the whole text.
  const std::string path = withoutFragment(url);
  return path.substr(path.rfind('/') + 1);
}

// The lines of a text as a JSON array.
std::string jsonLines(const std::string& text) {
  std::string lines = "[";
  std::size_t from = 0;
  bool first = true;
  // An empty text gives "[]". A line break at the end counts as starting one more line: "a" and a
  // break give ["a", ""].
  while (from <= text.size() && !text.empty()) {
    std::size_t end = text.find('\n', from);
    if (end == std::string::npos) end = text.size();
    if (!first) lines += ", ";
    lines += jsonText(text.substr(from, end - from));
    first = false;
    from = end + 1;
  }
  return lines + "]";
}

struct KeyName {
  const char* name;
  UINT key;
};

// The names match exactly, case included. Letters and digits are missing because pressKey uses the
// character itself as the key code.
constexpr KeyName kKeys[] = {
    {"Backspace", VK_BACK}, {"Tab", VK_TAB},       {"Enter", VK_RETURN}, {"Escape", VK_ESCAPE},
    {"Space", VK_SPACE},    {"Left", VK_LEFT},     {"Right", VK_RIGHT},  {"Home", VK_HOME},
    {"F1", VK_F1},          {"F3", VK_F3},         {"F4", VK_F4},        {"F5", VK_F5},
    {"F11", VK_F11},        {"Delete", VK_DELETE},
};

// What the browser does for a key of its own, or null.
const char* browserCommand(UINT key, bool control, bool alt) {
  // The order of the tests matters: F5 refreshes whatever modifiers are down, and the Alt
  // combinations are settled before the Ctrl ones.
  if (key == VK_F5) return "refresh";
  if (alt && key == VK_LEFT) return "back";
  if (alt && key == VK_RIGHT) return "forward";
  if (alt && key == VK_HOME) return "home";
  if (key == VK_BACK && !control && !alt) return "back";
  if (key == VK_F3) return "find";
  if (key == VK_F11) return "full-screen";
  // The rest need Ctrl without Alt. Windows reports AltGr as Ctrl and Alt together, so a character
  // typed with AltGr is not taken for a command.
  if (!control || alt) return nullptr;
  switch (key) {
    case 'R':
      return "refresh";
    case 'P':
      return "print";
    case 'O':
      return "open";
    case 'N':
      return "new-window";
    case 'F':
      return "find";
    case 'L':
      return "open";
    default:
      return nullptr;
  }
}

// Only the start is compared, so the model may add more after the element's name.
bool isTextField(const std::string& focused) {
  return focused.compare(0, 5, "input") == 0 || focused.compare(0, 8, "textarea") == 0;
}

}  // namespace

// --- EventPoint ---

HRESULT EventPoint::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  // The point answers only for its own interfaces, not the browser's, although both share one
  // reference count.
  if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IConnectionPoint)) {
    return E_NOINTERFACE;
  }
  *object = static_cast<IConnectionPoint*>(this);
  AddRef();
  return S_OK;
}

// The point is a part of the browser: a reference to it keeps the whole browser alive, and it is
// not deleted by itself.
ULONG EventPoint::AddRef() { return owner_.AddRef(); }
ULONG EventPoint::Release() { return owner_.Release(); }

HRESULT EventPoint::GetConnectionInterface(IID* iid) {
  if (iid == nullptr) return E_POINTER;
  *iid = DIID_DWebBrowserEvents2;
  return S_OK;
}

HRESULT EventPoint::GetConnectionPointContainer(IConnectionPointContainer** container) {
  if (container == nullptr) return E_POINTER;
  *container = static_cast<IConnectionPointContainer*>(&owner_);
  owner_.AddRef();
  return S_OK;
}

HRESULT EventPoint::Advise(IUnknown* sink, DWORD* cookie) {
  if (sink == nullptr || cookie == nullptr) return E_POINTER;
  IDispatch* events = nullptr;
  // Either interface will do, because events are delivered through IDispatch::Invoke alone. The
  // reference gained here belongs to the sink list until Unadvise or the browser's destructor
  // releases it.
  if (FAILED(sink->QueryInterface(DIID_DWebBrowserEvents2, reinterpret_cast<void**>(&events))) &&
      FAILED(sink->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&events)))) {
    return CONNECT_E_CANNOTCONNECT;
  }
  *cookie = owner_.nextCookie_++;
  owner_.sinks_.push_back({*cookie, events});
  return S_OK;
}

HRESULT EventPoint::Unadvise(DWORD cookie) {
  auto& sinks = owner_.sinks_;
  for (auto it = sinks.begin(); it != sinks.end(); ++it) {
    if (it->cookie == cookie) {
      IDispatch* sink = it->sink;
      // The entry leaves the list before the release, as the sink's last release may run code that
      // calls back into this browser.
      sinks.erase(it);
      sink->Release();
      return S_OK;
    }
  }
  return CONNECT_E_NOCONNECTION;
}

HRESULT EventPoint::EnumConnections(IEnumConnections** connections) {
  // An out pointer is set to null even when the call is refused, so a caller that releases it
  // anyway does no harm.
  if (connections != nullptr) *connections = nullptr;
  return E_NOTIMPL;
}

// --- WebBrowser ---

WebBrowser::WebBrowser() { StepPlayer::instance(); }

WebBrowser::~WebBrowser() {
  // Goes first: it kills the page's timers on the window, which is still there at this point.
  unload();
  for (const Sink& sink : sinks_) sink.sink->Release();
  // The window's messages no longer reach this object (its procedure would
  // hold a reference to it while it is being deleted).
  const HWND window = window_;
  window_ = nullptr;
  if (window != nullptr) DestroyWindow(window);
}

HRESULT WebBrowser::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  void* answer = nullptr;
  if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) ||
      IsEqualIID(iid, IID_IWebBrowser) || IsEqualIID(iid, IID_IWebBrowserApp) ||
      IsEqualIID(iid, IID_IWebBrowser2)) {
    // COM wants the same pointer for IUnknown on each request. The class has several interface
    // bases, each with its own IUnknown, so one of them is chosen for good.
    answer = static_cast<IWebBrowser2*>(this);
  } else if (IsEqualIID(iid, IID_IOleObject)) {
    answer = static_cast<IOleObject*>(this);
  } else if (IsEqualIID(iid, IID_IOleWindow) || IsEqualIID(iid, IID_IOleInPlaceObject)) {
    // IOleWindow is the base of both in-place interfaces; this picks one of the two for it.
    answer = static_cast<IOleInPlaceObject*>(this);
  } else if (IsEqualIID(iid, IID_IOleInPlaceActiveObject)) {
    answer = static_cast<IOleInPlaceActiveObject*>(this);
  } else if (IsEqualIID(iid, IID_IViewObject)) {
    answer = static_cast<IViewObject*>(this);
  } else if (IsEqualIID(iid, IID_IConnectionPointContainer)) {
    answer = static_cast<IConnectionPointContainer*>(this);
  } else if (IsEqualIID(iid, IID_IRunnableObject)) {
    answer = static_cast<IRunnableObject*>(this);
  }
  *object = answer;
  if (answer == nullptr) return E_NOINTERFACE;
  AddRef();
  return S_OK;
}

ULONG WebBrowser::Release() {
  // The count is kept in a local, since the member is gone after the delete.
  const ULONG count = --references_;
  if (count == 0) delete this;
  return count;
}

HRESULT WebBrowser::GetTypeInfoCount(UINT* count) {
  // Zero type descriptions agrees with the refusal in GetTypeInfo.
  if (count == nullptr) return E_POINTER;
  *count = 0;
  return S_OK;
}

HRESULT WebBrowser::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
  if (info != nullptr) *info = nullptr;
  return E_NOTIMPL;
}

// Calls by name or dispatch id are refused, so a host has to call the interface's methods
// directly.
HRESULT WebBrowser::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) { return E_NOTIMPL; }

HRESULT WebBrowser::Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) {
  return E_NOTIMPL;
}

// --- navigation ---

HRESULT WebBrowser::Navigate(BSTR url, VARIANT* /*flags*/, VARIANT* /*frame*/,
                             VARIANT* /*postData*/, VARIANT* /*headers*/) {
  if (url == nullptr) return E_INVALIDARG;
  // Only the address counts; flags, frame, post data and headers are ignored. The length comes
  // from the BSTR, not from a terminator.
  return startNavigation(tstrings::toUtf8(url, SysStringLen(url)));
}

HRESULT WebBrowser::Navigate2(VARIANT* url, VARIANT* flags, VARIANT* frame, VARIANT* postData,
                              VARIANT* headers) {
  if (url == nullptr) return E_INVALIDARG;
  // This variant owns the string Navigate reads, so it has to live until that call returns.
  const ScopedVariant text = bstr(textOf(*url));
  return Navigate(V_BSTR(&text.get()), flags, frame, postData, headers);
}

HRESULT WebBrowser::Refresh() {
  journal(record("command", ", \"name\": \"refresh\", \"by\": \"Refresh\""));
  // A refresh loads at once instead of posting, and raises no events; before the first page there
  // is nothing to load.
  if (!url_.empty()) load(url_, false);
  return S_OK;
}

HRESULT WebBrowser::startNavigation(const std::string& url) {
  // The load is posted to the window, so a host has to activate the control before it navigates.
  if (window_ == nullptr) return E_FAIL;
  // The host is asked about each address, one within the shown page included, and the journal gets
  // its answer either way.
  const bool cancelled = beforeNavigate(url);
  journal(record("navigation", ", \"url\": " + jsonText(url) +
                                   ", \"cancelled\": " + (cancelled ? "true" : "false")));
  // A refused navigation is still a success to the caller; only the event's flag and the journal
  // tell of it.
  if (cancelled) return S_OK;
  // With "a.html" shown, "a.html#" or "a.html#top" stays in the document, while plain "a.html"
  // loads the page again.
  if (!url_.empty() && withoutFragment(url) == withoutFragment(url_) &&
      url.find('#') != std::string::npos) {
    return S_OK;  // within the document: nothing is loaded
  }
  // A second navigation before the message arrives replaces the address: the first message then
  // loads the newer one, and the second finds nothing pending.
  pendingUrl_ = url;
  PostMessageW(window_, kLoadMessage, 0, 0);
  return S_OK;
}

bool WebBrowser::beforeNavigate(const std::string& url) {
  ScopedVariant address = bstr(reportedAddress(url));
  VARIANT flags = plain(VT_I4);
  V_I4(&flags) = 0;
  ScopedVariant frame = bstr("");
  VARIANT postData = plain(VT_EMPTY);
  ScopedVariant headers = bstr("");
  VARIANT_BOOL cancel = VARIANT_FALSE;
  VARIANT cancelFlag = plain(VT_BYREF | VT_BOOL);
  // The sinks write their answer straight into this local through the reference. All of them share
  // it, so a later sink can change what an earlier one answered.
  V_BOOLREF(&cancelFlag) = &cancel;
  VARIANT browser = plain(VT_DISPATCH);
  V_DISPATCH(&browser) = static_cast<IWebBrowser2*>(this);
  // These stand in the event's declared order, the browser first; raise turns them round.
  std::vector<VARIANT> arguments{browser,
                                 byReference(const_cast<VARIANT*>(&address.get())),
                                 byReference(&flags),
                                 byReference(const_cast<VARIANT*>(&frame.get())),
                                 byReference(&postData),
                                 byReference(const_cast<VARIANT*>(&headers.get())),
                                 cancelFlag};
  raise(DISPID_BEFORENAVIGATE2, arguments);
  return cancel != VARIANT_FALSE;
}

void WebBrowser::raise(DISPID id, std::vector<VARIANT>& arguments) {
  // DISPPARAMS holds its arguments last to first, so callers may list them in their natural order.
  std::vector<VARIANT> reversed(arguments.rbegin(), arguments.rend());
  DISPPARAMS params{reversed.empty() ? nullptr : reversed.data(), nullptr,
                    static_cast<UINT>(reversed.size()), 0};
  // A sink may go (Unadvise) while an event is delivered.
  std::vector<IDispatch*> sinks;
  for (const Sink& sink : sinks_) {
    sink.sink->AddRef();
    sinks.push_back(sink.sink);
  }
  // Keeps the browser alive until all sinks are done, even if one of them lets go of the host's
  // last reference.
  AddRef();
  for (IDispatch* sink : sinks) {
    // The result is ignored: a sink that fails does not keep the event from the others.
    sink->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, nullptr, nullptr,
                 nullptr);
    sink->Release();
  }
  Release();
}

void WebBrowser::load(const std::string& url, bool events) {
  std::string html;
  if (!readResource(url, html)) {
    // The old page goes even though the new one cannot be read, so no document is left and the
    // ready state falls back to loading.
    unload();
    VARIANT browser = plain(VT_DISPATCH);
    V_DISPATCH(&browser) = static_cast<IWebBrowser2*>(this);
    ScopedVariant address = bstr(reportedAddress(url));
    ScopedVariant frame = bstr("");
    VARIANT status = plain(VT_I4);
    V_I4(&status) = kResourceNotFound;
    VARIANT_BOOL cancel = VARIANT_FALSE;
    VARIANT cancelFlag = plain(VT_BYREF | VT_BOOL);
    V_BOOLREF(&cancelFlag) = &cancel;
    std::vector<VARIANT> arguments{browser, byReference(const_cast<VARIANT*>(&address.get())),
                                   byReference(const_cast<VARIANT*>(&frame.get())),
                                   byReference(&status), cancelFlag};
    // A sink that sets the flag keeps the error page away. Without events nobody is asked, and the
    // journal then says the error page was shown.
    if (events) raise(DISPID_NAVIGATEERROR, arguments);
    journal(record("navigate-error", ", \"url\": " + jsonText(url) + ", \"errorPageShown\": " +
                                         (cancel != VARIANT_FALSE ? "false" : "true")));
    return;
  }
  unload();
  // Set only after unload, which journals the old page's last state under the old address.
  url_ = url;
  VARIANT browser = plain(VT_DISPATCH);
  V_DISPATCH(&browser) = static_cast<IWebBrowser2*>(this);
  ScopedVariant address = bstr(reportedAddress(url));
  std::vector<VARIANT> arguments{browser, byReference(const_cast<VARIANT*>(&address.get()))};
  // The host hears of the new page before its scripts run, and the settings are journalled after
  // this, so what it sets in the event is in the entry.
  if (events) raise(DISPID_NAVIGATECOMPLETE2, arguments);
  std::string settings;
  for (const auto& setting : bars_) {
    settings += ", " + jsonText(setting.first) + ": " + std::to_string(setting.second);
  }
  // Each setting was added with a leading ", ", and substr(2) drops the first of these.
  journal(record("load", ", \"page\": " + jsonText(pageName(url)) + ", \"url\": " + jsonText(url) +
                             ", \"silent\": " + (silent_ ? "true" : "false") + ", \"settings\": {" +
                             (settings.empty() ? "" : settings.substr(2)) + "}"));
  runPage(html);
  // Set after the page's scripts have run and before the event: timer messages leave a half-run
  // page alone, and a host asking in DocumentComplete finds the page complete.
  loaded_ = true;
  if (events) raise(DISPID_DOCUMENTCOMPLETE, arguments);
  journalShown("loaded");
}

void WebBrowser::runPage(const std::string& html) {
  scriptsStopped_ = false;
  // Has to be set before scripts run, because namedItem hands it out when the engine asks for
  // "__standin".
  standin_ = new StandinObject(*this);
  document_ = new PageDocument();
  engine_ = ScriptEngine::create(*this, {L"__standin"});
  // Without an engine there is no page to run; later dom calls answer with an error text and
  // get_Document gives null.
  if (engine_ == nullptr) return;
  std::string model;
  // The model has to run first, as each dom call below is a call of one of its functions.
  if (!readModule(L"DOM_JS", model) || !engine_->run(model, "dom.js")) {
    journal(record("engine-failure", ", \"step\": \"dom.js\""));
    return;
  }
  dom(L"__dom_load", {html, reportedAddress(url_)});
  ScopedVariant documentObject = engine_->call(L"__dom_document", {});
  ComPtr<IDispatch> global;
  *global.put() = engine_->global();
  // Attached before the page's first script, so a host called from that script already gets a
  // connected document.
  document_->attach(
      V_VT(&documentObject.get()) == VT_DISPATCH ? V_DISPATCH(&documentObject.get()) : nullptr,
      global.get());
  for (;;) {
    // Checked before each script: the host may have stopped the scripts after an error, and what a
    // script sets off may have unloaded the page.
    if (scriptsStopped_ || engine_ == nullptr) return;
    const std::string next = dom(L"__dom_nextScript", {});
    // The model answers "src " and an address or "text " and the script itself; the prefix is cut
    // off, four characters or five. Any other answer ends the loop.
    if (next.compare(0, 4, "src ") == 0) {
      const std::string source = next.substr(4);
      std::string text;
      if (readResource(source, text)) {
        engine_->run(text, source);
      } else {
        // A script that cannot be found is journalled and skipped; the scripts after it still run.
        journal(record("missing-script", ", \"url\": " + jsonText(source)));
      }
    } else if (next.compare(0, 5, "text ") == 0) {
      // A script within the page has no address of its own, so its errors are reported under the
      // page's.
      engine_->run(next.substr(5), url_);
    } else {
      break;
    }
  }
  // The load handlers run once the scripts are through. Their error comes back as text instead of
  // through the engine, so it is passed on here to be handled like the others.
  const std::string failed = dom(L"__dom_fireLoad", {});
  if (failed.compare(0, 6, "error:") == 0) onScriptError(ScriptError{failed.substr(7), url_});
}

void WebBrowser::unload() {
  // The last state is journalled while the engine can still answer; a page that has not finished
  // loading is left out.
  if (engine_ != nullptr && loaded_) journalShown("unloaded");
  for (const long timer : timers_) {
    if (window_ != nullptr) KillTimer(window_, static_cast<UINT_PTR>(timer));
  }
  // A timer message already in the queue finds its id gone from this set and is dropped.
  // nextTimer_ is not set back here, so the next page's timers get other ids.
  timers_.clear();
  loaded_ = false;
  shownText_.clear();
  if (document_ != nullptr) {
    // The host may hold the document longer than the browser does, so it is reset before the
    // browser's own reference goes.
    document_->reset();
    document_->Release();
    document_ = nullptr;
  }
  // The recorder carries the page's name, so the next page has to get a new one.
  external_.reset();
  if (engine_ != nullptr) {
    engine_->close();
    engine_->Release();
    engine_ = nullptr;
  }
  if (standin_ != nullptr) {
    standin_->detach();
    standin_->Release();
    standin_ = nullptr;
  }
}

std::string WebBrowser::dom(const wchar_t* function, const std::vector<std::string>& arguments) {
  // Failures come back as text starting with "error:", so callers have one form to test for, the
  // same the model's own functions use.
  if (engine_ == nullptr) return "error: no document";
  std::vector<ScopedVariant> values;
  for (const std::string& argument : arguments) values.push_back(bstr(argument));
  bool failed = false;
  const ScopedVariant value = engine_->call(function, values, &failed);
  if (failed) return "error: the document model has no " + tstrings::toUtf8(function);
  return textOf(value.get());
}

void WebBrowser::journalShown(const char* why) {
  if (engine_ == nullptr) return;
  journalShown(why, dom(L"__dom_shown", {}));
}

void WebBrowser::journalShown(const char* why, const std::string& shown) {
  if (shown != shownText_) {
    // This is what the player timer compares with: a text journalled here for another reason is
    // not journalled again as "changed".
    shownText_ = shown;
    if (window_ != nullptr) InvalidateRect(window_, nullptr, TRUE);
  }
  // Written even when the text is the same as before, as the reason and the focus may differ.
  journal(record("shown", ", \"page\": " + jsonText(pageName(url_)) +
                              ", \"why\": " + jsonText(why) +
                              ", \"focus\": " + jsonText(dom(L"__dom_focused", {})) +
                              ", \"lines\": " + jsonLines(shown)));
}

// --- what the page's scripts ask ---

IUnknown* WebBrowser::namedItem(const std::wstring& name) {
  // No reference is added here, unlike in external().
  if (name == L"__standin" && standin_ != nullptr) return static_cast<IDispatch*>(standin_);
  return nullptr;
}

void WebBrowser::onScriptError(const ScriptError& error) {
  char code[16];
  // The journal gets the code in hex: -2146823279 becomes "0x800a1391". Ten characters and the
  // terminator fit the buffer.
  wsprintfA(code, "0x%08lx", static_cast<unsigned long>(error.code));
  // The details stay in the model's event while the host is asked, so a host that reads them from
  // the page finds them; they are cleared after its answer.
  dom(L"__dom_setErrorEvent", {error.message, error.url, std::to_string(error.line),
                               std::to_string(error.character), std::to_string(error.code)});
  // The host is asked first, as the real control asks it; it answers
  // whether the page's scripts go on.
  bool answered = false;
  bool goOn = false;
  ComPtr<IOleCommandTarget> target;
  if (site_ && SUCCEEDED(site_->QueryInterface(IID_IOleCommandTarget, target.putVoid()))) {
    VARIANT in = plain(VT_UNKNOWN);
    // The document is only lent to the host for the call, so this variant is not cleared, while
    // the host's answer in `out` is.
    V_UNKNOWN(&in) = static_cast<IHTMLDocument2*>(document_);
    VARIANT out;
    VariantInit(&out);
    const HRESULT hr = target->Exec(&kDocHostCommandHandler, kShowScriptError, 0, &in, &out);
    // Only S_OK counts as an answer. The scripts then go on just when the host also gave back a
    // true boolean; an answer without one stops them.
    answered = hr == S_OK;
    goOn = answered && V_VT(&out) == VT_BOOL && V_BOOL(&out) != VARIANT_FALSE;
    VariantClear(&out);
  }
  dom(L"__dom_clearEvent", {});
  // Unanswered, the control's own dialog would ask the user, unless the
  // control was told to be silent.
  const bool dialog = !answered && !silent_;
  journal(record(
      "script-error",
      ", \"page\": " + jsonText(pageName(url_)) + ", \"message\": " + jsonText(error.message) +
          ", \"url\": " + jsonText(error.url) + ", \"line\": " + std::to_string(error.line) +
          ", \"character\": " + std::to_string(error.character) + ", \"code\": " + jsonText(code) +
          ", \"answered\": " + (answered ? "true" : "false") +
          ", \"dialog\": " + (dialog ? "true" : "false")));
  // runPage looks at this before each further script. An error the host did not answer leaves the
  // scripts running.
  if (answered && !goOn) scriptsStopped_ = true;
}

std::string WebBrowser::resource(const std::string& url) {
  std::string content;
  // A missing resource and an empty one look the same to the caller.
  if (!readResource(url, content)) return std::string();
  return content;
}

long WebBrowser::setTimer(long milliseconds) {
  // Zero stands for no timer: without a window nothing could fire it.
  if (window_ == nullptr) return 0;
  const long id = nextTimer_++;
  // At least one millisecond: a negative time would turn into a huge one when made unsigned.
  SetTimer(window_, static_cast<UINT_PTR>(id), static_cast<UINT>(std::max(1L, milliseconds)),
           nullptr);
  timers_.insert(id);
  return id;
}

void WebBrowser::clearTimer(long id) {
  // The erase tells whether the id is one of the page's, so a script cannot stop the player's
  // timer by passing its id.
  if (timers_.erase(id) != 0 && window_ != nullptr) KillTimer(window_, static_cast<UINT_PTR>(id));
}

// A page's own navigation takes the same way as the host's, so the event sinks can refuse it.
void WebBrowser::navigate(const std::string& url) { startNavigation(url); }

void WebBrowser::openWindow(const std::string& url) {
  VARIANT_BOOL cancel = VARIANT_FALSE;
  VARIANT cancelFlag = plain(VT_BYREF | VT_BOOL);
  V_BOOLREF(&cancelFlag) = &cancel;
  IDispatch* created = nullptr;
  VARIANT newBrowser = plain(VT_BYREF | VT_DISPATCH);
  V_DISPATCHREF(&newBrowser) = &created;
  VARIANT flags = plain(VT_I4);
  V_I4(&flags) = 0;
  ScopedVariant context = bstr(url_);
  ScopedVariant address = bstr(url);
  std::vector<VARIANT> arguments{newBrowser, cancelFlag, flags, context.get(), address.get()};
  raise(DISPID_NEWWINDOW3, arguments);
  // The older event, which carries no address, follows only when the first one was not cancelled.
  if (cancel == VARIANT_FALSE) {
    std::vector<VARIANT> older{newBrowser, cancelFlag};
    raise(DISPID_NEWWINDOW2, older);
  }
  if (created != nullptr) created->Release();
  journal(record("new-window", ", \"url\": " + jsonText(url) + ", \"cancelled\": " +
                                   (cancel != VARIANT_FALSE ? "true" : "false")));
}

void WebBrowser::alert(const std::string& text) {
  // No box is shown, so a page's script runs on without a user to close it.
  journal(
      record("alert", ", \"page\": " + jsonText(pageName(url_)) + ", \"text\": " + jsonText(text)));
}

IDispatch* WebBrowser::external() {
  // The host is asked once for a page and its answer kept until unload; if it gave nothing, the
  // next call asks again.
  if (!external_ && site_) {
    ComPtr<IDocHostUIHandler> handler;
    ComPtr<IDispatch> given;
    if (SUCCEEDED(site_->QueryInterface(IID_IDocHostUIHandler, handler.putVoid())) &&
        SUCCEEDED(handler->GetExternal(given.put())) && given) {
      *external_.put() = new ExternalRecorder(given.get(), pageName(url_));
    }
  }
  // The caller gets a reference of its own, or null when the host offers no object.
  if (external_) external_->AddRef();
  return external_.get();
}

// --- IWebBrowser2 properties ---

HRESULT WebBrowser::get_Document(IDispatch** document) {
  if (document == nullptr) return E_POINTER;
  *document = nullptr;
  // Having no document yet is not an error: the caller gets S_OK and null.
  if (document_ == nullptr || engine_ == nullptr) return S_OK;
  *document = static_cast<IHTMLDocument2*>(document_);
  document_->AddRef();
  return S_OK;
}

HRESULT WebBrowser::get_LocationURL(BSTR* url) {
  if (url == nullptr) return E_POINTER;
  const std::wstring wide = tstrings::toUtf16(reportedAddress(url_));
  *url = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
  return S_OK;
}

HRESULT WebBrowser::get_Busy(VARIANT_BOOL* busy) {
  if (busy == nullptr) return E_POINTER;
  *busy = !pendingUrl_.empty() ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

HRESULT WebBrowser::get_ReadyState(READYSTATE* state) {
  // Before the first page, too, the answer is loading, so a host should not wait for completeness
  // without having navigated.
  if (state == nullptr) return E_POINTER;
  *state = loaded_ ? READYSTATE_COMPLETE : READYSTATE_LOADING;
  return S_OK;
}

HRESULT WebBrowser::get_HWND(SHANDLE_PTR* window) {
  if (window != nullptr) *window = 0;
  return E_FAIL;  // a control in place has no frame window of its own
}

HRESULT WebBrowser::put_Silent(VARIANT_BOOL silent) {
  // Recorded for the journal; onScriptError uses it to tell whether the real control would have
  // shown its dialog.
  silent_ = silent != VARIANT_FALSE;
  return S_OK;
}

HRESULT WebBrowser::get_Silent(VARIANT_BOOL* silent) {
  if (silent == nullptr) return E_POINTER;
  *silent = silent_ ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

HRESULT WebBrowser::put_Visible(VARIANT_BOOL visible) {
  visible_ = visible != VARIANT_FALSE;
  return S_OK;
}

HRESULT WebBrowser::get_Visible(VARIANT_BOOL* visible) {
  if (visible == nullptr) return E_POINTER;
  *visible = visible_ ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

HRESULT WebBrowser::put_MenuBar(VARIANT_BOOL shown) {
  // This and the setters after it change nothing on screen; the values are kept by name for the
  // next "load" entry.
  bars_["menuBar"] = shown != VARIANT_FALSE;
  return S_OK;
}

HRESULT WebBrowser::put_AddressBar(VARIANT_BOOL shown) {
  bars_["addressBar"] = shown != VARIANT_FALSE;
  return S_OK;
}

HRESULT WebBrowser::put_StatusBar(VARIANT_BOOL shown) {
  bars_["statusBar"] = shown != VARIANT_FALSE;
  return S_OK;
}

HRESULT WebBrowser::put_ToolBar(int shown) {
  // The host's number is kept as it is, not brought down to true or false.
  bars_["toolBar"] = shown;
  return S_OK;
}

HRESULT WebBrowser::put_RegisterAsBrowser(VARIANT_BOOL registered) {
  bars_["registerAsBrowser"] = registered != VARIANT_FALSE;
  return S_OK;
}

HRESULT WebBrowser::put_RegisterAsDropTarget(VARIANT_BOOL registered) {
  bars_["registerAsDropTarget"] = registered != VARIANT_FALSE;
  return S_OK;
}

// --- IOleObject ---

HRESULT WebBrowser::SetClientSite(IOleClientSite* site) {
  // put() gives access to the bare pointer, and storing into that takes no reference, so one is
  // added by hand first.
  if (site != nullptr) site->AddRef();
  *site_.put() = site;
  return S_OK;
}

HRESULT WebBrowser::GetClientSite(IOleClientSite** site) {
  if (site == nullptr) return E_POINTER;
  *site = site_.get();
  if (*site != nullptr) (*site)->AddRef();
  return S_OK;
}

HRESULT WebBrowser::Close(DWORD /*option*/) {
  // The page goes while the window is still there, so its timers can be killed.
  unload();
  ComPtr<IOleInPlaceSite> inPlace;
  if (site_) site_->QueryInterface(IID_IOleInPlaceSite, inPlace.putVoid());
  // The host hears of the steps in the reverse order of activation: first the user interface, then
  // the place, and only then is the window destroyed.
  if (uiActive_ && inPlace) inPlace->OnUIDeactivate(FALSE);
  uiActive_ = false;
  if (window_ != nullptr) {
    if (inPlace) inPlace->OnInPlaceDeactivate();
    // window_ is still set here, so WM_DESTROY reaches onMessage, which stops the player's timer.
    DestroyWindow(window_);
    window_ = nullptr;
  }
  return S_OK;
}

HRESULT WebBrowser::GetMoniker(DWORD, DWORD, IMoniker** moniker) {
  if (moniker != nullptr) *moniker = nullptr;
  return E_NOTIMPL;
}

HRESULT WebBrowser::GetClipboardData(DWORD, IDataObject** data) {
  if (data != nullptr) *data = nullptr;
  return E_NOTIMPL;
}

HRESULT WebBrowser::DoVerb(LONG verb, LPMSG, IOleClientSite* site, LONG, HWND parent,
                           LPCRECT position) {
  // A site passed with the verb is used only if none was set before.
  if (site != nullptr && !site_) SetClientSite(site);
  if (!site_) return E_UNEXPECTED;
  if (verb == OLEIVERB_HIDE) {
    if (window_ != nullptr) ShowWindow(window_, SW_HIDE);
    return S_OK;
  }
  if (verb != OLEIVERB_INPLACEACTIVATE && verb != OLEIVERB_UIACTIVATE && verb != OLEIVERB_SHOW &&
      verb != OLEIVERB_PRIMARY) {
    return OLEOBJ_S_INVALIDVERB;
  }
  ComPtr<IOleInPlaceSite> inPlace;
  HRESULT hr = site_->QueryInterface(IID_IOleInPlaceSite, inPlace.putVoid());
  if (FAILED(hr)) return hr;
  ComPtr<IOleInPlaceFrame> frame;
  ComPtr<IOleInPlaceUIWindow> document;
  // The window is made once, by the first activating verb; later verbs only come to the
  // user-interface part below.
  if (window_ == nullptr) {
    if (inPlace->CanInPlaceActivate() != S_OK) return E_FAIL;
    inPlace->OnInPlaceActivate();
    RECT where = position != nullptr ? *position : RECT{};
    RECT clip = where;
    OLEINPLACEFRAMEINFO info{};
    info.cb = sizeof info;
    // The host may correct both rectangles, so the window is made from what comes back, not from
    // the position passed in.
    hr = inPlace->GetWindowContext(frame.put(), document.put(), &where, &clip, &info);
    if (FAILED(hr)) return hr;
    HWND owner = parent;
    // The parent passed with the verb comes first; the site's window is asked for only without
    // one.
    if (owner == nullptr) inPlace->GetWindow(&owner);
    if (!createWindow(owner, where)) return E_FAIL;
    // What the host asks of the page's look, as the real control reads it.
    ComPtr<IDocHostUIHandler> handler;
    if (SUCCEEDED(site_->QueryInterface(IID_IDocHostUIHandler, handler.putVoid()))) {
      DOCHOSTUIINFO hostInfo{};
      hostInfo.cbSize = sizeof hostInfo;
      if (SUCCEEDED(handler->GetHostInfo(&hostInfo))) {
        journal(record("host-info", ", \"flags\": " + std::to_string(hostInfo.dwFlags)));
      }
    }
  }
  if (verb == OLEIVERB_UIACTIVATE && !uiActive_) {
    // Set before the host is told, so a verb it sends from within that call does not activate a
    // second time.
    uiActive_ = true;
    inPlace->OnUIActivate();
    // The frame is already known if the window was made just now; for an older window the host is
    // asked again.
    if (!frame) {
      RECT where{};
      RECT clip{};
      OLEINPLACEFRAMEINFO info{};
      info.cb = sizeof info;
      inPlace->GetWindowContext(frame.put(), document.put(), &where, &clip, &info);
    }
    // Makes this object the frame's active one, to which a host passes keys through
    // TranslateAccelerator.
    if (frame) frame->SetActiveObject(static_cast<IOleInPlaceActiveObject*>(this), L"");
    SetFocus(window_);
  }
  return S_OK;
}

HRESULT WebBrowser::EnumVerbs(IEnumOLEVERB** verbs) {
  if (verbs != nullptr) *verbs = nullptr;
  return E_NOTIMPL;
}

HRESULT WebBrowser::GetUserClassID(CLSID* id) {
  if (id == nullptr) return E_POINTER;
  *id = CLSID_WebBrowser;
  return S_OK;
}

HRESULT WebBrowser::GetUserType(DWORD, LPOLESTR* name) {
  if (name != nullptr) *name = nullptr;
  // Sends the caller to the registry for the name.
  return OLE_S_USEREG;
}

HRESULT WebBrowser::Advise(IAdviseSink*, DWORD* cookie) {
  if (cookie != nullptr) *cookie = 0;
  return E_NOTIMPL;
}

HRESULT WebBrowser::EnumAdvise(IEnumSTATDATA** advise) {
  if (advise != nullptr) *advise = nullptr;
  return E_NOTIMPL;
}

HRESULT WebBrowser::GetMiscStatus(DWORD, DWORD* status) {
  // Among other things this tells the host to set the client site before anything else, which
  // DoVerb relies on.
  if (status == nullptr) return E_POINTER;
  *status = OLEMISC_SETCLIENTSITEFIRST | OLEMISC_ACTIVATEWHENVISIBLE | OLEMISC_INSIDEOUT |
            OLEMISC_CANTLINKINSIDE | OLEMISC_RECOMPOSEONRESIZE;
  return S_OK;
}

// --- IOleWindow, IOleInPlaceObject, IOleInPlaceActiveObject ---

HRESULT WebBrowser::GetWindow(HWND* window) {
  if (window == nullptr) return E_POINTER;
  *window = window_;
  return window_ != nullptr ? S_OK : E_FAIL;
}

HRESULT WebBrowser::InPlaceDeactivate() {
  // The user interface goes before the place. The page and the window stay until Close.
  UIDeactivate();
  ComPtr<IOleInPlaceSite> inPlace;
  if (site_ && SUCCEEDED(site_->QueryInterface(IID_IOleInPlaceSite, inPlace.putVoid()))) {
    inPlace->OnInPlaceDeactivate();
  }
  return S_OK;
}

HRESULT WebBrowser::UIDeactivate() {
  if (!uiActive_) return S_OK;
  // Cleared before the site is told, so a call back into this method finds nothing left to do.
  uiActive_ = false;
  ComPtr<IOleInPlaceSite> inPlace;
  if (site_ && SUCCEEDED(site_->QueryInterface(IID_IOleInPlaceSite, inPlace.putVoid()))) {
    inPlace->OnUIDeactivate(FALSE);
  }
  return S_OK;
}

HRESULT WebBrowser::SetObjectRects(LPCRECT position, LPCRECT /*clip*/) {
  if (position == nullptr) return E_POINTER;
  position_ = *position;
  if (window_ != nullptr) {
    // A rectangle gives edges and the call wants sizes: left 10 and right 310 make a width of 300.
    MoveWindow(window_, position_.left, position_.top, position_.right - position_.left,
               position_.bottom - position_.top, TRUE);
  }
  return S_OK;
}

HRESULT WebBrowser::TranslateAccelerator(LPMSG message) {
  if (message == nullptr) return E_POINTER;
  // S_OK says the key is used up; S_FALSE leaves it to the host's loop, which can then deliver it
  // to the window.
  return handleKey(*message, true) ? S_OK : S_FALSE;
}

bool WebBrowser::handleKey(const MSG& message, bool accelerator) {
  // A key can come here twice: from the host's loop as an accelerator and, if unused there, as the
  // window's message with `accelerator` false. Other messages, key releases among them, are not
  // handled.
  if (message.message != WM_KEYDOWN && message.message != WM_SYSKEYDOWN) return false;
  const UINT key = static_cast<UINT>(message.wParam);
  const bool control = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
  const bool alt = (GetKeyState(VK_MENU) & 0x8000) != 0 || message.message == WM_SYSKEYDOWN;
  if (accelerator) {
    // The host has the first word on every key, as with the real control.
    ComPtr<IDocHostUIHandler> handler;
    if (site_ && SUCCEEDED(site_->QueryInterface(IID_IDocHostUIHandler, handler.putVoid())) &&
        handler->TranslateAccelerator(const_cast<MSG*>(&message), nullptr, 0) == S_OK) {
      return true;
    }
  }
  const char* command = browserCommand(key, control, alt);
  // Only Backspace makes the page be asked for its focus. In a text field the key then falls
  // through as unused, so no "back" is journalled.
  if (command != nullptr && key == VK_BACK && isTextField(dom(L"__dom_focused", {}))) {
    command = nullptr;  // a text field's own Backspace
  }
  if (command != nullptr) {
    journal(record("command", ", \"name\": " + jsonText(command) + ", \"page\": " +
                                  jsonText(pageName(url_)) + ", \"key\": " + std::to_string(key)));
    if (std::string(command) == "refresh" && !url_.empty()) {
      load(url_, false);  // a refresh raises no navigation events
    } else if (std::string(command) == "new-window") {
      openWindow(url_);
    }
    // The other commands, such as "back" or "print", are only journalled, but the key still counts
    // as used.
    return true;
  }
  // Tab is given to the page only on the accelerator pass, Enter and Space only on the window's,
  // so the page gets each key press once. An empty answer means the page took it.
  if (key == VK_TAB && accelerator) return dom(L"__dom_key", {"Tab"}).empty();
  if (!accelerator && (key == VK_RETURN || key == VK_SPACE)) {
    return dom(L"__dom_key", {key == VK_RETURN ? "Enter" : "Space"}).empty();
  }
  return false;
}

bool WebBrowser::pressKey(const std::string& name) {
  std::string rest = name;
  bool control = false;
  bool alt = false;
  bool shift = false;
  // Modifiers may come in any order: "Ctrl+Shift+F5" sets control and shift and leaves "F5".
  for (;;) {
    if (rest.compare(0, 5, "Ctrl+") == 0) {
      control = true;
      rest.erase(0, 5);
    } else if (rest.compare(0, 4, "Alt+") == 0) {
      alt = true;
      rest.erase(0, 4);
    } else if (rest.compare(0, 6, "Shift+") == 0) {
      shift = true;
      rest.erase(0, 6);
    } else {
      break;
    }
  }
  UINT key = 0;
  for (const KeyName& known : kKeys) {
    if (rest == known.name) key = known.key;
  }
  // The key codes of letters and digits are their upper-case characters, so "R" is 82; a small "r"
  // is not a known key.
  if (key == 0 && rest.size() == 1 &&
      ((rest[0] >= 'A' && rest[0] <= 'Z') || (rest[0] >= '0' && rest[0] <= '9'))) {
    key = static_cast<UINT>(rest[0]);
  }
  if (key == 0 || window_ == nullptr) return false;
  journal(
      record("key", ", \"name\": " + jsonText(name) + ", \"page\": " + jsonText(pageName(url_))));
  // The key goes where the user's would: to the focused browser, through
  // the host's message loop, with the modifiers down as the thread sees
  // them until it has been handled.
  SetFocus(window_);
  // Static because the posted message reads it after this function has returned.
  static BYTE saved[256];
  BYTE state[256];
  GetKeyboardState(saved);
  GetKeyboardState(state);
  // Both the general and the left-hand key are marked, 0x80 being the bit for "down"; handleKey
  // reads the general one.
  if (control) state[VK_CONTROL] = state[VK_LCONTROL] = 0x80;
  if (alt) state[VK_MENU] = state[VK_LMENU] = 0x80;
  if (shift) state[VK_SHIFT] = state[VK_LSHIFT] = 0x80;
  SetKeyboardState(state);
  const UINT scan = MapVirtualKeyW(key, 0 /*MAPVK_VK_TO_VSC*/);
  // The layout of a key message's lParam: repeat count 1, the scan code from bit 16, bit 29 for
  // Alt. A scan code of 0x0E gives 0x000E0001 for down and, with bits 30 and 31, 0xC00E0001 for
  // up.
  const LPARAM down = 1 | (static_cast<LPARAM>(scan) << 16) | (alt ? (1 << 29) : 0);
  const LPARAM up = down | (static_cast<LPARAM>(1) << 30) | (static_cast<LPARAM>(1) << 31);
  // Posted, not sent, so that the host's loop sees the key and can offer it to
  // TranslateAccelerator first.
  PostMessageW(window_, alt ? WM_SYSKEYDOWN : WM_KEYDOWN, key, down);
  PostMessageW(window_, alt ? WM_SYSKEYUP : WM_KEYUP, key, up);
  // Posted last: messages come in the order posted, so the modifiers stay down until both key
  // messages have been handled.
  PostMessageW(window_, kReleaseKeysMessage, 0, reinterpret_cast<LPARAM>(saved));
  return true;
}

// --- IViewObject ---

HRESULT WebBrowser::SetAdvise(DWORD, DWORD, IAdviseSink* sink) {
  if (sink != nullptr) sink->AddRef();
  *viewSink_.put() = sink;
  return S_OK;
}

HRESULT WebBrowser::GetAdvise(DWORD*, DWORD*, IAdviseSink** sink) {
  if (sink != nullptr) {
    *sink = viewSink_.get();
    if (*sink != nullptr) (*sink)->AddRef();
  }
  return S_OK;
}

// --- IConnectionPointContainer, IRunnableObject ---

HRESULT WebBrowser::EnumConnectionPoints(IEnumConnectionPoints** points) {
  if (points != nullptr) *points = nullptr;
  return E_NOTIMPL;
}

HRESULT WebBrowser::FindConnectionPoint(REFIID iid, IConnectionPoint** point) {
  if (point == nullptr) return E_POINTER;
  *point = nullptr;
  if (!IsEqualIID(iid, DIID_DWebBrowserEvents2)) return CONNECT_E_NOCONNECTION;
  *point = &eventPoint_;
  // The point shares the browser's count, so this is the reference the caller will release through
  // it.
  AddRef();
  return S_OK;
}

HRESULT WebBrowser::GetRunningClass(CLSID* id) { return GetUserClassID(id); }

// --- the window ---

bool WebBrowser::createWindow(HWND parent, const RECT& position) {
  // The class is registered once for the process, on the first call; if that fails, later calls
  // fail as well.
  static const ATOM registered = [] {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = windowProc;
    windowClass.hInstance = module();
    windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
    windowClass.lpszClassName = kWindowClass;
    return RegisterClassExW(&windowClass);
  }();
  if (registered == 0) return false;
  parent_ = parent;
  position_ = position;
  // The last argument brings this object to windowProc in WM_NCCREATE. window_ is not set until
  // the call returns, so the messages sent during creation get the default handling.
  window_ = CreateWindowExW(0, kWindowClass, L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, position.left,
                            position.top, position.right - position.left,
                            position.bottom - position.top, parent, nullptr, module(), this);
  if (window_ == nullptr) return false;
  SetTimer(window_, kPlayerTimer, kPlayerPeriodMs, nullptr);
  return true;
}

LRESULT CALLBACK WebBrowser::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* browser = reinterpret_cast<WebBrowser*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  // True during creation and once the destructor has cleared window_; such messages must not reach
  // the object.
  if (browser == nullptr || browser->window_ != window) {
    return DefWindowProcW(window, message, wParam, lParam);
  }
  // Handling a message may make the host drop its last reference. This one keeps the object until
  // the result is in; after the release it is not touched again.
  browser->AddRef();
  const LRESULT result = browser->onMessage(message, wParam, lParam);
  browser->Release();
  return result;
}

LRESULT WebBrowser::onMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case kLoadMessage: {
      const std::string url = pendingUrl_;
      // Cleared before the load, so that an address a script navigates to meanwhile is kept for
      // its own message.
      pendingUrl_.clear();
      if (!url.empty()) load(url, true);
      return 0;
    }
    case kReleaseKeysMessage:
      // The pointer is the key state pressKey saved.
      SetKeyboardState(reinterpret_cast<BYTE*>(lParam));
      return 0;
    case WM_TIMER:
      if (wParam == kPlayerTimer) {
        if (loaded_) {
          const std::string shown = dom(L"__dom_shown", {});
          if (shown != shownText_) journalShown("changed", shown);
        }
        // Called even without a loaded page, as the player's time limit has to run on while a page
        // fails to come.
        StepPlayer::instance().tick(*this);
      } else {
        const long id = static_cast<long>(wParam);
        // Windows timers repeat while the page's fire once, so it is killed before its handler
        // runs.
        KillTimer(window_, wParam);
        // An id no longer in the set belongs to a cleared timer or an earlier page, whose message
        // was still queued.
        if (timers_.erase(id) != 0) {
          const std::string failed = dom(L"__dom_fireTimer", {std::to_string(id)});
          if (failed.compare(0, 6, "error:") == 0) {
            onScriptError(ScriptError{failed.substr(7), url_});
          }
        }
      }
      return 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
      MSG key{window_, message, wParam, lParam, 0, {}};
      // A key nobody used goes on to the default procedure, which handles the system keys.
      if (handleKey(key, false)) return 0;
      break;
    }
    case WM_LBUTTONDOWN:
      // The mouse only brings the focus; clicks on elements come from the step player through the
      // document model.
      SetFocus(window_);
      return 0;
    case WM_PAINT:
      paint();
      return 0;
    case WM_DESTROY:
      KillTimer(window_, kPlayerTimer);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window_, message, wParam, lParam);
}

void WebBrowser::paint() {
  PAINTSTRUCT paint;
  // Has to be paired with EndPaint even if nothing were drawn: it marks the area as painted,
  // without which WM_PAINT would keep coming.
  const HDC dc = BeginPaint(window_, &paint);
  RECT area;
  GetClientRect(window_, &area);
  FillRect(dc, &area, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  InflateRect(&area, -8, -8);
  // Draws the text last journalled instead of asking the page, so painting runs no script.
  const std::wstring text = tstrings::toUtf16(shownText_);
  SetBkMode(dc, TRANSPARENT);
  const HGDIOBJ font = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &area, DT_LEFT | DT_WORDBREAK);
  // The earlier font goes back before the device context is given up.
  SelectObject(dc, font);
  EndPaint(window_, &paint);
}

}  // namespace standin
