#include "installer/runner/au_settings_store.h"

#include <wincrypt.h>
#include <windows.h>

#include <stdexcept>

#include "core/base/vex_error.h"
#include "installer/shared/policy_key.h"
#include "platform/win_handles.h"

namespace au {

namespace {

[[noreturn]] void fail(const SourceLocation& where, const char* what) {
  const unsigned long code = GetLastError();
  throw VexError<std::runtime_error>(std::string(what) + ", sysError=" + std::to_string(code),
                                     where);
}

DATA_BLOB blobOf(const std::vector<unsigned char>& data) {
  DATA_BLOB blob;
  blob.cbData = static_cast<DWORD>(data.size());
  blob.pbData = const_cast<BYTE*>(data.data());
  return blob;
}

// Takes the system's output blob, which LocalFree releases.
std::vector<unsigned char> take(DATA_BLOB& out) {
  AutoLocalMemory owner(out.pbData);
  return std::vector<unsigned char>(out.pbData, out.pbData + out.cbData);
}

}  // namespace

const RegKey& RegistryStore::key(Location location, bool write) {
  RegKey& cached = keys_[location][write ? 1 : 0];
  if (!cached.owned()) cached = OpenUpdaterSettingsKey(location, write);
  return cached;
}

uint32_t RegistryStore::readDword(Location location, const std::string& name) {
  return key(location, false).queryDword(name);
}

std::string RegistryStore::readString(Location location, const std::string& name) {
  return key(location, false).queryString(name);
}

void RegistryStore::writeDword(Location location, const std::string& name, uint32_t value) {
  key(location, true).setDword(name, value);
}

void RegistryStore::writeString(Location location, const std::string& name,
                                const std::string& value) {
  key(location, true).setString(name, value);
}

std::string RegistryStore::toBase64(const std::vector<unsigned char>& data) {
  const DWORD flags = CRYPT_STRING_BASE64 | CRYPT_STRING_NOCRLF;
  DWORD size = 0;
  if (!CryptBinaryToStringA(data.data(), static_cast<DWORD>(data.size()), flags, nullptr, &size)) {
    fail(VEX_HERE, "binary2string (phase1) failed");
  }
  std::string text(size, '\0');
  if (!CryptBinaryToStringA(data.data(), static_cast<DWORD>(data.size()), flags, &text[0], &size)) {
    fail(VEX_HERE, "binary2string (phase2) failed");
  }
  text.resize(size);  // without the terminating zero
  return text;
}

std::vector<unsigned char> RegistryStore::fromBase64(const std::string& text) {
  DWORD size = 0;
  if (!CryptStringToBinaryA(text.c_str(), static_cast<DWORD>(text.size()), CRYPT_STRING_BASE64,
                            nullptr, &size, nullptr, nullptr)) {
    fail(VEX_HERE, "string2binary (phase1) failed");
  }
  std::vector<unsigned char> data(size);
  if (!CryptStringToBinaryA(text.c_str(), static_cast<DWORD>(text.size()), CRYPT_STRING_BASE64,
                            data.data(), &size, nullptr, nullptr)) {
    fail(VEX_HERE, "string2binary (phase2) failed");
  }
  data.resize(size);
  return data;
}

std::vector<unsigned char> RegistryStore::protect(const std::vector<unsigned char>& data) {
  DATA_BLOB in = blobOf(data);
  DATA_BLOB out{};
  if (!CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr,
                        CRYPTPROTECT_UI_FORBIDDEN | CRYPTPROTECT_LOCAL_MACHINE, &out)) {
    fail(VEX_HERE, "encryption failed");
  }
  return take(out);
}

std::vector<unsigned char> RegistryStore::unprotect(const std::vector<unsigned char>& data) {
  DATA_BLOB in = blobOf(data);
  DATA_BLOB out{};
  if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                          &out)) {
    fail(VEX_HERE, "decryption failed");
  }
  return take(out);
}

}  // namespace au
