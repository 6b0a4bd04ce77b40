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

// The SHA-256 of `size` bytes at `data`, as getCheckSum gives it.
[[nodiscard]] bool getCheckSumOfBytes(const void* data, std::size_t size, char (&digest)[65]);

// The file's digest equals `expected` (64 lower-case hexadecimal
// characters). A mismatch is logged with both digests.
[[nodiscard]] bool verifyCheckSum(const char* path, const char* expected);
