/*
 * Gives page scripts two IDispatch objects: one turns named calls into calls on a PageHost, the
 * other forwards to the host's object and journals each forwarded call. A script first resolves a
 * name with GetIDsOfNames and then passes the id to Invoke. StandinObject finds that id in
 * kMembers and switches on it, while ExternalRecorder keeps the name under the id so that the
 * later call can be journalled by name. DispatchOnly supplies both with their reference count and
 * their refusal of type information.
 */
#include "page_objects.h"

#include <cwchar>

#include "platform/tstrings_win.h"
#include "standin.h"

namespace standin {

namespace {

// The ids start at 1 because 0 is DISPID_VALUE, an object's default member; a call for it falls to
// the default case of Invoke. A new member needs an id here, a row in kMembers and a case in
// Invoke.
enum Member : DISPID {
  kResource = 1,
  kSetTimer,
  kClearTimer,
  kNavigate,
  kOpenWindow,
  kJournal,
  kAlert,
  kExternal,
};

struct MemberName {
  const wchar_t* name;
  DISPID id;
};

constexpr MemberName kMembers[] = {
    {L"resource", kResource}, {L"setTimer", kSetTimer},     {L"clearTimer", kClearTimer},
    {L"navigate", kNavigate}, {L"openWindow", kOpenWindow}, {L"journal", kJournal},
    {L"alert", kAlert},       {L"external", kExternal},
};

// The argument at `index` in the caller's order, as text.
std::string argumentText(const DISPPARAMS* params, UINT index) {
  // Automation passes arguments last first: with cArgs = 3, index 0 reads rgvarg[2]. An argument
  // the script left out reads as empty text.
  if (params == nullptr || index >= params->cArgs) return std::string();
  return textOf(params->rgvarg[params->cArgs - 1 - index]);
}

// Goes through the text form, so a number and a numeric string give the same result: "250" gives
// 250, "12.7" gives 12, and a missing or non-numeric argument gives 0.
long argumentNumber(const DISPPARAMS* params, UINT index) {
  const std::string text = argumentText(params, index);
  return text.empty() ? 0 : std::strtol(text.c_str(), nullptr, 10);
}

void setText(VARIANT* result, const std::string& text) {
  if (result == nullptr) return;
  // VariantCopy gives the caller a string of its own, independent of the local value.
  ScopedVariant value = bstr(text);
  VariantCopy(result, const_cast<VARIANT*>(&value.get()));
}

// A value for the journal: text as a JSON string, an object as "<object>".
std::string journalValue(const VARIANT& value) {
  // Looks through a by-reference VARIANT first, so that an object passed by reference is still
  // written as "<object>" and not converted to text.
  const VARIANT& actual = dereferenced(value);
  switch (V_VT(&actual)) {
    case VT_EMPTY:
      return "null";
    case VT_DISPATCH:
    case VT_UNKNOWN:
      return jsonText("<object>");
    default:
      return jsonText(textOf(actual));
  }
}

}  // namespace

// --- DispatchOnly ---

HRESULT DispatchOnly::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IDispatch)) return E_NOINTERFACE;
  *object = static_cast<IDispatch*>(this);
  AddRef();
  return S_OK;
}

ULONG DispatchOnly::Release() {
  // The count is kept in a local because the member is gone once the object has deleted itself.
  const ULONG count = --references_;
  if (count == 0) delete this;
  return count;
}

HRESULT DispatchOnly::GetTypeInfoCount(UINT* count) {
  if (count == nullptr) return E_POINTER;
  *count = 0;
  return S_OK;
}

HRESULT DispatchOnly::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
  if (info != nullptr) *info = nullptr;
  return E_NOTIMPL;
}

// --- StandinObject ---

HRESULT StandinObject::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
  if (names == nullptr || ids == nullptr) return E_POINTER;
  HRESULT hr = S_OK;
  for (UINT i = 0; i < count; ++i) {
    ids[i] = DISPID_UNKNOWN;
    for (const MemberName& member : kMembers) {
      // Only names[0] is a member name; further entries are argument names, which no member here
      // has. They stay DISPID_UNKNOWN and make the whole call return DISP_E_UNKNOWNNAME. The
      // comparison is case-sensitive, as script names are.
      if (i == 0 && std::wcscmp(names[i], member.name) == 0) ids[i] = member.id;
    }
    if (ids[i] == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;
  }
  return hr;
}

HRESULT StandinObject::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params,
                              VARIANT* result, EXCEPINFO*, UINT*) {
  // The host pointer is not counted, so detach() must come before the host goes away; scripts may
  // hold this object longer than that.
  if (host_ == nullptr) return E_UNEXPECTED;
  // VariantInit and not VariantClear: the result is an out parameter whose old content may be
  // uninitialised.
  if (result != nullptr) VariantInit(result);
  switch (id) {
    case kResource:
      setText(result, host_->resource(argumentText(params, 0)));
      return S_OK;
    case kSetTimer:
      if (result != nullptr) {
        V_VT(result) = VT_I4;
        V_I4(result) = host_->setTimer(argumentNumber(params, 0));
      }
      return S_OK;
    case kClearTimer:
      host_->clearTimer(argumentNumber(params, 0));
      return S_OK;
    case kNavigate:
      host_->navigate(argumentText(params, 0));
      return S_OK;
    case kOpenWindow:
      host_->openWindow(argumentText(params, 0));
      return S_OK;
    case kJournal:
      journal(argumentText(params, 0));
      return S_OK;
    case kAlert:
      host_->alert(argumentText(params, 0));
      return S_OK;
    case kExternal:
      // The one property: reading it is allowed, while a plain method call or an assignment is
      // refused.
      if ((flags & DISPATCH_PROPERTYGET) == 0) return DISP_E_MEMBERNOTFOUND;
      if (result != nullptr) {
        // The reference external() returns passes to the result, so there is no AddRef here.
        // Without a host object the script sees null.
        IDispatch* external = host_->external();
        if (external != nullptr) {
          V_VT(result) = VT_DISPATCH;
          V_DISPATCH(result) = external;
        } else {
          V_VT(result) = VT_NULL;
        }
      }
      return S_OK;
    default:
      return DISP_E_MEMBERNOTFOUND;
  }
}

// --- ExternalRecorder ---

ExternalRecorder::ExternalRecorder(IDispatch* target, const std::string& page) : page_(page) {
  // The smart pointer's slot is filled directly, which adds no reference, so the one it will
  // release is taken here.
  if (target != nullptr) target->AddRef();
  *target_.put() = target;
}

HRESULT ExternalRecorder::GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale,
                                        DISPID* ids) {
  if (!target_) return DISP_E_UNKNOWNNAME;
  const HRESULT hr = target_->GetIDsOfNames(iid, names, count, locale, ids);
  if (SUCCEEDED(hr) && count > 0 && names != nullptr && ids != nullptr) {
    // Remembers the name as the script spelled it; Invoke receives just the id. If two spellings
    // resolve to one id, the later one is journalled.
    names_[ids[0]] = tstrings::toUtf8(names[0]);
  }
  return hr;
}

HRESULT ExternalRecorder::Invoke(DISPID id, REFIID iid, LCID locale, WORD flags, DISPPARAMS* params,
                                 VARIANT* result, EXCEPINFO* exception, UINT* argumentError) {
  if (!target_) return DISP_E_MEMBERNOTFOUND;
  // The target writes into a local value, so the result can be journalled even when the caller
  // passed no result pointer.
  ScopedVariant value;
  const HRESULT hr =
      target_->Invoke(id, iid, locale, flags, params, value.put(), exception, argumentError);
  std::string arguments;
  // Walks the arguments backwards to journal them in the order the script wrote them: with two,
  // rgvarg[1] comes first, then rgvarg[0].
  for (UINT i = 0; params != nullptr && i < params->cArgs; ++i) {
    if (i != 0) arguments += ", ";
    arguments += journalValue(params->rgvarg[params->cArgs - 1 - i]);
  }
  const auto name = names_.find(id);
  char code[16];
  wsprintfA(code, "0x%08lx", static_cast<unsigned long>(hr));
  // Failed calls are journalled too, with their HRESULT. An id that was never looked up through
  // this object has the method name "?".
  journal(record("external", ", \"page\": " + jsonText(page_) + ", \"method\": " +
                                 jsonText(name != names_.end() ? name->second : "?") +
                                 ", \"args\": [" + arguments + "], \"result\": " +
                                 journalValue(value.get()) + ", \"hr\": " + jsonText(code)));
  if (result != nullptr) {
    VariantInit(result);
    VariantCopy(result, const_cast<VARIANT*>(&value.get()));
  }
  return hr;
}

}  // namespace standin
