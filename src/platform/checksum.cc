#include "platform/checksum.h"

#include <windows.h>

#include <wincrypt.h>

#include <cstring>

#include "core/base/log.h"
#include "platform/sys_error.h"
#include "platform/tstrings_win.h"
#include "platform/win_handles.h"

namespace {

constexpr DWORD kBlockSize = 2048;
constexpr DWORD kDigestSize = 32;

class CryptContext {
 public:
  CryptContext() = default;
  ~CryptContext() {
    if (handle_ != 0) CryptReleaseContext(handle_, 0);
  }
  CryptContext(const CryptContext&) = delete;
  CryptContext& operator=(const CryptContext&) = delete;
  HCRYPTPROV* out() { return &handle_; }
  HCRYPTPROV get() const { return handle_; }

 private:
  HCRYPTPROV handle_ = 0;
};

class CryptHash {
 public:
  CryptHash() = default;
  ~CryptHash() {
    if (handle_ != 0) CryptDestroyHash(handle_);
  }
  CryptHash(const CryptHash&) = delete;
  CryptHash& operator=(const CryptHash&) = delete;
  HCRYPTHASH* out() { return &handle_; }
  HCRYPTHASH get() const { return handle_; }

 private:
  HCRYPTHASH handle_ = 0;
};

}  // namespace

bool getCheckSum(const char* path, char (&digest)[65]) {
  const char* shown = path != nullptr ? path : "(null)";
  AutoHandle file;
  if (path != nullptr) {
    file.reset(CreateFileW(tstrings::toUtf16(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                           OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  } else {
    SetLastError(ERROR_INVALID_PARAMETER);
  }
  if (!isValidHandle(file.get())) {
    LOG_LAST_ERROR(tstrings::format("Error opening file \"%s\"", shown));
    return false;
  }

  CryptContext context;
  if (!CryptAcquireContextA(context.out(), nullptr, nullptr, PROV_RSA_AES, CRYPT_VERIFYCONTEXT)) {
    LOG_LAST_ERROR("CryptAcquireContext");
    return false;
  }
  CryptHash hash;
  if (!CryptCreateHash(context.get(), CALG_SHA_256, 0, 0, hash.out())) {
    LOG_LAST_ERROR("CryptCreateHash");
    return false;
  }
  BYTE block[kBlockSize];
  for (;;) {
    DWORD read = 0;
    if (!ReadFile(file.get(), block, kBlockSize, &read, nullptr)) {
      LOG_LAST_ERROR(tstrings::format("ReadFile(\"%s\")", shown));
      return false;
    }
    if (read == 0) break;
    if (!CryptHashData(hash.get(), block, read, 0)) {
      LOG_LAST_ERROR("CryptHashData");
      return false;
    }
  }
  BYTE value[kDigestSize];
  DWORD size = kDigestSize;
  if (!CryptGetHashParam(hash.get(), HP_HASHVAL, value, &size, 0) || size != kDigestSize) {
    LOG_LAST_ERROR("CryptGetHashParam");
    return false;
  }
  static const char kDigits[] = "0123456789abcdef";
  for (DWORD i = 0; i < kDigestSize; ++i) {
    digest[2 * i] = kDigits[value[i] >> 4];
    digest[2 * i + 1] = kDigits[value[i] & 0x0F];
  }
  digest[2 * kDigestSize] = '\0';
  return true;
}

bool verifyCheckSum(const char* path, const char* expected) {
  char actual[65];
  if (!getCheckSum(path, actual)) return false;
  // Over the 64 characters and the terminating zero: an expected text of
  // any other length never matches.
  const bool equal = expected != nullptr && std::strncmp(actual, expected, sizeof actual) == 0;
  if (!equal) {
    QLOGF_AS(Error, "verifyCheckSum",
             "Checksum verification for \"%s\" file failed: expected=[%s]; actual=[%s]; "
             "algorithm=%d.",
             path, expected != nullptr ? expected : "(null)", actual, kCheckSumAlgorithm);
  }
  return equal;
}
