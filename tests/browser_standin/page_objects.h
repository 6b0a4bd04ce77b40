// The automation objects the stand-in gives a page's scripts: "__standin",
// through which the document model (dom.js) reaches the browser, and the
// page's window.external, which hands every call to the object the host
// gave (IDocHostUIHandler::GetExternal) and journals it.
#pragma once

#include <windows.h>

#include <oaidl.h>

#include <map>
#include <string>

#include "platform/com_utils.h"

namespace standin {

// What "__standin" does, in the browser.
class PageHost {
 public:
  virtual std::string resource(const std::string& url) = 0;
  virtual long setTimer(long milliseconds) = 0;
  virtual void clearTimer(long id) = 0;
  // A followed link or a script's navigation.
  virtual void navigate(const std::string& url) = 0;
  // window.open or a link to a new window.
  virtual void openWindow(const std::string& url) = 0;
  virtual void alert(const std::string& text) = 0;
  // window.external: a new reference, or null when the host gives none.
  virtual IDispatch* external() = 0;

 protected:
  ~PageHost() = default;
};

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

// An object that is an IDispatch only, without type information, counting
// its references and deleted with the last one.
class DispatchOnly : public IDispatch {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override;

 protected:
  virtual ~DispatchOnly() = default;

 private:
  ULONG references_ = 1;
};

// A small automation object of named methods and one property. detach()
// cuts it off its host, after which every call fails.
class StandinObject final : public DispatchOnly {
 public:
  explicit StandinObject(PageHost& host) : host_(&host) {}
  void detach() { host_ = nullptr; }

  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID,
                                          DISPID* ids) override;
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params,
                                   VARIANT* result, EXCEPINFO*, UINT*) override;

 private:
  ~StandinObject() override = default;

  PageHost* host_;
};

// window.external as the page sees it: every name and call goes to the
// host's object, and each call is journalled with its arguments and value.
class ExternalRecorder final : public DispatchOnly {
 public:
  // Takes a reference to `target`.
  ExternalRecorder(IDispatch* target, const std::string& page);

  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale,
                                          DISPID* ids) override;
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID locale, WORD flags,
                                   DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                                   UINT* argumentError) override;

 private:
  ~ExternalRecorder() override = default;

  ComPtr<IDispatch> target_;
  std::string page_;
  std::map<DISPID, std::string> names_;
};

#pragma GCC diagnostic pop

}  // namespace standin
