/*
 * Drives BrowserExternal through its COM methods as a script engine would, and checks what reaches
 * the handler, what comes back and what is logged. Arg owns one script argument, and the fixture's
 * invoke() lays a list of them out last first. FakeHost supplies the address, the handler and a
 * reference count that the tests can read. It starts on one of the program's own pages but without
 * a handler, so a test that expects events has to set handlerToUse first. carriedTexts is also
 * tested directly, against a module that holds the texts.
 */
#include "html/browser_external.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/base/tstrings.h"
#include "html/window_handler.h"
#include "platform/com_utils.h"
#include "platform/tstrings_win.h"
#include "support/launcher_module.h"
#include "support/log_capture.h"

namespace {

using Strings = std::vector<std::string>;

// Keeps events and window properties in separate lists, so that a call ending in the wrong one
// shows. Its locale differs from "en", the answer without a handler, so a test can tell which of
// the two replied.
class RecordingHandler : public ui::WindowHandler {
 public:
  std::string getLocale() override { return "pt_BR"; }
  void onEvent(const std::string& name, const Strings& params) override {
    // Thrown before the event is recorded, so events stays empty; the exception has to travel
    // through call() and be caught in Invoke.
    if (name == "throw") throw std::runtime_error("no parameter at the given position");
    events.emplace_back(name, params);
  }
  void setWindowProp(const std::string& name, const Strings& values) override {
    props.emplace_back(name, values);
  }

  std::vector<std::pair<std::string, Strings>> events;
  std::vector<std::pair<std::string, Strings>> props;
};

class FakeHost final : public ui::ExternalHost {
 public:
  ULONG addRef() override { return ++references; }
  ULONG release() override { return --references; }
  ui::WindowHandler* handler() const override { return handlerToUse; }
  std::string topDocumentUrl() override { return url; }

  // Starts at 1 for the test's own hold on the host, so the first reference taken through the
  // object makes it 2. Nothing is deleted at 0.
  ULONG references = 1;
  ui::WindowHandler* handlerToUse = nullptr;
  // Lies under the base address, so admitted() lets calls through unless a test changes it.
  std::string url = ui::defaultBaseUrl() + "quorscrub.html";
};

// One argument as a script passes it.
class Arg {
 public:
  static Arg text(const std::wstring& value) {
    Arg arg;
    V_VT(&arg.value_) = VT_BSTR;
    V_BSTR(&arg.value_) = SysAllocStringLen(value.data(), static_cast<UINT>(value.size()));
    return arg;
  }
  static Arg boolean(bool value) {
    Arg arg;
    V_VT(&arg.value_) = VT_BOOL;
    V_BOOL(&arg.value_) = value ? VARIANT_TRUE : VARIANT_FALSE;
    return arg;
  }
  static Arg i4(LONG value) {
    Arg arg;
    V_VT(&arg.value_) = VT_I4;
    V_I4(&arg.value_) = value;
    return arg;
  }
  static Arg ui4(ULONG value) {
    Arg arg;
    V_VT(&arg.value_) = VT_UI4;
    V_UI4(&arg.value_) = value;
    return arg;
  }
  static Arg empty() { return Arg(); }
  // Unlike VT_EMPTY, which converts to an empty text, VT_NULL has no text form and makes the call
  // fail with a type mismatch.
  static Arg null() {
    Arg arg;
    V_VT(&arg.value_) = VT_NULL;
    return arg;
  }
  // With no object behind the pointer there is no default value to ask for, so the conversion to
  // text fails.
  static Arg nullDispatch() {
    Arg arg;
    V_VT(&arg.value_) = VT_DISPATCH;
    V_DISPATCH(&arg.value_) = nullptr;
    return arg;
  }
  static Arg nullUnknown() {
    Arg arg;
    V_VT(&arg.value_) = VT_UNKNOWN;
    V_UNKNOWN(&arg.value_) = nullptr;
    return arg;
  }
  static Arg array() {
    Arg arg;
    V_VT(&arg.value_) = VT_ARRAY | VT_I4;
    // Owned by the Arg: VariantClear destroys the array and VariantCopy duplicates it.
    V_ARRAY(&arg.value_) = SafeArrayCreateVector(VT_I4, 0, 2);
    return arg;
  }
  // A VARIANT that refers to a text, as the browser passes a variable.
  static Arg referenceTo(VARIANT* target) {
    Arg arg;
    // The target is not owned. VariantClear leaves what a VT_BYREF points to alone, and a copied
    // Arg refers to the same target, which must therefore outlive them all.
    V_VT(&arg.value_) = VT_BYREF | VT_VARIANT;
    V_VARIANTREF(&arg.value_) = target;
    return arg;
  }

  Arg() { VariantInit(&value_); }
  // Filling Args from a braced list copies each element, so each copy needs a string or array of
  // its own, or the destructors would free the same one twice. The default constructor runs first
  // because VariantCopy clears its destination, which must already be a valid VARIANT.
  Arg(const Arg& other) : Arg() { VariantCopy(&value_, const_cast<VARIANT*>(&other.value_)); }
  Arg& operator=(const Arg&) = delete;
  ~Arg() { VariantClear(&value_); }
  const VARIANT& get() const { return value_; }

 private:
  VARIANT value_;
};

// The arguments in the order the script gives them.
using Args = std::vector<Arg>;

class BrowserExternalTest : public testing::Test {
 protected:
  // Calls the method with the arguments laid out as the browser does (last
  // first).
  HRESULT invoke(DISPID id, const Args& args, VARIANT* result = nullptr,
                 UINT* argumentError = nullptr, WORD flags = DISPATCH_METHOD) {
    // These are plain copies of the structures: the strings still belong to args, so nothing here
    // is cleared, and the vector is good only while args lives.
    std::vector<VARIANT> reversed;
    for (auto it = args.rbegin(); it != args.rend(); ++it) reversed.push_back(it->get());
    DISPPARAMS params{reversed.empty() ? nullptr : reversed.data(), nullptr,
                      static_cast<UINT>(reversed.size()), 0};
    return external_.Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, result, nullptr,
                            argumentError);
  }

  HRESULT idsOf(const std::vector<std::wstring>& names, std::vector<DISPID>& ids) {
    // GetIDsOfNames takes pointers to writable strings, so it gets copies. The pointers stay valid
    // because copies is not changed after they are taken.
    std::vector<std::wstring> copies = names;
    std::vector<LPOLESTR> pointers;
    for (auto& name : copies) pointers.push_back(&name[0]);
    // 12345 is no method's DISPID, so an entry that the call failed to write would show in the
    // comparison.
    ids.assign(names.size(), 12345);
    return external_.GetIDsOfNames(IID_NULL, pointers.data(), static_cast<UINT>(pointers.size()),
                                   LOCALE_USER_DEFAULT, ids.data());
  }

  RecordingHandler handler_;
  FakeHost host_;
  // Declared after host_, to which it keeps a reference; members are destroyed in reverse order,
  // so the host outlives it.
  ui::BrowserExternal external_{host_};
};

std::string textOf(const VARIANT& value) {
  // The marker keeps an empty result (VT_EMPTY) apart from an empty text, which would otherwise
  // compare equal.
  if (V_VT(&value) != VT_BSTR) return "<not text>";
  return tstrings::toUtf8(V_BSTR(&value), SysStringLen(V_BSTR(&value)));
}

TEST_F(BrowserExternalTest, ArgumentsReachTheHandlerAsTextInTheScriptsOrder) {
  host_.handlerToUse = &handler_;
  VARIANT referenced;
  V_VT(&referenced) = VT_I4;
  V_I4(&referenced) = 17;
  // 4000000000 exceeds the largest signed 32-bit number, 2147483647, and would come out negative
  // if read as signed. The reference case expects "17", so the conversion must follow the pointer
  // to the number. In the expected UTF-8 the literal is split before the last "e", which would
  // otherwise be read as a further hexadecimal digit of \x9f.
  struct Case {
    DISPID method;
    Args args;
    std::string name;
    Strings params;
  } cases[] = {
      {ui::BrowserExternal::kNotify, {Arg::text(L"next")}, "next", {}},
      {ui::BrowserExternal::kNotify,
       {Arg::text(L"a"), Arg::text(L"http://example.com/x?y=1")},
       "a",
       {"http://example.com/x?y=1"}},
      {ui::BrowserExternal::kNotify,
       {Arg::text(L"flags"), Arg::boolean(true), Arg::boolean(false)},
       "flags",
       {"True", "False"}},
      {ui::BrowserExternal::kNotify,
       {Arg::text(L"numbers"), Arg::i4(42), Arg::i4(-7), Arg::ui4(4000000000u)},
       "numbers",
       {"42", "-7", "4000000000"}},
      {ui::BrowserExternal::kNotify,
       {Arg::text(L"blank"), Arg::text(L""), Arg::empty()},
       "blank",
       {"", ""}},
      {ui::BrowserExternal::kNotify,
       {Arg::text(L"ref"), Arg::referenceTo(&referenced)},
       "ref",
       {"17"}},
      {ui::BrowserExternal::kNotify,
       {Arg::text(L"Gr\u00fc\u00dfe"), Arg::text(L"\u65e5\u672c \U0001F600")},
       "Gr\xc3\xbc\xc3\x9f"
       "e",
       {"\xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x98\x80"}},
      {ui::BrowserExternal::kSetWindowProp,
       {Arg::text(L"size"), Arg::i4(640), Arg::text(L"480")},
       "size",
       {"640", "480"}},
      {ui::BrowserExternal::kSetWindowProp, {Arg::text(L"title")}, "title", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    handler_.events.clear();
    handler_.props.clear();
    ScopedVariant result;
    VARIANT* leftover = result.put();
    V_VT(leftover) = VT_I4;  // what a caller may leave; the call replaces it
    EXPECT_EQ(S_OK, invoke(c.method, c.args, leftover));
    // Neither method has an answer, so the VT_I4 left above must be gone even though nothing is
    // returned.
    EXPECT_EQ(VT_EMPTY, V_VT(&result.get()));
    // calls is the list that the method under test must fill, others the one it must leave alone.
    const auto& calls = c.method == ui::BrowserExternal::kNotify ? handler_.events : handler_.props;
    const auto& others =
        c.method == ui::BrowserExternal::kNotify ? handler_.props : handler_.events;
    // Stops the test here if it fails, since calls[0] is read next.
    ASSERT_EQ(1u, calls.size());
    EXPECT_EQ(c.name, calls[0].first);
    EXPECT_EQ(c.params, calls[0].second);
    EXPECT_TRUE(others.empty());
  }
}

TEST_F(BrowserExternalTest, AnArgumentThatIsNoTextIsNamedByItsPlaceInTheArray) {
  host_.handlerToUse = &handler_;
  // The place follows from the reversal: of two arguments the script's first stands at 1 and its
  // last at 0. In the case of three, the array in the middle is at 1 from either end.
  struct Case {
    const char* what;
    Args args;
    UINT index;  // in the browser's array, last argument first
  } cases[] = {
      {"object last", {Arg::text(L"x"), Arg::nullDispatch()}, 0},
      {"unknown first", {Arg::nullUnknown(), Arg::text(L"y")}, 1},
      {"array between", {Arg::text(L"a"), Arg::array(), Arg::text(L"b")}, 1},
      {"null last of three", {Arg::text(L"a"), Arg::text(L"b"), Arg::null()}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // 99 lies beyond every case's array, so an index that was never written would show.
    UINT index = 99;
    EXPECT_EQ(DISP_E_TYPEMISMATCH, invoke(ui::BrowserExternal::kNotify, c.args, nullptr, &index));
    EXPECT_EQ(c.index, index);
    // The same call without a place for the index: it must give the same error and not write
    // through the null pointer.
    EXPECT_EQ(DISP_E_TYPEMISMATCH, invoke(ui::BrowserExternal::kNotify, c.args));
  }
  // Several cases also hold proper texts, yet no event arrives, because every argument is
  // converted before the handler is called.
  EXPECT_TRUE(handler_.events.empty());
}

TEST_F(BrowserExternalTest, CallsOutsideTheMethodTableAreRefused) {
  host_.handlerToUse = &handler_;
  // A valid event, so that each refusal below is due to the flags, the number or the named
  // argument alone.
  const Args event{Arg::text(L"next")};
  EXPECT_EQ(E_FAIL,
            invoke(ui::BrowserExternal::kNotify, event, nullptr, nullptr, DISPATCH_PROPERTYGET));
  EXPECT_EQ(E_FAIL,
            invoke(ui::BrowserExternal::kNotify, event, nullptr, nullptr, DISPATCH_PROPERTYPUT));
  // 0 and 7 are the direct neighbours of the valid range 1 to 6; DISPID_UNKNOWN is what
  // GetIDsOfNames gives for a name it does not know.
  const DISPID outside[] = {0, 7, -1, DISPID_UNKNOWN, 1000};
  for (DISPID id : outside) {
    SCOPED_TRACE(id);
    EXPECT_EQ(DISP_E_MEMBERNOTFOUND, invoke(id, event));
  }
  // Shares its string with event[0], which still owns it, so value must not be cleared.
  VARIANT value = event[0].get();
  DISPID named = 0;
  // One argument, and that one named: the two counts are both 1.
  DISPPARAMS withName{&value, &named, 1, 1};
  EXPECT_EQ(DISP_E_NONAMEDARGS,
            external_.Invoke(ui::BrowserExternal::kNotify, IID_NULL, LOCALE_USER_DEFAULT,
                             DISPATCH_METHOD, &withName, nullptr, nullptr, nullptr));
  EXPECT_TRUE(handler_.events.empty());

  // Scripts call a method with both flags set.
  EXPECT_EQ(S_OK, invoke(ui::BrowserExternal::kNotify, event, nullptr, nullptr,
                         DISPATCH_METHOD | DISPATCH_PROPERTYGET));
  // Exactly one: the refused calls above added nothing, and this one went through.
  EXPECT_EQ(1u, handler_.events.size());
}

TEST_F(BrowserExternalTest, NamesAreResolvedOneByOneAndExactly) {
  // In the third case the unknown name stands in the middle, and "delay" after it must still get 5
  // although the whole call reports an error. "GetLocale" and "log " show that neither another
  // case nor a trailing blank is forgiven.
  struct Case {
    std::vector<std::wstring> names;
    std::vector<DISPID> ids;
    HRESULT hr;
  } cases[] = {
      {{L"getLocale"}, {1}, S_OK},
      {{L"notify", L"log", L"setWindowProp", L"delay", L"getTexts"}, {2, 3, 4, 5, 6}, S_OK},
      {{L"notify", L"GetLocale", L"delay"}, {2, DISPID_UNKNOWN, 5}, DISP_E_UNKNOWNNAME},
      {{L"toString", L"log "}, {DISPID_UNKNOWN, DISPID_UNKNOWN}, DISP_E_UNKNOWNNAME},
  };
  for (const Case& c : cases) {
    std::vector<DISPID> ids;
    EXPECT_EQ(c.hr, idsOf(c.names, ids));
    EXPECT_EQ(c.ids, ids);
  }
}

TEST_F(BrowserExternalTest, GetTextsAnswersAsTextAndNothingForWhatIsNotCarried) {
  host_.handlerToUse = &handler_;
  // This program carries no page texts.
  for (const wchar_t* name : {L"quorscrub_de.wxl", L"host.js", L""}) {
    SCOPED_TRACE(tstrings::toUtf8(name));
    // Made anew for each name, so that the count below covers this call alone.
    test_support::ScopedLogCapture log;
    ScopedVariant result;
    EXPECT_EQ(S_OK, invoke(ui::BrowserExternal::kGetTexts, {Arg::text(name)}, result.put()));
    // The answer is a text of length 0 and not VT_EMPTY, for which textOf would give its marker.
    EXPECT_EQ("", textOf(result.get()));
    ASSERT_EQ(1u, log.records().size());
    EXPECT_EQ("No texts carried as '" + tstrings::toUtf8(name) + "'", log.records()[0].message);
  }
}

class CarriedTextsTest : public test_support::LauncherModuleTest {};

TEST_F(CarriedTextsTest, OnlyTheLocalisationFilesOfThePagesAreHandedOut) {
  const std::string texts = ui::carriedTexts("quorscrub_progress_ja.wxl", module_);
  // Found at position 0, so nothing precedes the XML declaration, not even a byte order mark.
  EXPECT_EQ(0u, texts.find("<?xml version=\"1.0\" encoding=\"utf-8\"?>")) << texts;
  EXPECT_NE(std::string::npos, texts.find("Culture=\"ja-jp\""));
  // UTF-8 as the file has it.
  EXPECT_NE(std::string::npos, texts.find("\xE3\x82\xA2\xE3\x83\xB3"));  // "アン"
  // Two steps have to ignore case for this: the check of the extension, which lowers it first, and
  // the lookup of the resource name.
  EXPECT_EQ(texts, ui::carriedTexts("QUORSCRUB_PROGRESS_JA.WXL", module_));
  // "quorscrub_xx.wxl" is the only name here of the right form, so it is the lookup that finds
  // nothing. The others fail the check of the name: by their extension, by a dot or slash in the
  // stem, or by having no stem at all.
  for (const char* name :
       {"quorscrub.html", "host.js", "common.css", "..\\quorscrub_de.wxl", "quorscrub_de.wxl/",
        "23/quorscrub_de.wxl", "quorscrub_xx.wxl", ".wxl", ""}) {
    EXPECT_EQ("", ui::carriedTexts(name, module_)) << name;
  }
}

TEST_F(BrowserExternalTest, GetLocaleAnswersTheHandlersLocaleOrEnglish) {
  // Without a handler the call still answers, unlike notify and setWindowProp, which then do
  // nothing.
  for (bool withHandler : {true, false}) {
    SCOPED_TRACE(withHandler);
    host_.handlerToUse = withHandler ? &handler_ : nullptr;
    ScopedVariant result;
    EXPECT_EQ(S_OK, invoke(ui::BrowserExternal::kGetLocale, {Arg::text(L"ignored"), Arg::i4(1)},
                           result.put()));
    EXPECT_EQ(withHandler ? "pt_BR" : "en", textOf(result.get()));
    EXPECT_EQ(S_OK, invoke(ui::BrowserExternal::kGetLocale, {}));  // no result asked for
  }
}

TEST_F(BrowserExternalTest, LogWritesOneLineAtTheLevelItNames) {
  // A level counts only if the first argument equals it exactly. "warning" and "ERROR: " therefore
  // stay in the message; the second is logged as an error because that is the default, not because
  // of its text. The later arguments are joined without a separator, so 1 and true become "1True".
  struct Case {
    Args args;
    std::string level;
    std::string message;
  } cases[] = {
      {{Arg::text(L"WARNING"), Arg::text(L"message")}, "WARNING", "message"},
      {{Arg::text(L"warning"), Arg::text(L"x")}, "ERROR", "warningx"},
      {{}, "ERROR", "empty message"},
      {{Arg::text(L"TRACE"), Arg::text(L"a"), Arg::text(L"b")}, "TRACE", "ab"},
      {{Arg::text(L"INFO"), Arg::i4(1), Arg::boolean(true)}, "INFO", "1True"},
      {{Arg::text(L"ERROR: "), Arg::text(L"oops")}, "ERROR", "ERROR: oops"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    test_support::ScopedLogCapture log;
    EXPECT_EQ(S_OK, invoke(ui::BrowserExternal::kLog, c.args));
    const auto records = log.records();
    ASSERT_EQ(1u, records.size());
    EXPECT_EQ(c.level, records[0].level);
    EXPECT_EQ(c.message, records[0].message);
    // The fixed name given to the log, not the name of the C++ function; whoever renames the
    // method must leave it as it is.
    EXPECT_EQ("ui::BrowserControl::BrowserExternal::log", records[0].function);
  }
}

TEST_F(BrowserExternalTest, FailuresAreLoggedAndTheScriptGoesOn) {
  // notify and setWindowProp without arguments appear both with and without a handler: with one
  // they log an error, without one nothing, because the handler is looked at first.
  struct Case {
    DISPID method;
    Args args;
    bool withHandler;
    std::string logged;  // the caught exception's text contains it; empty: nothing logged
  } cases[] = {
      {ui::BrowserExternal::kNotify, {}, true, "external.notify: no parameters specified"},
      {ui::BrowserExternal::kSetWindowProp,
       {},
       true,
       "external.setWindowProp: no parameters specified"},
      {ui::BrowserExternal::kNotify,
       {Arg::text(L"throw")},
       true,
       "no parameter at the given position"},
      // Without a handler the browser is going away: nothing happens.
      {ui::BrowserExternal::kNotify, {}, false, ""},
      {ui::BrowserExternal::kSetWindowProp, {}, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.logged);
    host_.handlerToUse = c.withHandler ? &handler_ : nullptr;
    test_support::ScopedLogCapture log;
    // S_OK even where an exception was thrown: the script must not notice the failure.
    EXPECT_EQ(S_OK, invoke(c.method, c.args));
    const auto records = log.records();
    if (c.logged.empty()) {
      EXPECT_TRUE(records.empty());
      continue;
    }
    ASSERT_EQ(1u, records.size());
    EXPECT_EQ("ERROR", records[0].level);
    EXPECT_EQ("ui::BrowserControl::BrowserExternal::Invoke", records[0].function);
    // Searched for, not compared, as the record may hold more than the exception's own text.
    EXPECT_NE(std::string::npos, records[0].message.find(c.logged)) << records[0].message;
  }
  // The "throw" event is missing too, since the handler throws before it records.
  EXPECT_TRUE(handler_.events.empty());
  EXPECT_TRUE(handler_.props.empty());
}

TEST_F(BrowserExternalTest, DelayReadsAnUnsignedNumberOrLogsWhyNot) {
  // 99999999999 exceeds the limit of 4294967295. In " 2ms" the blank is skipped and reading stops
  // at "m", which leaves 2. A second argument is ignored, and without arguments the delay is 0.
  struct Case {
    Args args;
    std::string logged;  // empty: nothing logged
  } cases[] = {
      {{Arg::text(L"abc")}, "cannot get parameter value (abc): not an unsigned decimal number"},
      {{Arg::text(L"")}, "cannot get parameter value (): not an unsigned decimal number"},
      {{Arg::text(L"-5")}, "cannot get parameter value (-5): not an unsigned decimal number"},
      {{Arg::text(L"99999999999")},
       "cannot get parameter value (99999999999): number out of range"},
      {{Arg::text(L"3")}, ""},
      {{Arg::text(L" 2ms")}, ""},
      {{Arg::i4(1), Arg::text(L"extra")}, ""},
      {{}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.logged);
    test_support::ScopedLogCapture log;
    // Really sleeps, so the accepted cases ask for 3 milliseconds at most. The length of the wait
    // is not measured, only what is logged.
    EXPECT_EQ(S_OK, invoke(ui::BrowserExternal::kDelay, c.args));
    const auto records = log.records();
    if (c.logged.empty()) {
      EXPECT_TRUE(records.empty());
      continue;
    }
    ASSERT_EQ(1u, records.size());
    EXPECT_EQ("ERROR", records[0].level);
    EXPECT_EQ(c.logged, records[0].message);
  }
}

TEST_F(BrowserExternalTest, OnlyTheProgramsOwnPagesMayUseIt) {
  host_.handlerToUse = &handler_;
  const std::string base = ui::defaultBaseUrl();
  // The base address passes by itself and in lower case, but without its last character it is
  // refused.
  struct Case {
    std::string url;
    bool admitted;
  } cases[] = {
      {base + "quorscrub.html", true},
      {tstrings::toLower(base) + "QUORSCRUB_VERSIONS.HTML", true},
      {base, true},
      {"about:blank", false},
      {"http://example.com/quorscrub.html", false},
      {"res://C:%5Cother.exe/quorscrub.html", false},
      {base.substr(0, base.size() - 1), false},
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    // external_ is the same object throughout and remembers the last refused address. Each refused
    // case differs from the one before it, so each is logged anew.
    host_.url = c.url;
    handler_.events.clear();
    test_support::ScopedLogCapture log;
    std::vector<DISPID> ids;
    // The names are given against the order of the DISPIDs, so the expected 2, 1 shows that each
    // answer stands at its name's place.
    EXPECT_EQ(c.admitted ? S_OK : DISP_E_UNKNOWNNAME, idsOf({L"notify", L"getLocale"}, ids));
    const std::vector<DISPID> expected = c.admitted
                                             ? std::vector<DISPID>{2, 1}
                                             : std::vector<DISPID>{DISPID_UNKNOWN, DISPID_UNKNOWN};
    EXPECT_EQ(expected, ids);
    // Uses the known number without resolving it, so for a refused document it is Invoke's own
    // check that turns the call away.
    EXPECT_EQ(c.admitted ? S_OK : DISP_E_MEMBERNOTFOUND,
              invoke(ui::BrowserExternal::kNotify, {Arg::text(L"next")}));
    EXPECT_EQ(c.admitted ? 1u : 0u, handler_.events.size());
    const auto records = log.records();
    if (c.admitted) {
      EXPECT_TRUE(records.empty());
    } else {
      // Once for the document, however often it asks.
      ASSERT_EQ(1u, records.size());
      EXPECT_EQ("WARNING", records[0].level);
      EXPECT_EQ("window.external refused to the document at '" + c.url + "'", records[0].message);
    }
  }
}

TEST_F(BrowserExternalTest, ItsReferencesAreTheHosts) {
  IUnknown* unknown = nullptr;
  ASSERT_EQ(S_OK, external_.QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)));
  EXPECT_EQ(static_cast<IUnknown*>(&external_), unknown);
  // One more than the host's initial 1: the object has no count of its own.
  EXPECT_EQ(2u, host_.references);
  IDispatch* dispatch = nullptr;
  ASSERT_EQ(S_OK, external_.QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch)));
  EXPECT_EQ(static_cast<IDispatch*>(&external_), dispatch);
  EXPECT_EQ(3u, host_.references);
  // Release returns the host's count, and the two calls bring it back to 1.
  EXPECT_EQ(2u, dispatch->Release());
  EXPECT_EQ(1u, unknown->Release());

  // Starts as a non-null pointer, so that the null expected below can only come from the refused
  // call.
  void* other = &other;
  EXPECT_EQ(E_NOINTERFACE, external_.QueryInterface(IID_IPersist, &other));
  EXPECT_EQ(nullptr, other);
  EXPECT_EQ(1u, host_.references);

  // Any value but 0 would do, to show that the call writes the count.
  UINT count = 7;
  EXPECT_EQ(S_OK, external_.GetTypeInfoCount(&count));
  EXPECT_EQ(0u, count);
}

}  // namespace
