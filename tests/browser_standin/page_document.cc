/*
 * Answers a host's COM calls by reading the page's script objects afresh each time, so nothing is
 * cached. PageDocument is useful between attach() and reset(); outside that span the host may
 * still hold it, but get_Script and the text getters return E_FAIL. A PageElement holds its own
 * reference to its element, so reset() does not detach it.
 */
#include "page_document.h"

#include "platform/tstrings_win.h"
#include "standin.h"

namespace standin {

namespace {

// Passes the length explicitly, so embedded null characters survive. Empty text still yields an
// allocated BSTR, which leaves null to mean only that memory ran out. The caller frees the string.
HRESULT giveText(const std::string& text, BSTR* value) {
  if (value == nullptr) return E_POINTER;
  const std::wstring wide = tstrings::toUtf16(text);
  *value = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
  return *value != nullptr ? S_OK : E_OUTOFMEMORY;
}

}  // namespace

// --- PageElement ---

PageElement::PageElement(IDispatch* element) {
  // The reference is taken by hand because storing through put() bypasses any counting.
  if (element != nullptr) element->AddRef();
  *target_.put() = element;
}

HRESULT PageElement::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IDispatch) &&
      !IsEqualIID(iid, IID_IHTMLElement)) {
    return E_NOINTERFACE;
  }
  *object = static_cast<IHTMLElement*>(this);
  AddRef();
  return S_OK;
}

ULONG PageElement::Release() {
  const ULONG count = --references_;
  // The count starts at 1 for the creator, so the object must come from new and goes away with the
  // last Release.
  if (count == 0) delete this;
  return count;
}

HRESULT PageElement::get_tagName(BSTR* name) { return giveText(property(L"tagName"), name); }

HRESULT PageElement::get_id(BSTR* id) { return giveText(property(L"id"), id); }

// --- PageDocument ---

void PageDocument::attach(IDispatch* document, IDispatch* global) {
  if (document != nullptr) document->AddRef();
  if (global != nullptr) global->AddRef();
  *target_.put() = document;
  *global_.put() = global;
}

void PageDocument::reset() {
  target_.reset();
  global_.reset();
}

HRESULT PageDocument::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  // One pointer serves all four interfaces, because IHTMLDocument2 derives from the other three in
  // a single chain.
  if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IDispatch) &&
      !IsEqualIID(iid, IID_IHTMLDocument) && !IsEqualIID(iid, IID_IHTMLDocument2)) {
    return E_NOINTERFACE;
  }
  *object = static_cast<IHTMLDocument2*>(this);
  AddRef();
  return S_OK;
}

ULONG PageDocument::Release() {
  const ULONG count = --references_;
  if (count == 0) delete this;
  return count;
}

HRESULT PageDocument::get_Script(IDispatch** script) {
  if (script == nullptr) return E_POINTER;
  *script = global_.get();
  // Without an attached global object the caller gets null along with the failure.
  if (*script == nullptr) return E_FAIL;
  (*script)->AddRef();
  return S_OK;
}

HRESULT PageDocument::get_activeElement(IHTMLElement** element) {
  if (element == nullptr) return E_POINTER;
  *element = nullptr;
  const ScopedVariant active = propertyOf(target_.get(), L"activeElement");
  // Having no focused element is not an error: the host gets S_OK and a null pointer.
  if (V_VT(&active.get()) != VT_DISPATCH || V_DISPATCH(&active.get()) == nullptr) return S_OK;
  *element = new PageElement(V_DISPATCH(&active.get()));
  // The new wrapper's initial reference passes to the caller. Each call makes another wrapper, so
  // pointers from two calls differ even for the same element.
  return S_OK;
}

HRESULT PageDocument::get_URL(BSTR* url) { return textProperty(L"URL", url); }

HRESULT PageDocument::get_title(BSTR* title) { return textProperty(L"title", title); }

HRESULT PageDocument::get_readyState(BSTR* state) { return textProperty(L"readyState", state); }

HRESULT PageDocument::textProperty(const wchar_t* name, BSTR* value) {
  // Lets the host tell a detached document from a property whose text is empty.
  if (!target_) return E_FAIL;
  return giveText(property(name), value);
}

}  // namespace standin
