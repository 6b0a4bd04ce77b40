// Scoped COM and OLE initialisation of the calling thread, and the holder of
// a COM interface pointer.
#pragma once

#include <windows.h>

#include <oaidl.h>

#include <utility>

class OleInitializer {
 public:
  // OleInitialize(NULL); a failure is logged at WARNING and leaves the
  // thread as it was.
  OleInitializer();
  // OleUninitialize, only when the constructor succeeded.
  ~OleInitializer();
  OleInitializer(const OleInitializer&) = delete;
  OleInitializer& operator=(const OleInitializer&) = delete;

  bool succeeded() const { return succeeded_; }

 private:
  bool succeeded_;
};

class ComInitializer {
 public:
  // CoInitialize(NULL) (an apartment of its own for the thread); a failure,
  // such as a thread already in the multithreaded apartment, is logged at
  // WARNING and leaves the thread as it was.
  ComInitializer();
  // CoUninitialize, only when the constructor succeeded.
  ~ComInitializer();
  ComInitializer(const ComInitializer&) = delete;
  ComInitializer& operator=(const ComInitializer&) = delete;

  bool succeeded() const { return succeeded_; }

 private:
  bool succeeded_;
};

// Owns one reference to a COM interface.
template <class Interface>
class ComPtr {
 public:
  ComPtr() = default;
  ~ComPtr() { reset(); }
  ComPtr(ComPtr&& other) noexcept : pointer_(std::exchange(other.pointer_, nullptr)) {}
  ComPtr& operator=(ComPtr&& other) noexcept {
    if (this != &other) {
      reset();
      pointer_ = std::exchange(other.pointer_, nullptr);
    }
    return *this;
  }
  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;

  Interface* get() const { return pointer_; }
  Interface* operator->() const { return pointer_; }
  explicit operator bool() const { return pointer_ != nullptr; }
  // For calls that hand out a new reference; releases the one held before.
  Interface** put() {
    reset();
    return &pointer_;
  }
  void** putVoid() { return reinterpret_cast<void**>(put()); }
  void reset() {
    if (pointer_ != nullptr) std::exchange(pointer_, nullptr)->Release();
  }

 private:
  Interface* pointer_ = nullptr;
};

// Owns a VARIANT: cleared when it goes; copies are deep (VariantCopy).
class ScopedVariant {
 public:
  ScopedVariant() { VariantInit(&value_); }
  ~ScopedVariant() { VariantClear(&value_); }
  ScopedVariant(const ScopedVariant& other) : ScopedVariant() {
    VariantCopy(&value_, const_cast<VARIANT*>(&other.value_));
  }
  ScopedVariant& operator=(const ScopedVariant& other) {
    if (this != &other) {
      VariantClear(&value_);
      VariantCopy(&value_, const_cast<VARIANT*>(&other.value_));
    }
    return *this;
  }

  const VARIANT& get() const { return value_; }
  // For calls that fill a VARIANT; clears the one held before.
  VARIANT* put() {
    VariantClear(&value_);
    return &value_;
  }

 private:
  VARIANT value_;
};

// A property of an automation object by its name (GetIDsOfNames, then a
// property get); empty when the object is null or has no such property.
ScopedVariant propertyOf(IDispatch* object, const wchar_t* name);
