// The document object the browser hands its host (IWebBrowser2::
// get_Document): the interfaces of an HTML document, of which the host's
// questions are answered — get_Script gives the script engine's global
// object, so that the host's eval really runs in the page, and
// get_activeElement the focused element — and an automation interface that
// is the page's own `document` of the document model (dom.js), so that what
// the host asks by name (parentWindow, then the window's event) is what the
// page's scripts see. Everything else of the interfaces is not
// implemented.
#pragma once

#include "platform/com_utils.h"
#include "standin.h"
#include "stubs.h"

namespace standin {

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

// IDispatch calls handed to a page object of the document model.
template <class Base>
class ForwardingDispatch : public Base {
 public:
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    if (count == nullptr) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
    if (info != nullptr) *info = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale,
                                          DISPID* ids) override {
    if (!target_) return DISP_E_UNKNOWNNAME;
    return target_->GetIDsOfNames(iid, names, count, locale, ids);
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID locale, WORD flags,
                                   DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                                   UINT* argumentError) override {
    if (!target_) return DISP_E_MEMBERNOTFOUND;
    return target_->Invoke(id, iid, locale, flags, params, result, exception, argumentError);
  }

 protected:
  // A property of the page object, as text.
  std::string property(const wchar_t* name) {
    return textOf(propertyOf(target_.get(), name).get());
  }
  ComPtr<IDispatch> target_;
};

class PageElement final : public ForwardingDispatch<IHTMLElementStubs> {
 public:
  // Takes a reference to `element`, a page object of the document model.
  explicit PageElement(IDispatch* element);

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE get_tagName(BSTR* name) override;
  HRESULT STDMETHODCALLTYPE get_id(BSTR* id) override;

 private:
  ~PageElement() = default;
  ULONG references_ = 1;
};

class PageDocument final : public ForwardingDispatch<IHTMLDocument2Stubs> {
 public:
  PageDocument() = default;

  // The document model's `document` and the engine's global object
  // (references taken); reset() lets both go.
  void attach(IDispatch* document, IDispatch* global);
  void reset();

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override;

  HRESULT STDMETHODCALLTYPE get_Script(IDispatch** script) override;
  HRESULT STDMETHODCALLTYPE get_activeElement(IHTMLElement** element) override;
  HRESULT STDMETHODCALLTYPE get_URL(BSTR* url) override;
  HRESULT STDMETHODCALLTYPE get_title(BSTR* title) override;
  HRESULT STDMETHODCALLTYPE get_readyState(BSTR* state) override;

 private:
  ~PageDocument() = default;
  HRESULT textProperty(const wchar_t* name, BSTR* value);

  ULONG references_ = 1;
  ComPtr<IDispatch> global_;
};

#pragma GCC diagnostic pop

}  // namespace standin
