// The page's window.external: the methods through which a page of the
// program asks for its locale and its texts, writes to the log, raises its
// events and changes its window. Called by the page's script on the UI
// thread.
//
// Every argument reaches the program as text. The methods never raise a
// script error for the program's own failures: those are logged and the
// call returns normally. Only a page of the program's own file may call
// them; any other document finds no method at all.
#pragma once

#include <windows.h>

#include <oaidl.h>

#include <string>
#include <vector>

namespace ui {

class WindowHandler;

// The text of a localisation file the program carries ("quorscrub_de.wxl":
// an RT_HTML resource of `module`, null for the program, by its name in any
// case); empty when the name is no such file's or the module has none.
// Handed to the page whole, so that the page reads its texts without a
// load that would need the UI thread to dispatch messages while it waits.
std::string carriedTexts(const std::string& fileName, HMODULE module = nullptr);

// What window.external needs of the browser that hosts it.
class ExternalHost {
 public:
  // The object lives inside its host and has no references of its own.
  virtual ULONG addRef() = 0;
  virtual ULONG release() = 0;
  // The receiver of the page's calls; null when there is none (the browser
  // is being destroyed).
  virtual WindowHandler* handler() const = 0;
  // The address of the top document; empty when there is none.
  virtual std::string topDocumentUrl() = 0;

 protected:
  ~ExternalHost() = default;
};

// COM interfaces have no virtual destructor: this object lives inside its host
// and is never deleted through an interface.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
class BrowserExternal final : public IDispatch {
 public:
  // The methods' DISPIDs, in the order of their names.
  enum Method : DISPID { kGetLocale = 1, kNotify, kLog, kSetWindowProp, kDelay, kGetTexts };

  explicit BrowserExternal(ExternalHost& host) : host_(host) {}
  BrowserExternal(const BrowserExternal&) = delete;
  BrowserExternal& operator=(const BrowserExternal&) = delete;

  // IUnknown: IUnknown and IDispatch; references are the host's.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return host_.addRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return host_.release(); }

  // IDispatch. No type information.
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override;
  // Names are matched exactly (case-sensitive); an unknown name gets
  // DISPID_UNKNOWN and the call DISP_E_UNKNOWNNAME, the others are still
  // resolved.
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale,
                                          DISPID* ids) override;
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID locale, WORD flags,
                                   DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                                   UINT* argumentError) override;

 private:
  // Whether the top document may use the object; a refusal is logged once
  // per document address.
  bool admitted();
  std::string call(Method method, const std::vector<std::string>& arguments);
  void log(const std::vector<std::string>& arguments);
  void delay(const std::vector<std::string>& arguments);

  ExternalHost& host_;
  std::string refusedUrl_;
  bool refusalLogged_ = false;
};
#pragma GCC diagnostic pop

}  // namespace ui
