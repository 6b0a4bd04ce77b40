/*
 * Checks the browser control from outside: its COM interfaces, its answers to the document host,
 * its event handling and its script calls. The first group of tests builds a bare control with no
 * browser, so reference counts can be followed exactly. The hosted group puts a real browser in a
 * window of the test's own thread and mostly feeds events straight into the control's sink, so
 * that each test picks the arguments. EventCall builds those arguments, PropertyBag plays the
 * page's script objects, and RecordingHandler notes what comes through to the page's side. Most
 * results are read from captured log records, so a change to a log text in the control also needs
 * a change here. Each control starts with the creator's reference, which destroy() drops.
 */
#include "html/browser_control.h"

#include <gtest/gtest.h>

#include <exdispid.h>
#include <servprov.h>

#include <atomic>
#include <deque>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/base/tstrings.h"
#include "html/browser_window.h"
#include "html/window_handler.h"
#include "platform/message_pump.h"
#include "platform/sys_error.h"
#include "support/log_capture.h"

namespace {

using test_support::ParsedLogRecord;
using test_support::ScopedLogCapture;

// The function name that a log record carries when Invoke caught an exception; it tells such a
// record from other errors logged during the same event.
constexpr char kEventSite[] = "ui::BrowserControl::Invoke";

// Stands in for a page's handler and keeps what it was told. The vector has no lock, so it may be
// read only on the thread that delivers the events; a test waiting on another thread has to poll
// errorCount.
class RecordingHandler : public ui::WindowHandler {
 public:
  void onLoadComplete() override {
    // Thrown before the counter moves, so a failed load never shows up in loads.
    if (throwOnLoad) throw std::runtime_error("the page broke");
    ++loads;
  }
  void onNavigateError(VARIANT& status) override {
    // -1 marks a status that did not arrive as a VT_I4, so a comparison with the expected code
    // fails instead of reading the wrong member of the union.
    errors.push_back(V_VT(&status) == VT_I4 ? V_I4(&status) : -1);
    // Raised after the push, so a thread that sees the new count knows the call has got past
    // recording its code.
    ++errorCount;
  }

  bool throwOnLoad = false;
  std::atomic<int> loads{0};
  std::vector<LONG> errors;
  std::atomic<int> errorCount{0};  // for a handler called on another thread
};

// An event's arguments as the browser lays them out: the declared
// parameters last first, most of them by reference.
class EventCall {
 public:
  EventCall() = default;
  // A copy would hold variants that point at the cancel flag, the object slot and the targets of
  // the first call, hence no copying.
  EventCall(const EventCall&) = delete;
  EventCall& operator=(const EventCall&) = delete;
  // Clearing a by-reference variant leaves its target alone. The first loop therefore frees only
  // strings passed by value, and the strings behind references need the second loop.
  ~EventCall() {
    for (VARIANT& value : declared_) VariantClear(&value);
    for (VARIANT& value : targets_) VariantClear(&value);
  }

  // In the order the event declares them.
  EventCall& object() { return plain(VT_DISPATCH); }
  // An out parameter: the address of an empty slot in which a sink could return a browser for the
  // new window.
  EventCall& objectOut() {
    VARIANT value;
    VariantInit(&value);
    V_VT(&value) = VT_BYREF | VT_DISPATCH;
    V_DISPATCHREF(&value) = &newObject_;
    declared_.push_back(value);
    return *this;
  }
  // The string sits in a target variant and the argument only points to it (VT_BYREF |
  // VT_VARIANT), so the sink must follow one reference before it finds the BSTR.
  EventCall& text(const std::wstring& value) {
    VARIANT& target = target_(VT_BSTR);
    V_BSTR(&target) = SysAllocString(value.c_str());
    return reference(target);
  }
  EventCall& number(LONG value) {
    VARIANT& target = target_(VT_I4);
    V_I4(&target) = value;
    return reference(target);
  }
  // A reference to an empty variant, as for a navigation without post data: the argument is there,
  // its value is not.
  EventCall& nothing() { return reference(target_(VT_EMPTY)); }
  // The sink answers through this pointer. The flag starts as false, so cancelled() is true only
  // after the sink wrote to it.
  EventCall& cancel() {
    VARIANT value;
    VariantInit(&value);
    V_VT(&value) = VT_BYREF | VT_BOOL;
    V_BOOLREF(&value) = &cancel_;
    declared_.push_back(value);
    return *this;
  }
  // plain() sets just the type of a string argument; the pointer has to be filled in at once,
  // before the destructor could clear it.
  EventCall& plainText(const std::wstring& value) {
    plain(VT_BSTR);
    V_BSTR(&declared_.back()) = SysAllocString(value.c_str());
    return *this;
  }
  EventCall& plainNumber(LONG value) {
    plain(VT_I4);
    V_I4(&declared_.back()) = value;
    return *this;
  }

  // Turns the declared order round, since IDispatch expects the last parameter at index 0. Of the
  // seven arguments of beforeNavigate2, the cancel flag lands at 0, the URL at 5 and the browser
  // at 6. The reversed variants are flat copies: declared_ still owns the strings, so the copies
  // must not be cleared.
  HRESULT invoke(IDispatch* sink, DISPID id) {
    std::vector<VARIANT> reversed(declared_.rbegin(), declared_.rend());
    // All arguments are positional: the null pointer and the closing 0 say that there are no named
    // ones.
    DISPPARAMS params{reversed.empty() ? nullptr : reversed.data(), nullptr,
                      static_cast<UINT>(reversed.size()), 0};
    return sink->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, nullptr,
                        nullptr, nullptr);
  }
  // Compares with VARIANT_TRUE, which is -1: a sink that wrote 1 would not count as having
  // cancelled.
  bool cancelled() const { return cancel_ == VARIANT_TRUE; }

 private:
  EventCall& plain(VARTYPE type) {
    VARIANT value;
    VariantInit(&value);
    V_VT(&value) = type;
    // VariantClear releases a dispatch pointer that is not null, and VariantInit promises nothing
    // about the value, so it is set to null here.
    if (type == VT_DISPATCH) V_DISPATCH(&value) = nullptr;
    declared_.push_back(value);
    return *this;
  }
  // The returned reference stays valid while more targets are added, because a deque does not move
  // its elements when it grows at the end. In a vector, earlier arguments would be left pointing
  // at freed memory.
  VARIANT& target_(VARTYPE type) {
    targets_.emplace_back();
    VariantInit(&targets_.back());
    V_VT(&targets_.back()) = type;
    return targets_.back();
  }
  EventCall& reference(VARIANT& target) {
    VARIANT value;
    VariantInit(&value);
    V_VT(&value) = VT_BYREF | VT_VARIANT;
    V_VARIANTREF(&value) = &target;
    declared_.push_back(value);
    return *this;
  }

  std::vector<VARIANT> declared_;
  std::deque<VARIANT> targets_;  // what by-reference arguments point to; never moves
  VARIANT_BOOL cancel_ = VARIANT_FALSE;
  IDispatch* newObject_ = nullptr;
};

// (browser, URL, flags, target frame, post data, headers, cancel)
void beforeNavigate2(EventCall& call, const std::wstring& url) {
  // Seven arguments, with the cancel flag declared last and so first in the array that the sink
  // sees.
  call.object().text(url).number(0).text(L"").nothing().text(L"").cancel();
}

// (browser, URL, frame, status code, cancel)
void navigateError(EventCall& call, const std::wstring& url, LONG status) {
  // Five arguments; in the sink's array they are the cancel flag at 0, the status at 1, the frame
  // at 2, the URL at 3 and the browser at 4.
  call.object().text(url).text(L"").number(status).cancel();
}

// Widens char by char, which is right for ASCII text only.
std::wstring wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

// Picks out one level, so that a test can count warnings or errors whatever else was logged
// meanwhile.
std::vector<ParsedLogRecord> recordsAt(const ScopedLogCapture& log, const std::string& level) {
  std::vector<ParsedLogRecord> found;
  for (const auto& record : log.records()) {
    if (record.level == level) found.push_back(record);
  }
  return found;
}

// A text shorter than the prefix is no error: compare() takes what there is and reports a
// difference.
bool startsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

// --- The COM object on its own, without a browser ---

TEST(BrowserControlTest, QueryInterfaceAnswersEachInterfaceOfTheSiteWithAReference) {
  // On the heap, because the destructor is private: the object can go only through its last
  // Release.
  auto* control = new ui::BrowserControl();
  const struct {
    const char* name;
    const IID& iid;
    // The control has several COM bases at different addresses, so each case names the exact base
    // pointer. IUnknown, IOleWindow and IDispatch are reached through a chosen base; for IUnknown
    // it must be the same one every time, as COM compares objects by that pointer.
    void* expected;
  } cases[] = {
      {"IUnknown", IID_IUnknown, static_cast<IOleClientSite*>(control)},
      {"IOleClientSite", IID_IOleClientSite, static_cast<IOleClientSite*>(control)},
      {"IOleInPlaceSite", IID_IOleInPlaceSite, static_cast<IOleInPlaceSite*>(control)},
      {"IOleWindow", IID_IOleWindow, static_cast<IOleInPlaceSite*>(control)},
      {"IOleInPlaceFrame", IID_IOleInPlaceFrame, static_cast<IOleInPlaceFrame*>(control)},
      {"IOleInPlaceUIWindow", IID_IOleInPlaceUIWindow, static_cast<IOleInPlaceFrame*>(control)},
      {"IAdviseSink", IID_IAdviseSink, static_cast<IAdviseSink*>(control)},
      {"DWebBrowserEvents2", DIID_DWebBrowserEvents2, static_cast<DWebBrowserEvents2*>(control)},
      {"IDispatch", IID_IDispatch, static_cast<DWebBrowserEvents2*>(control)},
      {"IDocHostUIHandler", IID_IDocHostUIHandler, static_cast<IDocHostUIHandler*>(control)},
      {"IOleObject", IID_IOleObject, nullptr},
      {"IConnectionPointContainer", IID_IConnectionPointContainer, nullptr},
      {"IServiceProvider", IID_IServiceProvider, nullptr},
      {"IOleCommandTarget", IID_IOleCommandTarget, static_cast<IOleCommandTarget*>(control)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts as a pointer that is not null, so the null expected for a refused interface must have
    // been written by QueryInterface.
    void* answer = &answer;
    const HRESULT hr = control->QueryInterface(c.iid, &answer);
    EXPECT_EQ(c.expected, answer);
    if (c.expected == nullptr) {
      EXPECT_EQ(E_NOINTERFACE, hr);
      continue;
    }
    EXPECT_EQ(S_OK, hr);
    if (answer != nullptr) {
      // One left is the creator's. The cast from void* holds because every COM interface starts
      // with the methods of IUnknown.
      EXPECT_EQ(1u, static_cast<IUnknown*>(answer)->Release());  // exactly one reference added
    }
  }
  EXPECT_EQ(E_POINTER, control->QueryInterface(IID_IUnknown, nullptr));
  control->destroy();
}

// An automation object with named properties, as the page's document,
// window and error event are to the host. Lives on the test's stack.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
class PropertyBag final : public IDispatch {
 public:
  // A name and its value share an index in the two containers, so they may only be added together.
  // The value is copied: a string is duplicated and an object gets one more reference.
  void set(const std::wstring& name, const VARIANT& value) {
    names_.push_back(name);
    values_.emplace_back();
    VariantCopy(values_.back().put(), const_cast<VARIANT*>(&value));
  }
  void setText(const std::wstring& name, const std::wstring& text) {
    VARIANT value;
    V_VT(&value) = VT_BSTR;
    V_BSTR(&value) = SysAllocString(text.c_str());
    set(name, value);
    // The bag has its own copy of the string, so this one must be freed here.
    VariantClear(&value);
  }
  void setNumber(const std::wstring& name, LONG number) {
    VARIANT value;
    V_VT(&value) = VT_I4;
    V_I4(&value) = number;
    set(name, value);
  }
  // The local variant borrows the pointer without a reference and is therefore not cleared;
  // clearing it would release a reference that nobody took.
  void setObject(const std::wstring& name, IDispatch* object) {
    VARIANT value;
    V_VT(&value) = VT_DISPATCH;
    V_DISPATCH(&value) = object;
    set(name, value);  // the copy holds a reference
  }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch)) {
      *object = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  // Only counts. The bag lives on the stack, so Release must not delete it even at 0; the tests
  // read the count to find references left behind.
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
  ULONG STDMETHODCALLTYPE Release() override { return --references; }
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  // An id is the index plus one: the first name set gets 1, the second 2. That leaves 0 and the
  // negative ids, which automation reserves, unused. Names must match in letter case, and the
  // first unknown name ends the lookup.
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID,
                                          DISPID* ids) override {
    for (UINT i = 0; i < count; ++i) {
      ids[i] = DISPID_UNKNOWN;
      for (std::size_t n = 0; n < names_.size(); ++n) {
        if (names_[n] == names[i]) ids[i] = static_cast<DISPID>(n + 1);
      }
      if (ids[i] == DISPID_UNKNOWN) return DISP_E_UNKNOWNNAME;
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS*,
                                   VARIANT* result, EXCEPINFO*, UINT*) override {
    // Testing for ids below 1 first keeps a negative id out of the unsigned comparison. Id 1 reads
    // values_[0].
    if (id < 1 || static_cast<std::size_t>(id) > values_.size()) return DISP_E_MEMBERNOTFOUND;
    if ((flags & DISPATCH_PROPERTYGET) == 0) return DISP_E_MEMBERNOTFOUND;
    // VariantCopy clears its destination first, so the caller must pass an initialised variant.
    return VariantCopy(result, const_cast<VARIANT*>(&values_[id - 1].get()));
  }

  ULONG references = 1;

 private:
  std::vector<std::wstring> names_;
  // A deque adds elements without moving those it has, so ScopedVariant need not be movable.
  std::deque<ScopedVariant> values_;
};
#pragma GCC diagnostic pop

// The document host's command group and its script error command.
const GUID kDocHostCommands = {
    0xf38bc242, 0xb950, 0x11d1, {0x89, 0x18, 0x00, 0xc0, 0x4f, 0xc2, 0xc8, 0x36}};

TEST(BrowserControlTest, AScriptErrorIsLoggedAndThePageGoesOnWithoutADialog) {
  auto* control = new ui::BrowserControl();
  IOleCommandTarget* target = nullptr;
  // This takes a second reference, which has to be given back before destroy() for the control to
  // go away.
  ASSERT_EQ(S_OK,
            control->QueryInterface(IID_IOleCommandTarget, reinterpret_cast<void**>(&target)));
  // Declared from the inside out: the document is destroyed first, then the window, then the
  // event, so no bag outlives an object that it refers to.
  PropertyBag event, window, document;
  // The line break and the control character must come out as visible escapes, so that a page's
  // message stays one log record.
  event.setText(L"errorMessage", L"'x' is undefined\r\nfake record\x01");
  event.setText(L"errorUrl", L"res://C:%5Cq.exe/quorscrub.html");
  event.setNumber(L"errorLine", 12);
  event.setNumber(L"errorCharacter", 3);
  event.setNumber(L"errorCode", 0);
  window.setObject(L"event", &event);
  // The way to the details is document, parentWindow, event, then the error properties. The third
  // case below passes the event itself as the document: it has no parentWindow, and the lookup
  // ends at the first step.
  document.setObject(L"parentWindow", &window);
  const std::string details =
      "''x' is undefined\\r\\nfake record\\x01' at 'res://C:%5Cq.exe/quorscrub.html', line 12, "
      "character 3, code 0";
  const struct {
    const char* name;
    IUnknown* document;
    std::string logged;
  } cases[] = {
      {"the error event's details", &document, "Script error in the page: " + details},
      {"no document", nullptr, "Script error in the page: no details"},
      {"a document without a window", &event, "Script error in the page: no details"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedLogCapture log;
    VARIANT in;
    VariantInit(&in);
    if (c.document != nullptr) {
      // Handed over as a plain IUnknown, so the control must ask for IDispatch itself. The
      // reference is borrowed and the variant is not cleared.
      V_VT(&in) = VT_UNKNOWN;
      V_UNKNOWN(&in) = c.document;
    }
    VARIANT out;
    VariantInit(&out);
    EXPECT_EQ(S_OK, target->Exec(&kDocHostCommands, 40 /* OLECMDID_SHOWSCRIPTERROR */,
                                 OLECMDEXECOPT_DODEFAULT, &in, &out));
    // Go on running the page's scripts.
    EXPECT_EQ(VT_BOOL, V_VT(&out));
    EXPECT_EQ(VARIANT_TRUE, V_BOOL(&out));
    const std::vector<ParsedLogRecord> records = log.records();
    ASSERT_EQ(1u, records.size());
    EXPECT_EQ("ERROR", records[0].level);
    EXPECT_EQ(c.logged, records[0].message);
  }
  // Everything else is the browser's.
  VARIANT out;
  VariantInit(&out);
  // Three ways to be refused: another id in the known group, the script error's id in the standard
  // group (null), and a group that the control does not know. IID_IDispatch serves merely as a
  // GUID that names no command group.
  EXPECT_EQ(OLECMDERR_E_NOTSUPPORTED,
            target->Exec(&kDocHostCommands, 41, OLECMDEXECOPT_DODEFAULT, nullptr, &out));
  EXPECT_EQ(OLECMDERR_E_NOTSUPPORTED,
            target->Exec(nullptr, 40, OLECMDEXECOPT_DODEFAULT, nullptr, &out));
  EXPECT_EQ(OLECMDERR_E_UNKNOWNGROUP,
            target->Exec(&IID_IDispatch, 40, OLECMDEXECOPT_DODEFAULT, nullptr, &out));
  // A refused command must leave the output argument as it was.
  EXPECT_EQ(VT_EMPTY, V_VT(&out));
  OLECMD command{40, 0};
  EXPECT_EQ(OLECMDERR_E_UNKNOWNGROUP, target->QueryStatus(&IID_IDispatch, 1, &command, nullptr));
  target->Release();
  control->destroy();
  // Only the bags' own references are left: the window's to the event, the
  // document's to the window.
  EXPECT_EQ(2u, event.references);
  EXPECT_EQ(2u, window.references);
  // No bag refers to the document, so a count above 1 would be a reference that the control took
  // during Exec and kept.
  EXPECT_EQ(1u, document.references);
}

TEST(BrowserControlTest, GetHostInfoAsksForADialogLook) {
  auto* control = new ui::BrowserControl();
  DOCHOSTUIINFO info{};
  info.cbSize = sizeof(info);
  // A value that GetHostInfo has to overwrite; the same is done below with fMDIApp in the window
  // context test.
  info.dwDoubleClick = 99;
  EXPECT_EQ(S_OK, control->GetHostInfo(&info));
  // The structure's size in this build: 20 bytes in 32-bit code, 32 in 64-bit code.
  EXPECT_EQ(sizeof(void*) == 8 ? 32u : 20u, info.cbSize);
  // The sum of three flags: 0x1 + 0x4 + 0x40000.
  EXPECT_EQ(0x40005u, info.dwFlags);  // dialog, no 3D border, themed
  EXPECT_EQ(static_cast<DWORD>(DOCHOSTUIDBLCLK_DEFAULT), info.dwDoubleClick);
  EXPECT_EQ(E_INVALIDARG, control->GetHostInfo(nullptr));
  control->destroy();
}

TEST(BrowserControlTest, GetWindowContextHandsOutTheFrameWithAReference) {
  auto* control = new ui::BrowserControl();
  const RECT rect{5, 6, 205, 106};
  control->setRect(rect);  // no browser yet: only kept
  IOleInPlaceFrame* frame = nullptr;
  IOleInPlaceUIWindow* document = static_cast<IOleInPlaceFrame*>(control);  // to be replaced
  RECT position{}, clip{};
  OLEINPLACEFRAMEINFO frameInfo{};
  frameInfo.cb = sizeof(frameInfo);
  frameInfo.fMDIApp = TRUE;
  ASSERT_EQ(S_OK, control->GetWindowContext(&frame, &document, &position, &clip, &frameInfo));
  EXPECT_EQ(static_cast<IOleInPlaceFrame*>(control), frame);
  EXPECT_EQ(nullptr, document);
  EXPECT_TRUE(EqualRect(&rect, &position));
  // Clip and position are the same rectangle, so no part of the browser is cut off.
  EXPECT_TRUE(EqualRect(&rect, &clip));
  EXPECT_FALSE(frameInfo.fMDIApp);
  EXPECT_EQ(nullptr, frameInfo.hwndFrame);  // no owner window
  EXPECT_EQ(0u, frameInfo.cAccelEntries);
  EXPECT_EQ(1u, frame->Release());
  control->destroy();
}

TEST(BrowserControlTest, ThePagesExternalObjectKeepsTheControlAliveAfterDestroy) {
  auto* control = new ui::BrowserControl();
  IDispatch* external = nullptr;
  // The external object is a member of the control and shares its reference count: 2 after this
  // call, 1 after destroy(), 0 after the last Release below.
  ASSERT_EQ(S_OK, control->GetExternal(&external));
  ASSERT_NE(nullptr, external);
  control->destroy();  // the creator's reference goes; the page's stays

  // No document of the program any more: the page finds nothing to call.
  wchar_t name[] = L"notify";
  LPOLESTR names[] = {name};
  DISPID id = 0;
  EXPECT_EQ(DISP_E_UNKNOWNNAME,
            external->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id));
  // Neither pointer may be used after this, as the external object goes with the control.
  EXPECT_EQ(0u, external->Release());  // the last reference: the control is gone
}

TEST(BrowserControlTest, ExecJScriptRunsAtOnceOnTheEventThreadAndElsewhereOnTheUiThread) {
  auto* control = new ui::BrowserControl();
  ScopedLogCapture log;
  // Not the event thread, no owner window: through the UI thread, where the
  // missing browser fails the action.
  try {
    // The type of the exception tells the way taken: a logic_error comes straight from
    // execJScriptUnsafe on the calling thread, while a failure on the UI thread comes back as a
    // runtime_error about the action.
    control->execJScript("f()");
    ADD_FAILURE() << "no exception";
  } catch (const std::logic_error&) {
    ADD_FAILURE() << "ran on the calling thread";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string::npos, std::string(e.what()).find("action failed"));
  }
  // Joined at once, so the control outlives the lambda and the log is complete before it is read.
  std::thread([control] {
    // An event delivered on this thread makes it the event thread.
    EventCall resize;
    EXPECT_EQ(S_OK, resize.invoke(static_cast<DWebBrowserEvents2*>(control), DISPID_WINDOWRESIZE));
    try {
      control->execJScript("f()");
      ADD_FAILURE() << "no exception";
    } catch (const std::logic_error& e) {
      EXPECT_NE(std::string::npos, std::string(e.what()).find("object is not created"));
    }
  }).join();
  bool failedOnUiThread = false;
  // The caller's exception says only that the action failed; the cause, and the thread it happened
  // on, are found in the log.
  for (const auto& record : log.records()) {
    failedOnUiThread |= record.message.find("object is not created") != std::string::npos &&
                        record.threadId != GetCurrentThreadId();
  }
  EXPECT_TRUE(failedOnUiThread);
  control->destroy();
}

// --- Hosted: the real browser object in a window of the test's thread ---

LRESULT CALLBACK plainWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

// Hosts a control in a window on the test's thread, so its events need that thread to dispatch
// messages. ole_ is a member and thus still there in TearDown, when the browser is released.
class HostedControlTest : public testing::Test {
 protected:
  void SetUp() override {
    // A failed assertion here skips the test's body but not TearDown, which is why TearDown checks
    // both pointers.
    ASSERT_TRUE(ole_.succeeded());
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = plainWindowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"QuorBrowserControlTest";
    // The class stays registered for the life of the process, so from the second test on this call
    // fails and the window uses the earlier registration. The result is ignored for that reason.
    RegisterClassExW(&windowClass);
    window_ = CreateWindowExW(0, L"QuorBrowserControlTest", L"", WS_OVERLAPPEDWINDOW, 0, 0, 400,
                              300, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(nullptr, window_);
    control_ = new ui::BrowserControl();
    ASSERT_TRUE(control_->createControl(RECT{0, 0, 300, 200}, window_));
  }
  void TearDown() override {
    // The control goes first, so that the browser closes while its parent window still exists. A
    // test that gave up the last reference itself must set control_ to null.
    if (control_ != nullptr) control_->destroy();
    if (window_ != nullptr) DestroyWindow(window_);
  }

  // Names the handler through a navigation to about:blank (whose own events
  // are let go first).
  void attach(RecordingHandler& handler) {
    control_->openUrl("about:blank", &handler);
    // Delivers the events of about:blank now; left in the queue, they would be counted in the test
    // that follows.
    dispatchPendingMessages();
    handler.errors.clear();
    handler.loads = 0;
  }
  IDispatch* sink() { return static_cast<DWebBrowserEvents2*>(control_); }

  OleInitializer ole_;
  HWND window_ = nullptr;
  ui::BrowserControl* control_ = nullptr;
};

TEST_F(HostedControlTest, BeforeNavigate2LetsTheBrowserGoOnlyToTheProgramsPages) {
  const std::string base = ui::defaultBaseUrl();
  // Three outcomes: allowed, cancelled in silence, and cancelled with a warning. An address ending
  // in "#" is cancelled silently even on a foreign host, and also under the program's own base.
  // about:blank must match as a whole, letter case aside, so "about:blank?x" is refused.
  const struct {
    std::string url;
    bool cancelled;
    bool logged;  // a warning names the refused address
  } cases[] = {
      {base + "quorscrub.html", false, false},
      {tstrings::toLower(base) + "QUORSCRUB_VERSIONS.HTML", false, false},
      {"about:blank", false, false},
      {"ABOUT:BLANK", false, false},
      {base + "quorscrub.html#", true, false},
      {"https://example.com/more#", true, false},
      {"http://example.com/", true, true},
      {"res://C:%5Cother.exe/quorscrub.html", true, true},
      {"file:///C:/Windows/quorscrub.html", true, true},
      {"javascript:alert(1)", true, true},
      {"about:blank?x", true, true},
      {"", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    ScopedLogCapture log;
    EventCall call;
    beforeNavigate2(call, wide(c.url));
    EXPECT_EQ(S_OK, call.invoke(sink(), DISPID_BEFORENAVIGATE2));
    EXPECT_EQ(c.cancelled, call.cancelled());
    const auto warnings = recordsAt(log, "WARNING");
    if (c.logged) {
      // Fatal, because the next line reads the first element.
      ASSERT_EQ(1u, warnings.size());
      EXPECT_EQ("Navigation refused: " + c.url, warnings[0].message);
    } else {
      EXPECT_TRUE(warnings.empty());
    }
  }
}

TEST_F(HostedControlTest, LoadAndErrorEventsReachTheHandler) {
  RecordingHandler handler;
  attach(handler);
  const std::wstring page = wide(ui::defaultBaseUrl() + "quorscrub.html");
  // Capture starts after attach(), which keeps the records of about:blank out of the counts.
  ScopedLogCapture log;

  EventCall complete;
  complete.object().text(page);
  EXPECT_EQ(S_OK, complete.invoke(sink(), DISPID_DOCUMENTCOMPLETE));
  EXPECT_EQ(1, handler.loads);

  EventCall error;
  // The code does not fit a positive LONG: the cast makes it -2146697211, and that is the number
  // in the log line too.
  navigateError(error, page, static_cast<LONG>(0x800C0005));
  EXPECT_EQ(S_OK, error.invoke(sink(), DISPID_NAVIGATEERROR));
  EXPECT_TRUE(error.cancelled());  // no error page of the browser's own
  EXPECT_EQ(std::vector<LONG>{static_cast<LONG>(0x800C0005)}, handler.errors);
  const auto errors = recordsAt(log, "ERROR");
  ASSERT_EQ(1u, errors.size());
  // The arguments are logged in the sink's order, last declared first: flag, status, frame, URL,
  // browser. The flag reads False because the record is written before the event is cancelled.
  EXPECT_EQ("DISPID_NAVIGATEERROR: False," + std::to_string(static_cast<LONG>(0x800C0005)) +
                ",\"\",\"" + ui::defaultBaseUrl() + "quorscrub.html\",<unknown>",
            errors[0].message);

  // A page's script error is only logged.
  EventCall scriptError;
  // Declared as message, address, line, and logged the other way round, beginning with 12.
  scriptError.plainText(L"'x' is undefined").plainText(L"res://page").plainNumber(12);
  EXPECT_EQ(S_OK, scriptError.invoke(sink(), 1002));
  const auto afterScriptError = recordsAt(log, "ERROR");
  // The capture is still the one from above, so the navigation error is record 0 and the script
  // error record 1.
  ASSERT_EQ(2u, afterScriptError.size());
  EXPECT_EQ("DISPID_HTMLWINDOWEVENTS_ONERROR: 12,\"res://page\",\"'x' is undefined\"",
            afterScriptError[1].message);
}

TEST_F(HostedControlTest, NewWindowsAreCancelled) {
  EventCall second;
  second.objectOut().cancel();
  EXPECT_EQ(S_OK, second.invoke(sink(), DISPID_NEWWINDOW2));
  EXPECT_TRUE(second.cancelled());

  EventCall third;
  // The cancel flag is not in the same place for both events: of the two arguments above it is at
  // index 0 in the sink's array, of these five it is at index 3.
  third.objectOut()
      .cancel()
      .plainNumber(6)
      .plainText(L"about:blank")
      .plainText(L"http://example.com/");
  EXPECT_EQ(S_OK, third.invoke(sink(), DISPID_NEWWINDOW3));
  EXPECT_TRUE(third.cancelled());
}

TEST_F(HostedControlTest, EventsOutsideTheTableAreNotMembers) {
  const DISPID unknown[] = {DISPID_STATUSTEXTCHANGE,
                            DISPID_DOWNLOADCOMPLETE,
                            DISPID_PROGRESSCHANGE,
                            DISPID_COMMANDSTATECHANGE,
                            0,
                            9999};
  for (DISPID id : unknown) {
    SCOPED_TRACE(id);
    EventCall call;
    call.plainText(L"x");
    EXPECT_EQ(DISP_E_MEMBERNOTFOUND, call.invoke(sink(), id));
  }
  // Only logged.
  const DISPID logged[] = {DISPID_NAVIGATECOMPLETE2, DISPID_ONVISIBLE, DISPID_WINDOWCLOSING, -609};
  for (DISPID id : logged) {
    SCOPED_TRACE(id);
    EventCall call;
    // One number takes the place of whatever the event declares. S_OK shows only that the id is
    // known, since an event whose handling failed gives the same answer.
    call.plainNumber(1);
    EXPECT_EQ(S_OK, call.invoke(sink(), id));
  }
}

TEST_F(HostedControlTest, AnEventWhoseHandlingFailsStillAnswersSOk) {
  RecordingHandler handler;
  attach(handler);
  // Set after attach(), whose own navigation can also report a finished load.
  handler.throwOnLoad = true;
  struct Case {
    const char* what;
    DISPID id;
    // A plain function pointer is enough, as the lambdas below capture nothing.
    void (*arguments)(EventCall&);
    const char* logged;
  } cases[] = {
      {"handler throws", DISPID_DOCUMENTCOMPLETE,
       [](EventCall& call) { call.object().text(L"about:blank"); }, "the page broke"},
      {"too few arguments", DISPID_BEFORENAVIGATE2,
       [](EventCall& call) { call.object().text(L"http://example.com/"); },
       "event without argument 5"},
      {"cancel flag by value", DISPID_NAVIGATEERROR,
       [](EventCall& call) {
         // The flag comes as a number, so there is no address to write the answer to.
         call.object().text(L"about:blank").text(L"").number(1).plainNumber(0);
       },
       "the cancel flag is not a reference to a boolean"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedLogCapture log;
    EventCall call;
    c.arguments(call);
    EXPECT_EQ(S_OK, call.invoke(sink(), c.id));
    bool found = false;
    // Searches all errors instead of expecting one, because a navigation error is logged as an
    // event of its own besides the exception.
    for (const auto& record : recordsAt(log, "ERROR")) {
      if (record.function == kEventSite && startsWith(record.message, "Exception with message") &&
          record.message.find(c.logged) != std::string::npos) {
        found = true;
      }
    }
    EXPECT_TRUE(found);
  }
}

TEST_F(HostedControlTest, CreateControlHostsTheBrowserAndDestroyLetsItGo) {
  EXPECT_NE(0u, control_->adviseCookie());
  const HWND object = control_->getObjectWnd();
  ASSERT_NE(nullptr, object);
  EXPECT_TRUE(IsChild(window_, object));

  control_->setRect(RECT{10, 20, 110, 70});
  RECT placed{};
  GetWindowRect(object, &placed);
  // GetWindowRect gives screen coordinates; the two corners are turned into coordinates of the
  // parent's client area, which is what setRect takes.
  MapWindowPoints(nullptr, window_, reinterpret_cast<POINT*>(&placed), 2);
  // A RECT holds edges, not sizes: the browser is 100 wide and 50 high.
  const RECT expected{10, 20, 110, 70};
  EXPECT_TRUE(EqualRect(&expected, &placed));

  control_->setFocus();
  // The browser may pass the focus on to a window inside its own, so a child counts as well.
  const HWND focused = GetFocus();
  EXPECT_TRUE(focused == object || IsChild(object, focused));

  // Held over destroy, to see what the browser left.
  control_->AddRef();
  RecordingHandler handler;
  attach(handler);
  control_->destroy();
  EXPECT_EQ(0u, control_->adviseCookie());
  EXPECT_EQ(nullptr, control_->getObjectWnd());
  EXPECT_EQ(nullptr, control_->handler());
  EventCall complete;
  // The sink must still answer after destroy(), as an event can arrive while someone holds a
  // reference.
  complete.object().text(L"about:blank");
  EXPECT_EQ(S_OK, complete.invoke(sink(), DISPID_DOCUMENTCOMPLETE));
  EXPECT_EQ(0, handler.loads);  // no handler after destroy
  // Every reference the browser took to the site and its sinks is back.
  EXPECT_EQ(0u, control_->Release());
  // The object is deleted, and TearDown must not call destroy() on it.
  control_ = nullptr;
}

TEST_F(HostedControlTest, TheBrowsersOwnCommandKeysAreKeptFromIt) {
  const struct {
    const char* name;
    UINT message;
    WPARAM key;
    bool control;
    bool consumed;
  } cases[] = {
      {"F5", WM_KEYDOWN, VK_F5, false, true},
      {"Ctrl+R", WM_KEYDOWN, 'R', true, true},
      {"Ctrl+P", WM_KEYDOWN, 'P', true, true},
      {"Ctrl+O", WM_KEYDOWN, 'O', true, true},
      {"Ctrl+N", WM_KEYDOWN, 'N', true, true},
      {"Ctrl+F", WM_KEYDOWN, 'F', true, true},
      {"Backspace without a text field", WM_KEYDOWN, VK_BACK, false, true},
      {"R alone", WM_KEYDOWN, 'R', false, false},
      {"Tab", WM_KEYDOWN, VK_TAB, false, false},
  };
  // A key message does not say whether Ctrl is down, so the test sets that in the key state of its
  // own thread.
  BYTE keys[256];
  ASSERT_TRUE(GetKeyboardState(keys));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The high bit, 0x80, means that the key is down.
    keys[VK_CONTROL] = c.control ? 0x80 : 0;
    ASSERT_TRUE(SetKeyboardState(keys));
    // The 1 is lParam: a repeat count of one. Time and position are left at 0.
    MSG message{control_->getObjectWnd(), c.message, c.key, 1, 0, {0, 0}};
    EXPECT_EQ(c.consumed, control_->translateAccelerator(&message));
  }
  // Leaves Ctrl up for the tests that run later on this thread.
  keys[VK_CONTROL] = 0;
  SetKeyboardState(keys);
}

TEST_F(HostedControlTest, NavigationRunsThroughTheEventSink) {
  // No HTML engine here: the browser reports every page of its own as a
  // navigation error, through the connected sink, and cancels refused ones
  // before that.
  RecordingHandler handler;
  ScopedLogCapture log;
  const std::string page = ui::defaultBaseUrl() + "quorscrub.html";
  control_->openUrl(page, &handler);
  // Waits about five seconds at most (500 times 10 ms). Messages are dispatched in each round
  // because the browser's events arrive on this thread.
  for (int i = 0; i < 500 && handler.errors.empty(); ++i) {
    dispatchPendingMessages();
    Sleep(10);
  }
  EXPECT_EQ(1u, handler.errors.size());
  EXPECT_TRUE(log.contains("OnBeforeNavigate: " + page));
  EXPECT_EQ(&handler, control_->handler());

  control_->openUrl("http://example.com/", &handler);
  dispatchPendingMessages();
  // Still 1: a refused address is cancelled before it could lead to a navigation error.
  EXPECT_EQ(1u, handler.errors.size());
  EXPECT_TRUE(log.contains("Navigation refused: http://example.com/"));
}

TEST_F(HostedControlTest, ScriptsNeedALoadedDocument) {
  ScopedLogCapture log;
  try {
    // A runtime_error and not a logic_error: the browser exists, but the first step, getting its
    // document, fails. The bare control at the end has no browser and gives the logic_error.
    control_->execJScript("setStatus('x','1','2')");  // on the window's thread: at once
    ADD_FAILURE() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string::npos, std::string(e.what()).find("JScript execution error"));
  }
  const auto errors = recordsAt(log, "ERROR");
  ASSERT_EQ(1u, errors.size());
  // Only the start is compared, so the test does not depend on the exact COM code.
  EXPECT_TRUE(
      startsWith(errors[0].message, "webBrowser->getDocument(Disp) failed with COM error 0x"))
      << errors[0].message;
  EXPECT_EQ("ui::BrowserControl::execJScriptUnsafe", errors[0].function);

  auto* bare = new ui::BrowserControl();
  EXPECT_THROW(bare->execJScriptUnsafe("f()"), std::logic_error);
  bare->destroy();
}

TEST(BrowserControlCreationTest, AFailedStepIsLoggedWithItsLabel) {
  ScopedLogCapture log;
  // COM is initialised per thread, so a new thread is used whatever the test's own thread has set
  // up.
  std::thread([] {
    // No apartment on this thread: the browser cannot be made.
    auto* control = new ui::BrowserControl();
    // HWND{} and not nullptr, which would fit both overloads of createControl and not compile.
    EXPECT_FALSE(control->createControl(RECT{0, 0, 10, 10}, HWND{}));
    EXPECT_EQ(0u, control->adviseCookie());
    EXPECT_EQ(nullptr, control->getObjectWnd());
    control->destroy();
  }).join();
  const auto errors = recordsAt(log, "ERROR");
  ASSERT_EQ(1u, errors.size());
  EXPECT_TRUE(startsWith(errors[0].message, "CreateInstance failed with COM error 0x"))
      << errors[0].message;
}

TEST(BrowserControlCreationTest, PageWindowsHostTheSystemControlByDefault) {
  // Compares function addresses, so it fails if an earlier test left another factory installed.
  EXPECT_EQ(&ui::createSystemBrowserControl, ui::browserFactory());
  RecordingHandler handler;
  ScopedLogCapture log;
  {
    // The inner scope ends the window before the log is read, so the record of the control's
    // destructor can be expected below.
    ui::BrowserWindow window;
    window.load(ui::defaultBaseUrl() + "quorscrub.html", &handler);
    // Here the browser runs on the UI thread, so this thread only sleeps and dispatches nothing,
    // and it reads the atomic counter instead of the vector.
    for (int i = 0; i < 500 && handler.errorCount == 0; ++i) Sleep(10);
    window.destroy();
  }
  EXPECT_EQ(1, handler.errorCount);
  EXPECT_TRUE(log.contains("OnBeforeNavigate: " + ui::defaultBaseUrl() + "quorscrub.html"));
  // The control was really deleted, with no reference left over from the browser or the window.
  EXPECT_TRUE(log.contains("~BrowserControl, ref=0"));
}

}  // namespace
