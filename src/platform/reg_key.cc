/*
 * Wraps the wide Win32 registry calls in an object that holds a key handle, whether to close it,
 * and the view for keys below it. Work starts at a predefined root; open gives an owned key, and
 * the other methods act on its handle. Names pass through wideName first, and a failed system call
 * is thrown as a RegError built by regError. The typed readers build on queryValue, which finds
 * the buffer size. The view takes effect in open and deleteSubkey; the other calls use the handle
 * as it was opened.
 */
#include "platform/reg_key.h"

#include <cstring>
#include <utility>

#include "core/base/vex_error.h"
#include "platform/dll.h"
#include "platform/tstrings_win.h"
#include "platform/win_handles.h"

namespace {

// The number of a predefined root as the system's headers spell it: a
// 32-bit value, sign-extended on 64-bit Windows.
constexpr uintptr_t rootNumber(uint32_t value) {
  // The value turns negative as an int32_t and is then widened with its sign: 0x80000002 becomes
  // 0xFFFFFFFF80000002 in 64 bits and stays 0x80000002 in 32.
  return static_cast<uintptr_t>(static_cast<intptr_t>(static_cast<int32_t>(value)));
}

// The location is passed in so that the error names the operation's place, not this helper's. The
// code travels beside the text, so a handler can test it without parsing the message.
VexError<RegError> regError(const SourceLocation& where, const std::string& operation,
                            const std::string& name, const std::string& what, LONG code) {
  return VexError<RegError>(RegError(operation + " (" + name + ") error: " + what, code), where);
}

VexError<RegError> regError(const SourceLocation& where, const std::string& operation,
                            const std::string& name, LONG code) {
  return regError(where, operation, name, std::to_string(code), code);
}

// A name for a wide registry call. Text that is not UTF-8 is refused rather
// than turned into an empty name, which would mean the key itself.
std::wstring wideName(const SourceLocation& where, const std::string& operation,
                      const std::string& name) {
  std::wstring wide = tstrings::toUtf16(name);
  // A name that was empty from the start passes: value calls take it as the key's default value.
  // Only an empty result from non-empty text is an error.
  if (wide.empty() && !name.empty()) {
    throw regError(where, operation, name, static_cast<LONG>(ERROR_NO_UNICODE_TRANSLATION));
  }
  return wide;
}

}  // namespace

// The three variants of a root share one number and differ only in the view flag.
const RegKey HKLM(RegKey::PredefinedRoot{}, rootNumber(0x80000002u), 0);
const RegKey HKLM32(RegKey::PredefinedRoot{}, rootNumber(0x80000002u), KEY_WOW64_32KEY);
const RegKey HKLM64(RegKey::PredefinedRoot{}, rootNumber(0x80000002u), KEY_WOW64_64KEY);
const RegKey HKCU(RegKey::PredefinedRoot{}, rootNumber(0x80000001u), 0);
const RegKey HKCU32(RegKey::PredefinedRoot{}, rootNumber(0x80000001u), KEY_WOW64_32KEY);
const RegKey HKCU64(RegKey::PredefinedRoot{}, rootNumber(0x80000001u), KEY_WOW64_64KEY);
const RegKey HKCR(RegKey::PredefinedRoot{}, rootNumber(0x80000000u), 0);

RegKey::~RegKey() { close(); }

// The source is left unowned with handle 0, so its destructor closes nothing. It keeps its view.
RegKey::RegKey(RegKey&& other) noexcept
    : handle_(std::exchange(other.handle_, 0)),
      owned_(std::exchange(other.owned_, false)),
      view_(other.view_) {}

RegKey& RegKey::operator=(RegKey&& other) noexcept {
  // Without this test, moving a key onto itself would close it and leave handle 0.
  if (this != &other) {
    close();
    handle_ = std::exchange(other.handle_, 0);
    owned_ = std::exchange(other.owned_, false);
    view_ = other.view_;
  }
  return *this;
}

HKEY RegKey::handle() const { return reinterpret_cast<HKEY>(handle_); }

void RegKey::close() {
  // Predefined roots and unbound keys stop here with their handle unchanged. A closed key is no
  // longer owned, so closing it twice is harmless.
  if (!owned_) return;
  closeRegHandle(handle());
  handle_ = 0;
  owned_ = false;
}

RegKey RegKey::open(const std::string& subkey, Mode mode) const {
  const std::wstring name = wideName(VEX_HERE, "open key", subkey);
  // Write and Modify ask for the same access; they differ only in the call below, where Write
  // creates a missing key and Modify fails on it.
  const REGSAM access = KEY_READ | (mode == Read ? 0 : KEY_WRITE) | view_;
  HKEY key = nullptr;
  LONG result;
  if (mode == Write) {
    result = RegCreateKeyExW(handle(), name.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, access,
                             nullptr, &key, nullptr);
  } else {
    result = RegOpenKeyExW(handle(), name.c_str(), 0, access, &key);
  }
  if (result != ERROR_SUCCESS) throw regError(VEX_HERE, "open key", subkey, result);
  RegKey opened;
  opened.handle_ = reinterpret_cast<uintptr_t>(key);
  opened.owned_ = true;
  opened.view_ = view_;
  return opened;
}

bool RegKey::exists(const std::string& subkey) const {
  try {
    // Any failure to open counts as absent, including a key that exists but denies read access.
    open(subkey, Read).close();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

RegKey::Value RegKey::queryValue(const std::string& name) const {
  const std::wstring wide = wideName(VEX_HERE, "query value", name);
  Value value;
  // The first pass has no buffer and only learns the size. For a 6-byte value it sets size to 6,
  // the buffer is resized, and the second pass fills it. If the value has grown to 10 bytes by
  // then, ERROR_MORE_DATA leads to a third pass with 10. An empty value returns after the first
  // pass.
  for (;;) {
    DWORD size = static_cast<DWORD>(value.data.size());
    const LONG result = RegQueryValueExW(handle(), wide.c_str(), nullptr, &value.type,
                                         value.data.empty() ? nullptr : value.data.data(), &size);
    if (result == ERROR_MORE_DATA) {
      // The value grew between two calls: ask again with the new size.
      value.data.resize(size > value.data.size() ? size : value.data.size() * 2);
      continue;
    }
    if (result != ERROR_SUCCESS) throw regError(VEX_HERE, "query value", name, result);
    if (value.data.empty() && size > 0) {
      value.data.resize(size);  // the first call only measured
      continue;
    }
    // The value may have shrunk since it was measured, so the buffer is cut to what was read.
    value.data.resize(size);
    return value;
  }
}

uint32_t RegKey::queryDword(const std::string& name) const {
  const Value value = queryValue(name);
  if (value.type != REG_DWORD) throw regError(VEX_HERE, "query dword value", name, "wrong type", 0);
  if (value.data.size() != 4) throw regError(VEX_HERE, "query dword value", name, "wrong size", 0);
  uint32_t number = 0;
  memcpy(&number, value.data.data(), 4);
  return number;
}

std::string RegKey::queryString(const std::string& name) const {
  const Value value = queryValue(name);
  if (value.type != REG_SZ && value.type != REG_EXPAND_SZ) {
    throw regError(VEX_HERE, "query string value", name, "wrong type", 0);
  }
  // The division rounds down, so an odd last byte is dropped: 5 bytes give 2 characters. The
  // stored data need not end in a NUL, so one is removed only if present.
  std::wstring text(value.data.size() / sizeof(wchar_t), L'\0');
  if (!text.empty()) memcpy(&text[0], value.data.data(), text.size() * sizeof(wchar_t));
  if (!text.empty() && text.back() == L'\0') text.pop_back();  // one terminating NUL only
  return tstrings::toUtf8(text);
}

std::string RegKey::queryString(const std::string& name, const std::string& defaultValue) const {
  try {
    return queryString(name);
  } catch (const std::exception&) {
    return defaultValue;
  }
}

std::vector<unsigned char> RegKey::queryBinary(const std::string& name) const {
  Value value = queryValue(name);
  if (value.type != REG_BINARY) {
    throw regError(VEX_HERE, "query binary value", name, "wrong type", 0);
  }
  // A member of a local is not moved implicitly on return; without std::move the bytes would be
  // copied.
  return std::move(value.data);
}

void RegKey::setDword(const std::string& name, uint32_t value) const {
  const std::wstring wide = wideName(VEX_HERE, "set dword value", name);
  const LONG result = RegSetValueExW(handle(), wide.c_str(), 0, REG_DWORD,
                                     reinterpret_cast<const BYTE*>(&value), sizeof value);
  if (result != ERROR_SUCCESS) throw regError(VEX_HERE, "set dword value", name, result);
}

void RegKey::setString(const std::string& name, const std::string& value) const {
  const std::wstring wide = wideName(VEX_HERE, "set string value", name);
  const std::wstring text = tstrings::toUtf16(value);
  if (text.empty() && !value.empty()) {
    throw regError(VEX_HERE, "set string value", name,
                   static_cast<LONG>(ERROR_NO_UNICODE_TRANSLATION));
  }
  // The size is in bytes and counts the terminating NUL: "ab" is stored as 6 bytes.
  const LONG result =
      RegSetValueExW(handle(), wide.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                     static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
  if (result != ERROR_SUCCESS) throw regError(VEX_HERE, "set string value", name, result);
}

void RegKey::setBinary(const std::string& name, const std::vector<unsigned char>& value) const {
  const std::wstring wide = wideName(VEX_HERE, "set binary value", name);
  const LONG result = RegSetValueExW(handle(), wide.c_str(), 0, REG_BINARY, value.data(),
                                     static_cast<DWORD>(value.size()));
  if (result != ERROR_SUCCESS) throw regError(VEX_HERE, "set binary value", name, result);
}

std::vector<std::string> RegKey::enumSubkeys() const {
  std::vector<std::string> names;
  for (DWORD index = 0;; ++index) {
    wchar_t name[256];
    // The call overwrites length with the name's length, so it must be reset to the full buffer on
    // each pass. Key names have at most 255 characters, which leaves room for the NUL.
    DWORD length = 256;
    const LONG result =
        RegEnumKeyExW(handle(), index, name, &length, nullptr, nullptr, nullptr, nullptr);
    if (result == ERROR_NO_MORE_ITEMS) break;
    if (result != ERROR_SUCCESS) {
      // The error counts subkeys from 1, so a failure on the first one reads "enum subkeys (1)".
      throw regError(VEX_HERE, "enum subkeys", std::to_string(index + 1), result);
    }
    names.push_back(tstrings::toUtf8(name, length));
  }
  return names;
}

bool RegKey::isEmpty() const {
  DWORD subkeys = 0, values = 0;
  const LONG result = RegQueryInfoKeyW(handle(), nullptr, nullptr, nullptr, &subkeys, nullptr,
                                       nullptr, &values, nullptr, nullptr, nullptr, nullptr);
  if (result != ERROR_SUCCESS) throw regError(VEX_HERE, "query key info", "", result);
  return subkeys == 0 && values == 0;
}

void RegKey::deleteValue(const std::string& name) const {
  const std::wstring wide = wideName(VEX_HERE, "delete value", name);
  const LONG result = RegDeleteValueW(handle(), wide.c_str());
  if (result != ERROR_SUCCESS) throw regError(VEX_HERE, "delete value", name, result);
}

void RegKey::deleteSubkey(const std::string& subkey) const {
  // An empty name would mean this key itself.
  if (subkey.empty()) {
    throw regError(VEX_HERE, "delete key", subkey, static_cast<LONG>(ERROR_INVALID_PARAMETER));
  }
  const std::wstring wide = wideName(VEX_HERE, "delete key", subkey);
  LONG result;
  // RegDeleteKeyW takes no view, so it serves only keys without an explicit one. With a view flag,
  // the Ex call receives the same flag that open uses, so both reach the same subkey.
  if (view_ == 0) {
    result = RegDeleteKeyW(handle(), wide.c_str());
  } else {
    // RegDeleteKeyExW is missing where there is only one view (32-bit XP);
    // it is looked up so that the program still starts there.
    const Dll advapi32 = Dll::fromSystemFolder("advapi32.dll");
    const DllFunction<LONG WINAPI(HKEY, LPCWSTR, REGSAM, DWORD)> deleteKeyEx(advapi32,
                                                                             "RegDeleteKeyExW");
    result = deleteKeyEx ? deleteKeyEx()(handle(), wide.c_str(), view_, 0)
                         : RegDeleteKeyW(handle(), wide.c_str());
  }
  if (result != ERROR_SUCCESS) throw regError(VEX_HERE, "delete key", subkey, result);
}
