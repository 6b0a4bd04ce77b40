/*
 * Hosts the JScript engine in-process and turns its results into UTF-8 text. The constructor sets
 * the safety options and language version, then attaches the site, initialises and starts the
 * engine, and fetches its global object. After that, script enters by two paths: run and eval hand
 * source text to parseText, while callValue invokes a function by name on the global object. The
 * Site links them: its name list turns the engine's context numbers back into script names, and
 * its error list gathers what the engine reports along with the failures the methods note
 * themselves.
 */
#include "script_engine.h"

#include <initguid.h>

#include <activscp.h>
#include <objsafe.h>
#include <urlmon.h>

#include <stdexcept>

#include "platform/tstrings_win.h"

namespace {

const CLSID kJScript = {
    0xf414c260, 0x6ac0, 0x11cf, {0xb6, 0xd1, 0x00, 0xaa, 0x00, 0xbb, 0xbb, 0x58}};

// SCRIPTLANGUAGEVERSION_HTML | SCRIPTLANGUAGEVERSION_ES5: with plain ES5 (2)
// the engine has no accessors, no JSON and no ActiveXObject.
const LONG kInvokeVersioning = 0x400 | 0x102;

const DWORD kSafety =
    INTERFACESAFE_FOR_UNTRUSTED_DATA | INTERFACE_USES_DISPEX | INTERFACE_USES_SECURITY_MANAGER;

std::wstring wide(const std::string& text) { return tstrings::toUtf16(text); }

std::string narrow(const wchar_t* text) {
  return text ? tstrings::toUtf8(text, wcslen(text)) : std::string();
}

// Puts the HRESULT in the exception text as eight hex digits: E_NOINTERFACE from the safety query
// reads "IObjectSafety failed: 0x80004002".
void check(HRESULT hr, const char* what) {
  if (FAILED(hr)) {
    char buffer[128];
    snprintf(buffer, sizeof buffer, "%s failed: 0x%08lx", what, static_cast<unsigned long>(hr));
    throw std::runtime_error(buffer);
  }
}

// Takes the pointer by reference and nulls it, so it may be called on a pointer that was never
// filled in or was already released. The constructor's catch block and close() depend on this.
template <class T>
void release(T*& object) {
  if (object) object->Release();
  object = nullptr;
}

}  // namespace

// Strings are copied directly and other types go through VariantChangeType, with VARIANT_ALPHABOOL
// so that a boolean reads as a word and not as -1 or 0. A value that cannot be converted gives its
// type number instead, for example "(a value of type 9)" for an object.
std::string variantText(const VARIANT& value) {
  if (value.vt == VT_EMPTY || value.vt == VT_NULL) return "";
  if (value.vt == VT_BSTR) return narrow(value.bstrVal);
  VARIANT text;
  VariantInit(&text);
  if (FAILED(VariantChangeType(&text, const_cast<VARIANT*>(&value), VARIANT_ALPHABOOL, VT_BSTR))) {
    return "(a value of type " + std::to_string(value.vt) + ")";
  }
  std::string result = narrow(text.bstrVal);
  VariantClear(&text);
  return result;
}

// COM objects are released, never deleted through an interface.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
struct ScriptEngine::Site final : IActiveScriptSite,
                                  IServiceProvider,
                                  IInternetHostSecurityManager {
  // Indexed by the context number passed with each piece of code, so entries may only be appended;
  // removing one would attribute later errors to the wrong script.
  std::vector<std::string> names;
  std::vector<std::string> errors;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (iid == IID_IUnknown || iid == IID_IActiveScriptSite) {
      *object = static_cast<IActiveScriptSite*>(this);
    } else if (iid == IID_IServiceProvider) {
      *object = static_cast<IServiceProvider*>(this);
    } else if (iid == IID_IInternetHostSecurityManager) {
      *object = static_cast<IInternetHostSecurityManager*>(this);
    } else {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    // No AddRef is needed before handing out the pointer, because the reference count is a
    // constant.
    return S_OK;
  }
  // The site lives as long as its engine object.
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  // Never reaches zero and never deletes; ScriptEngine::close() deletes the site.
  ULONG STDMETHODCALLTYPE Release() override { return 1; }

  HRESULT STDMETHODCALLTYPE GetLCID(LCID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetItemInfo(LPCOLESTR, DWORD, IUnknown**, ITypeInfo**) override {
    return TYPE_E_ELEMENTNOTFOUND;
  }
  HRESULT STDMETHODCALLTYPE GetDocVersionString(BSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OnScriptTerminate(const VARIANT*, const EXCEPINFO*) override {
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE OnStateChange(SCRIPTSTATE) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnScriptError(IActiveScriptError* error) override {
    EXCEPINFO info = {};
    error->GetExceptionInfo(&info);
    DWORD context = 0;
    ULONG line = 0;
    LONG column = 0;
    error->GetSourcePosition(&context, &line, &column);
    std::string name = context < names.size() ? names[context] : "?";
    errors.push_back(name + ":" + std::to_string(line + 1) + ":" + std::to_string(column + 1) +
                     ": " + (info.bstrDescription ? narrow(info.bstrDescription) : "(no message)"));
    // The strings in the EXCEPINFO belong to the receiver. SysFreeString accepts null, so fields
    // left unfilled need no test.
    SysFreeString(info.bstrSource);
    SysFreeString(info.bstrDescription);
    SysFreeString(info.bstrHelpFile);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE OnEnterScript() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnLeaveScript() override { return S_OK; }

  // The site is its own security manager: this one service is answered through QueryInterface, and
  // any other is refused with a null pointer.
  HRESULT STDMETHODCALLTYPE QueryService(REFGUID service, REFIID iid, void** object) override {
    if (service == SID_SInternetHostSecurityManager) return QueryInterface(iid, object);
    *object = nullptr;
    return E_NOINTERFACE;
  }

  HRESULT STDMETHODCALLTYPE GetSecurityId(BYTE*, DWORD*, DWORD_PTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ProcessUrlAction(DWORD, BYTE* policy, DWORD size, BYTE*, DWORD, DWORD,
                                             DWORD) override {
    if (policy && size >= sizeof(DWORD)) *reinterpret_cast<DWORD*>(policy) = URLPOLICY_ALLOW;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE QueryCustomPolicy(REFGUID, BYTE** policy, DWORD* size, BYTE*, DWORD,
                                              DWORD) override {
    *policy = static_cast<BYTE*>(CoTaskMemAlloc(sizeof(DWORD)));
    *reinterpret_cast<DWORD*>(*policy) = URLPOLICY_ALLOW;
    *size = sizeof(DWORD);
    return S_OK;
  }
};
#pragma GCC diagnostic pop

ScriptEngine::ScriptEngine() : site_(new Site), engine_(nullptr), global_(nullptr) {
  IActiveScript* script = nullptr;
  IActiveScriptParse* parse = nullptr;
  IObjectSafety* safety = nullptr;
  IActiveScriptProperty* property = nullptr;
  try {
    check(CoCreateInstance(kJScript, nullptr, CLSCTX_INPROC_SERVER, IID_IActiveScript,
                           reinterpret_cast<void**>(&script)),
          "CoCreateInstance(JScript)");
    // engine_ and the local pointer each own a reference, hence the AddRef. The local one is
    // released on both ways out of the constructor, the other in close().
    engine_ = script;
    script->AddRef();
    check(script->QueryInterface(IID_IObjectSafety, reinterpret_cast<void**>(&safety)),
          "IObjectSafety");
    // The same value is passed as the mask and as the setting, so exactly these options are
    // switched on.
    check(safety->SetInterfaceSafetyOptions(IID_IActiveScriptParse, kSafety, kSafety),
          "SetInterfaceSafetyOptions");
    check(script->QueryInterface(IID_IActiveScriptProperty, reinterpret_cast<void**>(&property)),
          "IActiveScriptProperty");
    VARIANT version;
    VariantInit(&version);
    version.vt = VT_I4;
    version.lVal = kInvokeVersioning;
    check(property->SetProperty(SCRIPTPROP_INVOKEVERSIONING, nullptr, &version),
          "SCRIPTPROP_INVOKEVERSIONING");
    check(script->SetScriptSite(site_), "SetScriptSite");
    check(script->QueryInterface(IID_IActiveScriptParse, reinterpret_cast<void**>(&parse)),
          "IActiveScriptParse");
    check(parse->InitNew(), "InitNew");
    check(script->SetScriptState(SCRIPTSTATE_STARTED), "SCRIPTSTATE_STARTED");
    // A null item name asks for the global object. The reference received here is kept until
    // close().
    check(script->GetScriptDispatch(nullptr, &global_), "GetScriptDispatch");
  } catch (...) {
    release(parse);
    release(safety);
    release(property);
    release(script);
    // The destructor does not run when a constructor throws, so the engine and site have to be
    // torn down here.
    close();
    throw;
  }
  release(parse);
  release(safety);
  release(property);
  release(script);
}

ScriptEngine::~ScriptEngine() { close(); }

// The order matters: the engine holds a pointer to the site that its reference count does not
// protect, so the site is deleted only after the engine has been closed and released. Each member
// is null afterwards, which makes a second call do nothing.
void ScriptEngine::close() {
  release(global_);
  if (engine_) {
    IActiveScript* script = nullptr;
    if (SUCCEEDED(engine_->QueryInterface(IID_IActiveScript, reinterpret_cast<void**>(&script)))) {
      script->Close();
      script->Release();
    }
  }
  release(engine_);
  delete site_;
  site_ = nullptr;
}

const std::vector<std::string>& ScriptEngine::errors() const { return site_->errors; }

namespace {

// The context number comes back through GetSourcePosition when the code fails, which is how
// OnScriptError finds the name. Line numbering starts at 0. The result may be null when no value
// is wanted, as in run.
HRESULT parseText(IUnknown* engine, const std::wstring& code, DWORD context, DWORD flags,
                  VARIANT* result) {
  IActiveScriptParse* parse = nullptr;
  HRESULT hr = engine->QueryInterface(IID_IActiveScriptParse, reinterpret_cast<void**>(&parse));
  if (FAILED(hr)) return hr;
  hr = parse->ParseScriptText(code.c_str(), nullptr, nullptr, nullptr, context, 0, flags, result,
                              nullptr);
  parse->Release();
  return hr;
}

}  // namespace

bool ScriptEngine::run(const std::string& code, const std::string& name) {
  // Taken before the push, so it equals the index the name is about to get: 0 for the first
  // script.
  const DWORD context = static_cast<DWORD>(site_->names.size());
  site_->names.push_back(name);
  const size_t before = site_->errors.size();
  HRESULT hr = parseText(engine_, wide(code), context, SCRIPTTEXT_ISVISIBLE, nullptr);
  // A failure the engine has already reported through OnScriptError has made the list longer and
  // is not noted twice. Otherwise a line is added with the HRESULT in signed decimal, so E_FAIL
  // appears as -2147467259.
  if (FAILED(hr) && site_->errors.size() == before) {
    site_->errors.push_back(name + ": ParseScriptText failed: " + std::to_string(hr));
  }
  return SUCCEEDED(hr);
}

std::string ScriptEngine::eval(const std::string& expression) {
  const DWORD context = static_cast<DWORD>(site_->names.size());
  // Only the first 60 bytes of the expression serve as its name, which keeps error lines short.
  site_->names.push_back("eval: " + expression.substr(0, 60));
  VARIANT result;
  // Starts as VT_EMPTY, so an evaluation that fails without storing a value returns "". Only the
  // error list tells that apart from undefined.
  VariantInit(&result);
  const size_t before = site_->errors.size();
  HRESULT hr = parseText(engine_, wide(expression), context, SCRIPTTEXT_ISEXPRESSION, &result);
  if (FAILED(hr) && site_->errors.size() == before) {
    site_->errors.push_back(site_->names.back() + ": failed: " + std::to_string(hr));
  }
  std::string text = variantText(result);
  VariantClear(&result);
  return text;
}

VARIANT ScriptEngine::callValue(const std::string& name, const std::vector<std::string>& args) {
  VARIANT result;
  VariantInit(&result);
  std::wstring wideName = wide(name);
  // GetIDsOfNames takes a pointer to non-const characters, so it is given the local wide copy.
  LPOLESTR names[] = {&wideName[0]};
  DISPID id = 0;
  HRESULT hr = global_->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
  if (FAILED(hr)) {
    site_->errors.push_back("call " + name + ": no such function (" + std::to_string(hr) + ")");
    return result;
  }
  // DISPPARAMS take the arguments last first.
  std::vector<VARIANT> values(args.size());
  for (size_t i = 0; i < args.size(); i++) {
    // With three arguments, args[0] goes to values[2] and args[2] to values[0].
    VARIANT& value = values[args.size() - 1 - i];
    VariantInit(&value);
    value.vt = VT_BSTR;
    value.bstrVal = SysAllocString(wide(args[i]).c_str());
  }
  DISPPARAMS params = {values.empty() ? nullptr : values.data(), nullptr,
                       static_cast<UINT>(values.size()), 0};
  EXCEPINFO info = {};
  hr = global_->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, &result, &info,
                       nullptr);
  // Invoke does not take over the arguments, so their strings are freed here whether or not the
  // call succeeded.
  for (VARIANT& value : values) VariantClear(&value);
  if (FAILED(hr)) {
    site_->errors.push_back(
        "call " + name + ": " +
        (info.bstrDescription ? narrow(info.bstrDescription) : "failed: " + std::to_string(hr)));
  }
  SysFreeString(info.bstrSource);
  SysFreeString(info.bstrDescription);
  SysFreeString(info.bstrHelpFile);
  return result;
}

std::string ScriptEngine::call(const std::string& name, const std::vector<std::string>& args) {
  VARIANT result = callValue(name, args);
  // An empty result is accepted, since a function that returns nothing gives one. Null is not: it
  // adds an error naming type 1, although its text is "" as well.
  if (result.vt != VT_BSTR && result.vt != VT_EMPTY) {
    site_->errors.push_back("call " + name + ": gave a value of type " + std::to_string(result.vt) +
                            ", not a string");
  }
  std::string text = variantText(result);
  VariantClear(&result);
  return text;
}
