/*
 * Hosts the JScript engine for one page: ScriptEngine::create builds and starts it, run, evaluate
 * and call execute code in it, and close ends it. The same object is the engine's site, so while a
 * script runs the engine calls back into it for named items, errors, a window and security
 * decisions. Those callbacks go on to the ScriptOwner until close clears it. The owner must
 * therefore stay alive until close, and close must come before the last Release, since engine and
 * site refer to each other.
 */
#include "script_engine.h"

#include <initguid.h>

#include <objsafe.h>

#include "platform/tstrings_win.h"
#include "standin.h"

namespace standin {

namespace {

// {f414c260-6ac0-11cf-b6d1-00aa00bbbb58}
DEFINE_GUID(kJScript, 0xf414c260, 0x6ac0, 0x11cf, 0xb6, 0xd1, 0x00, 0xaa, 0x00, 0xbb, 0xbb, 0x58);
// With initguid.h included above, DEFINE_GUID defines these constants here instead of merely
// declaring them.
DEFINE_GUID(kActiveScriptProperty, 0x4954e0d0, 0xfbc7, 0x11d1, 0x84, 0x10, 0x00, 0x60, 0x08, 0xc3,
            0xfb, 0xfc);
DEFINE_GUID(kActiveScriptParse, 0xc7ef7658, 0xe1ee, 0x480e, 0x97, 0xea, 0xd5, 0x2c, 0xb4, 0xd7,
            0x6d, 0x17);

// ES5 (0x102) in the engine's HTML mode (0x400): the mode a page of the
// newest document mode gets. Without the HTML flag the engine refuses any
// version above the old ones, and the old ones have no accessors.
constexpr LONG kPageLanguageVersion = 0x400 | 0x102;
// Passed below both as the mask and as the enabled options, so each flag named here is selected
// and switched on.
constexpr DWORD kSafety =
    INTERFACESAFE_FOR_UNTRUSTED_DATA | INTERFACE_USES_DISPEX | INTERFACE_USES_SECURITY_MANAGER;

// The code buffer holds "0x", eight digits and the terminator, 11 of its 16 bytes.
std::string failure(const char* step, HRESULT hr) {
  char code[16];
  wsprintfA(code, "0x%08lx", static_cast<unsigned long>(hr));
  return record("engine-failure",
                ", \"step\": " + jsonText(step) + ", \"code\": " + jsonText(code));
}

}  // namespace

// Each stage runs only if the ones before it succeeded, and `step` names the stage under way, so
// that the single failure branch at the end can journal where it stopped and with which HRESULT.
ScriptEngine* ScriptEngine::create(ScriptOwner& owner, const std::vector<std::wstring>& items) {
  ScriptEngine* engine = new ScriptEngine(owner);
  const char* step = "CoCreateInstance";
  HRESULT hr = CoCreateInstance(kJScript, nullptr, CLSCTX_INPROC_SERVER, IID_IActiveScript,
                                engine->engine_.putVoid());
  if (SUCCEEDED(hr)) {
    step = "IActiveScriptParse";
    hr = engine->engine_->QueryInterface(kActiveScriptParse, engine->parse_.putVoid());
  }
  if (SUCCEEDED(hr)) {
    step = "SCRIPTPROP_INVOKEVERSIONING";
    ComPtr<IActiveScriptProperty> property;
    hr = engine->engine_->QueryInterface(kActiveScriptProperty, property.putVoid());
    if (SUCCEEDED(hr)) {
      VARIANT version;
      VariantInit(&version);
      V_VT(&version) = VT_I4;
      V_I4(&version) = kPageLanguageVersion;
      // The language version is set before the site and InitNew, while the engine has not yet been
      // initialised and no script has been parsed.
      hr = property->SetProperty(SCRIPTPROP_INVOKEVERSIONING, nullptr, &version);
    }
  }
  if (SUCCEEDED(hr)) {
    step = "SetInterfaceSafetyOptions";
    ComPtr<IObjectSafety> safety;
    hr = engine->engine_->QueryInterface(IID_IObjectSafety, safety.putVoid());
    if (SUCCEEDED(hr)) hr = safety->SetInterfaceSafetyOptions(kActiveScriptParse, kSafety, kSafety);
  }
  if (SUCCEEDED(hr)) {
    step = "SetScriptSite";
    // From here on the engine holds a reference to this object and may call its site methods.
    hr = engine->engine_->SetScriptSite(static_cast<IActiveScriptSite*>(engine));
  }
  if (SUCCEEDED(hr)) {
    step = "InitNew";
    hr = engine->parse_->InitNew();
  }
  for (const std::wstring& item : items) {
    if (FAILED(hr)) break;
    step = "AddNamedItem";
    // Visible makes the name itself usable in scripts; without the global-members flag, the item's
    // own members do not become global names. The engine gets the object behind the name through
    // GetItemInfo.
    hr = engine->engine_->AddNamedItem(item.c_str(), SCRIPTITEM_ISVISIBLE);
  }
  if (SUCCEEDED(hr)) {
    step = "SetScriptState";
    hr = engine->engine_->SetScriptState(SCRIPTSTATE_STARTED);
  }
  if (FAILED(hr)) {
    journal(failure(step, hr));
    // Closing first makes the engine drop its reference to the site. The Release after it then
    // gives up the creator's reference; alone it would leave the two holding each other.
    engine->close();
    engine->Release();
    return nullptr;
  }
  return engine;
}

bool ScriptEngine::run(const std::string& text, const std::string& url) {
  // After close there is no parser, and the script counts as failed without reaching the owner.
  if (!parse_) return false;
  // Set before parsing because OnScriptError is called from inside ParseScriptText and takes the
  // address from here.
  currentUrl_ = url;
  const std::wstring wide = tstrings::toUtf16(text);
  EXCEPINFO exception{};
  // Each text gets its own cookie, the number by which the engine tells source texts apart.
  const HRESULT hr = parse_->ParseScriptText(wide.c_str(), nullptr, nullptr, nullptr, nextCookie_++,
                                             0, SCRIPTTEXT_ISVISIBLE, nullptr, &exception);
  // The caller owns the strings in an EXCEPINFO. The structure starts zeroed and SysFreeString
  // accepts null, so this also holds when no exception was filled in.
  SysFreeString(exception.bstrSource);
  SysFreeString(exception.bstrDescription);
  SysFreeString(exception.bstrHelpFile);
  return SUCCEEDED(hr);
}

ScopedVariant ScriptEngine::evaluate(const std::string& expression, const std::string& url) {
  ScopedVariant result;
  if (!parse_) return result;
  currentUrl_ = url;
  const std::wstring wide = tstrings::toUtf16(expression);
  EXCEPINFO exception{};
  // The expression flag makes the engine return a value: "1 + 2" gives 3. In run the text is
  // parsed as statements and no value is asked for.
  const HRESULT hr = parse_->ParseScriptText(wide.c_str(), nullptr, nullptr, nullptr, nextCookie_++,
                                             0, SCRIPTTEXT_ISEXPRESSION, result.put(), &exception);
  SysFreeString(exception.bstrSource);
  SysFreeString(exception.bstrDescription);
  SysFreeString(exception.bstrHelpFile);
  if (FAILED(hr)) result.put();
  return result;
}

// Looks the function up by name on the global object and invokes it. currentUrl_ is left alone, so
// an error inside the function is reported with the address of the last run or evaluate.
ScopedVariant ScriptEngine::call(const wchar_t* name, const std::vector<ScopedVariant>& arguments,
                                 bool* failed) {
  ScopedVariant result;
  // Assumed failed from the start, so that each early return reports failure; only a successful
  // Invoke clears it.
  if (failed != nullptr) *failed = true;
  ComPtr<IDispatch> object;
  *object.put() = global();
  if (!object) return result;
  DISPID id = DISPID_UNKNOWN;
  LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
  if (FAILED(object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id))) {
    // The journal record carries the function's name as its step.
    journal(failure(tstrings::toUtf8(name).c_str(), DISP_E_UNKNOWNNAME));
    return result;
  }
  // The automation order: the last argument first.
  std::vector<VARIANT> values(arguments.size());
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    // For arguments a, b, c the array becomes c, b, a. These are plain structure copies that own
    // nothing: `arguments` keeps the strings and objects alive during the call, and the copies
    // must not be cleared.
    values[arguments.size() - 1 - i] = arguments[i].get();
  }
  DISPPARAMS params{values.empty() ? nullptr : values.data(), nullptr,
                    static_cast<UINT>(values.size()), 0};
  EXCEPINFO exception{};
  const HRESULT hr = object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params,
                                    result.put(), &exception, nullptr);
  if (FAILED(hr)) {
    journal(failure(tstrings::toUtf8(name).c_str(), hr));
    result.put();
  } else if (failed != nullptr) {
    *failed = false;
  }
  SysFreeString(exception.bstrSource);
  SysFreeString(exception.bstrDescription);
  SysFreeString(exception.bstrHelpFile);
  return result;
}

IDispatch* ScriptEngine::global() {
  if (!engine_) return nullptr;
  IDispatch* object = nullptr;
  // A null item name asks for the global object and not for that of a named item.
  if (FAILED(engine_->GetScriptDispatch(nullptr, &object))) return nullptr;
  return object;
}

void ScriptEngine::close() {
  // The engine is closed while the site and owner are still in place, because closing can call
  // back into the site. The owner is cleared last, and a second close finds nothing to do.
  if (engine_) engine_->Close();
  parse_.reset();
  engine_.reset();
  owner_ = nullptr;
}

HRESULT ScriptEngine::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  // Each interface needs its own cast, since every base has its own vtable pointer in the object.
  // IUnknown is answered through one fixed base because COM compares IUnknown pointers to tell
  // whether two objects are the same.
  if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IActiveScriptSite)) {
    *object = static_cast<IActiveScriptSite*>(this);
  } else if (IsEqualIID(iid, IID_IActiveScriptSiteWindow)) {
    *object = static_cast<IActiveScriptSiteWindow*>(this);
  } else if (IsEqualIID(iid, IID_IServiceProvider)) {
    *object = static_cast<IServiceProvider*>(this);
  } else if (IsEqualIID(iid, IID_IInternetHostSecurityManager)) {
    *object = static_cast<IInternetHostSecurityManager*>(this);
  } else {
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

ULONG ScriptEngine::Release() {
  const ULONG count = --references_;
  if (count == 0) delete this;
  return count;
}

HRESULT ScriptEngine::GetLCID(LCID* lcid) {
  if (lcid == nullptr) return E_POINTER;
  *lcid = LOCALE_USER_DEFAULT;
  return S_OK;
}

HRESULT ScriptEngine::GetItemInfo(LPCOLESTR name, DWORD mask, IUnknown** item, ITypeInfo** info) {
  if (info != nullptr) *info = nullptr;
  if (item != nullptr) *item = nullptr;
  // Named items have no type information, so a request for that alone is answered as not found.
  if ((mask & SCRIPTINFO_IUNKNOWN) == 0) return TYPE_E_ELEMENTNOTFOUND;
  if (item == nullptr) return E_POINTER;
  IUnknown* object = owner_ != nullptr ? owner_->namedItem(name) : nullptr;
  if (object == nullptr) return TYPE_E_ELEMENTNOTFOUND;
  // The reference added here belongs to the engine; the owner keeps its own.
  object->AddRef();
  *item = object;
  return S_OK;
}

HRESULT ScriptEngine::GetDocVersionString(BSTR* version) {
  if (version != nullptr) *version = nullptr;
  return E_NOTIMPL;
}

HRESULT ScriptEngine::OnScriptError(IActiveScriptError* error) {
  if (error == nullptr || owner_ == nullptr) return S_OK;
  ScriptError details;
  details.url = currentUrl_;
  EXCEPINFO exception{};
  if (SUCCEEDED(error->GetExceptionInfo(&exception))) {
    // An engine may postpone filling in the texts; the callback must run before the description is
    // read.
    if (exception.pfnDeferredFillIn != nullptr) exception.pfnDeferredFillIn(&exception);
    if (exception.bstrDescription != nullptr) {
      details.message =
          tstrings::toUtf8(exception.bstrDescription, SysStringLen(exception.bstrDescription));
    }
    // An exception carries its code in scode or in wCode, with the other one zero.
    details.code = exception.scode != 0 ? exception.scode : exception.wCode;
    SysFreeString(exception.bstrSource);
    SysFreeString(exception.bstrDescription);
    SysFreeString(exception.bstrHelpFile);
  }
  DWORD context = 0;
  ULONG line = 0;
  LONG character = 0;
  if (SUCCEEDED(error->GetSourcePosition(&context, &line, &character))) {
    details.line = static_cast<long>(line) + 1;
    details.character = character + 1;
  }
  owner_->onScriptError(details);
  // S_OK tells the engine that the site has dealt with the error.
  return S_OK;
}

HRESULT ScriptEngine::GetWindow(HWND* window) {
  if (window == nullptr) return E_POINTER;
  *window = owner_ != nullptr ? owner_->ownerWindow() : nullptr;
  return S_OK;
}

HRESULT ScriptEngine::QueryService(REFGUID service, REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  // The service is this same object, so QueryInterface both picks the interface and adds the
  // reference.
  if (IsEqualGUID(service, SID_SInternetHostSecurityManager)) return QueryInterface(iid, object);
  return E_NOINTERFACE;
}

// The policy is written only into a buffer that can hold a DWORD; the answer is S_OK either way.
HRESULT ScriptEngine::ProcessUrlAction(DWORD /*action*/, BYTE* policy, DWORD size, BYTE*, DWORD,
                                       DWORD, DWORD) {
  if (policy != nullptr && size >= sizeof(DWORD)) {
    *reinterpret_cast<DWORD*>(policy) = URLPOLICY_ALLOW;
  }
  return S_OK;
}

HRESULT ScriptEngine::QueryCustomPolicy(REFGUID, BYTE** policy, DWORD* size, BYTE*, DWORD, DWORD) {
  // The policy is returned in memory from the COM task allocator, because the caller frees it with
  // CoTaskMemFree.
  if (policy == nullptr || size == nullptr) return E_POINTER;
  *policy = static_cast<BYTE*>(CoTaskMemAlloc(sizeof(DWORD)));
  if (*policy == nullptr) return E_OUTOFMEMORY;
  *reinterpret_cast<DWORD*>(*policy) = URLPOLICY_ALLOW;
  *size = sizeof(DWORD);
  return S_OK;
}

}  // namespace standin
