#include "platform/com_utils.h"

#include <windows.h>

#include <ole2.h>

#include "core/base/log.h"
#include "platform/sys_error.h"

OleInitializer::OleInitializer() {
  const HRESULT hr = OleInitialize(nullptr);
  // S_FALSE, returned when the thread was already initialised, counts as success and needs its own
  // OleUninitialize.
  succeeded_ = SUCCEEDED(hr);
  if (!succeeded_) {
    QLOGF_AS(Warning, "OleInitializer::OleInitializer", "%s",
             ("OleInitialize failed with " + comErrorText(hr)).c_str());
  }
}

OleInitializer::~OleInitializer() {
  if (succeeded_) OleUninitialize();
}

ComInitializer::ComInitializer() {
  const HRESULT hr = CoInitialize(nullptr);
  succeeded_ = SUCCEEDED(hr);
  if (!succeeded_) {
    QLOGF_AS(Warning, "ComInitializer::ComInitializer", "%s",
             ("CoInitialize failed with " + comErrorText(hr)).c_str());
  }
}

ComInitializer::~ComInitializer() {
  if (succeeded_) CoUninitialize();
}

ScopedVariant propertyOf(IDispatch* object, const wchar_t* name) {
  ScopedVariant value;
  if (object == nullptr) return value;
  DISPID id = DISPID_UNKNOWN;
  LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
  if (FAILED(object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_SYSTEM_DEFAULT, &id))) return value;
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  if (FAILED(object->Invoke(id, IID_NULL, LOCALE_SYSTEM_DEFAULT, DISPATCH_PROPERTYGET, &none,
                            value.put(), nullptr, nullptr))) {
    return ScopedVariant();
  }
  return value;
}
