// SHA-256 digests of files, used to accept a downloaded file.
#pragma once

#include <windows.h>

#include <cstddef>

// Digest algorithm number the log reports (CALG_SHA_256).
constexpr int kCheckSumAlgorithm = 32780;

// The file's SHA-256 as 64 lower-case hexadecimal characters and a
// terminating zero. False (and logged) when the file cannot be read or the
// system's crypto provider fails; `digest` is then unspecified.
[[nodiscard]] bool getCheckSum(const char* path, char (&digest)[65]);

// The same for an open file, read through `file` (which needs read access)
// from its start to its end. False (and logged) when reading or the crypto
// provider fails; the thread's last error then tells why.
[[nodiscard]] bool getFileCheckSum(HANDLE file, char (&digest)[65]);

// The same for `size` bytes in memory.
[[nodiscard]] bool getDataCheckSum(const void* data, std::size_t size, char (&digest)[65]);

// The file's digest equals `expected` (64 lower-case hexadecimal
// characters). A mismatch is logged with both digests.
[[nodiscard]] bool verifyCheckSum(const char* path, const char* expected);
