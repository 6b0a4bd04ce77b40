// Owning holders of Windows handles: one kind of handle each.
#pragma once

#include <windows.h>

#include <wincrypt.h>
#include <wininet.h>

#include <utility>

// Close functions: no-ops for null (and INVALID_HANDLE_VALUE for kernel
// handles); a failure is logged, never thrown.
void closeHANDLE(HANDLE handle);
void closeInternetHandle(HINTERNET handle);
void closeRegHandle(HKEY key);

template <class Handle, void (*Close)(Handle)>
class WinAutoHandle {
 public:
  WinAutoHandle() = default;
  explicit WinAutoHandle(Handle handle) : handle_(handle) {}
  ~WinAutoHandle() { Close(handle_); }
  WinAutoHandle(WinAutoHandle&& other) noexcept : handle_(other.release()) {}
  WinAutoHandle& operator=(WinAutoHandle&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  WinAutoHandle(const WinAutoHandle&) = delete;
  WinAutoHandle& operator=(const WinAutoHandle&) = delete;

  Handle get() const { return handle_; }
  // Hands the handle over without closing it.
  Handle release() { return std::exchange(handle_, Handle()); }
  void reset(Handle handle = Handle()) { Close(std::exchange(handle_, handle)); }

 private:
  Handle handle_ = Handle();
};

using AutoHandle = WinAutoHandle<HANDLE, closeHANDLE>;
using AutoInternetHandle = WinAutoHandle<HINTERNET, closeInternetHandle>;
using AutoRegHandle = WinAutoHandle<HKEY, closeRegHandle>;

// A kernel handle is valid when it is neither null nor INVALID_HANDLE_VALUE.
inline bool isValidHandle(HANDLE handle) {
  return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

// Memory the system allocated with LocalAlloc for the caller (SID texts,
// security descriptors, argument lists, message texts).
void freeLocalMemory(HLOCAL memory);
using AutoLocalMemory = WinAutoHandle<HLOCAL, freeLocalMemory>;

// A cryptographic provider context and a hash object of CryptoAPI.
void releaseCryptContext(HCRYPTPROV provider);
void destroyCryptHash(HCRYPTHASH hash);
using AutoCryptContext = WinAutoHandle<HCRYPTPROV, releaseCryptContext>;
using AutoCryptHash = WinAutoHandle<HCRYPTHASH, destroyCryptHash>;
