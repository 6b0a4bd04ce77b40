// A page's script engine: the system's JScript engine, hosted through the
// Active Scripting interfaces as a browser hosts it for a page that asks
// for the newest document mode (X-UA-Compatible IE=edge): ES5 in the
// engine's HTML mode, safe for untrusted data, with a security manager
// that lets the page create automation objects (the pages read their
// texts with the system's XML parser). One engine per loaded document,
// used on the thread that made it.
#pragma once

#include <windows.h>

#include <activscp.h>
#include <urlmon.h>

#include <string>
#include <vector>

#include "platform/com_utils.h"

namespace standin {

struct ScriptError {
  std::string message;
  std::string url;
  long line = 0;       // from 1
  long character = 0;  // from 1
  long code = 0;
};

class ScriptOwner {
 public:
  // The object of a named item the engine asks for ("__standin").
  virtual IUnknown* namedItem(const std::wstring& name) = 0;
  virtual void onScriptError(const ScriptError& error) = 0;
  // The window dialogs of the engine would belong to.
  virtual HWND ownerWindow() = 0;

 protected:
  ~ScriptOwner() = default;
};

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
class ScriptEngine final : public IActiveScriptSite,
                           public IActiveScriptSiteWindow,
                           public IServiceProvider,
                           public IInternetHostSecurityManager {
 public:
  // A started engine with the named items; null (logged to the journal)
  // when the engine cannot be had. The caller holds the one reference.
  static ScriptEngine* create(ScriptOwner& owner, const std::vector<std::wstring>& items);

  // Runs a script's text at global scope; errors reach the owner. False
  // when the script failed.
  bool run(const std::string& text, const std::string& url);
  // The value of an expression evaluated at global scope; empty when it
  // failed (an error reaches the owner).
  ScopedVariant evaluate(const std::string& expression, const std::string& url);
  // Calls the global function `name`; its value, empty when the call
  // failed (journalled, and `failed` set when given).
  ScopedVariant call(const wchar_t* name, const std::vector<ScopedVariant>& arguments,
                     bool* failed = nullptr);
  // The engine's global object (a new reference), or null.
  IDispatch* global();
  // Closes the engine; its objects and the owner are let go.
  void close();

  // IUnknown.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override;

  // IActiveScriptSite.
  HRESULT STDMETHODCALLTYPE GetLCID(LCID* lcid) override;
  HRESULT STDMETHODCALLTYPE GetItemInfo(LPCOLESTR name, DWORD mask, IUnknown** item,
                                        ITypeInfo** info) override;
  HRESULT STDMETHODCALLTYPE GetDocVersionString(BSTR* version) override;
  HRESULT STDMETHODCALLTYPE OnScriptTerminate(const VARIANT*, const EXCEPINFO*) override {
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE OnStateChange(SCRIPTSTATE) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnScriptError(IActiveScriptError* error) override;
  HRESULT STDMETHODCALLTYPE OnEnterScript() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnLeaveScript() override { return S_OK; }

  // IActiveScriptSiteWindow.
  HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override;
  HRESULT STDMETHODCALLTYPE EnableModeless(BOOL) override { return S_OK; }

  // IServiceProvider: the security manager.
  HRESULT STDMETHODCALLTYPE QueryService(REFGUID service, REFIID iid, void** object) override;

  // IInternetHostSecurityManager: everything allowed (the pages are the
  // program's own, and this is a test's browser).
  HRESULT STDMETHODCALLTYPE GetSecurityId(BYTE*, DWORD*, DWORD_PTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ProcessUrlAction(DWORD action, BYTE* policy, DWORD size, BYTE*, DWORD,
                                             DWORD, DWORD) override;
  HRESULT STDMETHODCALLTYPE QueryCustomPolicy(REFGUID, BYTE** policy, DWORD* size, BYTE*, DWORD,
                                              DWORD) override;

 private:
  explicit ScriptEngine(ScriptOwner& owner) : owner_(&owner) {}
  ~ScriptEngine() = default;

  ULONG references_ = 1;
  ScriptOwner* owner_;
  ComPtr<IActiveScript> engine_;
  ComPtr<IActiveScriptParse> parse_;
  std::string currentUrl_;
  DWORD nextCookie_ = 1;
};
#pragma GCC diagnostic pop

}  // namespace standin
