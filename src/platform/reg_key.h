// A registry key in a chosen view. Every failure throws VexError<RegError>
// from the operation that failed, whose message is
// "<operation> (<key or value>) error: <code>", e.g.
// "open key (SOFTWARE\Classes\Foo) error: 2" or
// "query dword value (Count) error: wrong type".
//
// Names and string values are UTF-8; they reach the registry through the
// wide calls, so values written by other programs read back unchanged.
#pragma once

#include <windows.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

class RegError : public std::runtime_error {
 public:
  RegError(const std::string& message, LONG code) : std::runtime_error(message), code_(code) {}
  // The system's code; 0 for a value of the wrong type or size.
  LONG code() const { return code_; }

 private:
  LONG code_;
};

class RegKey {
 public:
  // Read opens an existing key for reading; Write opens it for reading and
  // writing and creates it (and its parents) when missing; Modify opens an
  // existing key for reading and writing.
  enum Mode { Read = 0, Write = 1, Modify = 2 };

  struct Value {
    std::vector<unsigned char> data;  // string data as the registry keeps it: UTF-16
    DWORD type = REG_NONE;
  };

  // An unbound key.
  RegKey() = default;
  ~RegKey();
  RegKey(RegKey&& other) noexcept;
  // Closes the key this object owned before.
  RegKey& operator=(RegKey&& other) noexcept;
  RegKey(const RegKey&) = delete;
  RegKey& operator=(const RegKey&) = delete;

  // The subkey in this key's view, owned by the result.
  RegKey open(const std::string& subkey, Mode mode = Read) const;
  // The subkey can be opened for reading; never throws.
  bool exists(const std::string& subkey) const;

  Value queryValue(const std::string& name) const;
  uint32_t queryDword(const std::string& name) const;
  // REG_SZ or REG_EXPAND_SZ (not expanded), without the one terminating NUL.
  std::string queryString(const std::string& name) const;
  // The default on any failure; never throws.
  std::string queryString(const std::string& name, const std::string& defaultValue) const;
  std::vector<unsigned char> queryBinary(const std::string& name) const;

  void setDword(const std::string& name, uint32_t value) const;
  void setString(const std::string& name, const std::string& value) const;
  void setBinary(const std::string& name, const std::vector<unsigned char>& value) const;

  // Names of the subkeys, in the order the system gives them.
  std::vector<std::string> enumSubkeys() const;
  // The key has neither subkeys nor values; "query key info" on failure.
  bool isEmpty() const;

  // Removes a value; "delete value (<name>) error: <code>" on failure.
  void deleteValue(const std::string& name) const;
  // Removes a subkey that has no subkeys of its own, in this key's view;
  // "delete key (<subkey>) error: <code>" on failure.
  void deleteSubkey(const std::string& subkey) const;

  // Closes an owned key; does nothing otherwise.
  void close();

  HKEY handle() const;
  // 0, KEY_WOW64_32KEY or KEY_WOW64_64KEY; keys opened below inherit it.
  REGSAM view() const { return view_; }
  bool owned() const { return owned_; }

  // A predefined root, kept as its number so that the six roots below are
  // constant-initialised and usable at any time.
  struct PredefinedRoot {};
  constexpr RegKey(PredefinedRoot, uintptr_t root, REGSAM view)
      : handle_(root), owned_(false), view_(view) {}

 private:
  uintptr_t handle_ = 0;
  bool owned_ = false;
  REGSAM view_ = 0;
};

// The predefined roots: never owned, never closed; read-only, so any thread
// may use them.
extern const RegKey HKLM;    // HKEY_LOCAL_MACHINE, the process's own view
extern const RegKey HKLM32;  // HKEY_LOCAL_MACHINE, 32-bit view
extern const RegKey HKLM64;  // HKEY_LOCAL_MACHINE, 64-bit view
extern const RegKey HKCU;
extern const RegKey HKCU32;
extern const RegKey HKCU64;
extern const RegKey HKCR;  // HKEY_CLASSES_ROOT
