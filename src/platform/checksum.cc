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

// One SHA-256 digest through the system's AES provider. Each step logs its
// failure and keeps the last error for the caller.
class Sha256 {
 public:
  bool start() {
    HCRYPTPROV context = 0;
    // CRYPT_VERIFYCONTEXT asks for no stored key container, which hashing does not need and an
    // account may not have.
    if (!CryptAcquireContextA(&context, nullptr, nullptr, PROV_RSA_AES, CRYPT_VERIFYCONTEXT)) {
      LOG_LAST_ERROR("CryptAcquireContext");
      return false;
    }
    // Owned from here on, so the context is released even if creating the hash fails.
    context_.reset(context);
    HCRYPTHASH hash = 0;
    if (!CryptCreateHash(context_.get(), CALG_SHA_256, 0, 0, &hash)) {
      LOG_LAST_ERROR("CryptCreateHash");
      return false;
    }
    hash_.reset(hash);
    return true;
  }

  bool add(const BYTE* data, DWORD size) {
    if (size == 0) return true;
    if (!CryptHashData(hash_.get(), data, size, 0)) {
      LOG_LAST_ERROR("CryptHashData");
      return false;
    }
    return true;
  }

  // Reading the hash value closes the hash, so no data can be added afterwards.
  bool finish(char (&digest)[65]) {
    BYTE value[kDigestSize];
    DWORD size = kDigestSize;
    if (!CryptGetHashParam(hash_.get(), HP_HASHVAL, value, &size, 0) || size != kDigestSize) {
      LOG_LAST_ERROR("CryptGetHashParam");
      return false;
    }
    static const char kDigits[] = "0123456789abcdef";
    for (DWORD i = 0; i < kDigestSize; ++i) {
      // The high half comes first: byte 0xBA at index 0 becomes 'b' and 'a' at positions 0 and 1.
      digest[2 * i] = kDigits[value[i] >> 4];
      digest[2 * i + 1] = kDigits[value[i] & 0x0F];
    }
    digest[2 * kDigestSize] = '\0';
    return true;
  }

 private:
  // Declared first, destroyed last: the hash belongs to the context.
  AutoCryptContext context_;
  AutoCryptHash hash_;
};

bool hashFile(HANDLE file, const std::string& shown, char (&digest)[65]) {
  Sha256 sha;
  if (!sha.start()) return false;
  BYTE block[kBlockSize];
  for (;;) {
    DWORD read = 0;
    if (!ReadFile(file, block, kBlockSize, &read, nullptr)) {
      LOG_LAST_ERROR(tstrings::format("ReadFile(\"%s\")", shown.c_str()));
      return false;
    }
    // A successful read of 0 bytes is the end of the file. 5000 bytes arrive as 2048, 2048 and
    // 904; an empty file adds nothing and gets the digest of empty input.
    if (read == 0) break;
    if (!sha.add(block, read)) return false;
  }
  return sha.finish(digest);
}

}  // namespace

bool getCheckSum(const char* path, char (&digest)[65]) {
  const char* shown = path != nullptr ? path : "(null)";
  AutoHandle file;
  if (path != nullptr) {
    // Sharing for reading only makes the open fail while another handle can write the file, and
    // keeps writers out during hashing.
    file.reset(CreateFileW(tstrings::toUtf16(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                           OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  } else {
    // Gives the shared failure branch below a cause to log for a null path.
    SetLastError(ERROR_INVALID_PARAMETER);
  }
  if (!isValidHandle(file.get())) {
    LOG_LAST_ERROR(tstrings::format("Error opening file \"%s\"", shown));
    return false;
  }
  return hashFile(file.get(), shown, digest);
}

bool getCheckSumOfBytes(const void* data, std::size_t size, char (&digest)[65]) {
  Sha256 sha;
  if (!sha.start()) return false;
  const BYTE* next = static_cast<const BYTE*>(data);
  while (size > 0) {
    const DWORD chunk = size > 0x10000000 ? 0x10000000 : static_cast<DWORD>(size);
    if (!sha.add(next, chunk)) return false;
    next += chunk;
    size -= chunk;
  }
  return sha.finish(digest);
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
