/*
 * Writes an embedded package to disk and keeps it open so that it cannot change before it is
 * installed. ExtractResourceToFile finds the bytes and passes them to WriteHeldFile, which checks
 * the path and its folders, writes the file, closes it and calls HoldVerifiedFile. That function
 * reopens the file with read sharing only, compares it with the bytes in memory and hands the open
 * handle to the caller's HeldFile. A failure at any step leaves the HeldFile empty and reports the
 * step's text with a system error code.
 */
#include "installer/held_package.h"

#include <cstring>
#include <vector>

#include "core/base/log.h"
#include "installer/working_folders.h"
#include "platform/file_utils.h"
#include "platform/resources.h"
#include "platform/sys_error.h"
#include "platform/tstrings_win.h"

namespace {

constexpr DWORD kChunkSize = 8192;
// Read back in larger blocks: the comparison is one pass over the file.
constexpr DWORD kCompareBlockSize = 1024 * 1024;
const char kPackageType[] = "QUOR_INSTALLER";

const char kStepCheckPath[] = "Installer : Wrapper.CheckPath ";
const char kStepCreateFile[] = "Installer : Wrapper.CreateFile ";
const char kStepWriteFile[] = "Installer : Wrapper.WriteFile (In small chunks) ";
const char kStepCloseHandle[] = "Installer : Wrapper.CloseHandle ";
const char kStepOpenFile[] = "Installer : Wrapper.OpenFile ";
const char kStepVerifyFile[] = "Installer : Wrapper.VerifyFile ";

// A path whose attributes cannot be read counts as no reparse point; if its folder is missing,
// creating the file fails later.
bool isReparsePoint(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(tstrings::toUtf16(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// The file's own folder and its parents below `trustedFolder` (only the
// file's own folder when the path lies elsewhere): the first that is a
// reparse point, or empty.
std::string reparsePointFolder(const std::string& path, const std::string& trustedFolder) {
  // The separator test keeps a mere common prefix from matching: C:\Data2\a.msi is not below
  // C:\Data. The comparison is exact, including case.
  const bool below = !trustedFolder.empty() && path.size() > trustedFolder.size() + 1 &&
                     path.compare(0, trustedFolder.size(), trustedFolder) == 0 &&
                     FileUtils::isSeparator(path[trustedFolder.size()]);
  std::string folder = path;
  // For C:\D\Mox\Quor\a.msi with C:\D trusted, this checks C:\D\Mox\Quor, then C:\D\Mox, and stops
  // at C:\D without checking it.
  for (;;) {
    const std::size_t separator = folder.find_last_of("\\/");
    if (separator == std::string::npos || separator == 0) return std::string();
    folder.resize(separator);
    if (below && folder.size() <= trustedFolder.size()) return std::string();
    if (isReparsePoint(folder)) return folder;
    if (!below) return std::string();
  }
}

DWORD failed(std::string& failedStep, const char* step, DWORD code) {
  failedStep = step;
  return code;
}

// Callers take 0 for success, so a failed call that left no error code must still yield a non-zero
// one.
DWORD lastErrorOr(DWORD fallback) {
  const DWORD code = GetLastError();
  return code != ERROR_SUCCESS ? code : fallback;
}

}  // namespace

void HeldFile::hold(AutoHandle handle, const std::string& path) {
  handle_ = std::move(handle);
  path_ = path;
}

void HeldFile::release() {
  handle_.reset();
  path_.clear();
}

DWORD HoldVerifiedFile(const std::string& path, const void* expected, std::size_t size,
                       HeldFile& held, std::string& failedStep) {
  // Let go first, so that every failure below leaves nothing held from an earlier call.
  held.release();
  // Read sharing only: from here on nobody can change, replace or delete the
  // file. A reparse point is opened as itself, never followed.
  AutoHandle file(CreateFileW(tstrings::toUtf16(path).c_str(), GENERIC_READ, FILE_SHARE_READ,
                              nullptr, OPEN_EXISTING,
                              FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!isValidHandle(file.get())) {
    // Taken before logging, since calls made for the log could replace the thread's last error.
    const DWORD code = lastErrorOr(ERROR_OPEN_FAILED);
    LOG_FAILED_CALL("CreateFile(" + path + ") for reading", sysErrorText(code));
    return failed(failedStep, kStepOpenFile, code);
  }
  // Asked of the handle rather than the path, so the answers belong to the very file that is
  // compared and held.
  BY_HANDLE_FILE_INFORMATION information{};
  if (!GetFileInformationByHandle(file.get(), &information)) {
    const DWORD code = lastErrorOr(ERROR_OPEN_FAILED);
    LOG_FAILED_CALL("GetFileInformationByHandle(" + path + ")", sysErrorText(code));
    return failed(failedStep, kStepVerifyFile, code);
  }
  if (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    QLOGF(Error, "%s is a reparse point, not a file", path.c_str());
    return failed(failedStep, kStepVerifyFile, ERROR_FILE_CORRUPT);
  }
  // The size comes in two 32-bit halves: a high half of 1 and a low half of 0 make 4294967296
  // bytes.
  const unsigned long long fileSize =
      (static_cast<unsigned long long>(information.nFileSizeHigh) << 32) | information.nFileSizeLow;
  if (fileSize != size) {
    QLOGF(Error, "%s differs from what was written: %llu bytes instead of %llu", path.c_str(),
          fileSize, static_cast<unsigned long long>(size));
    return failed(failedStep, kStepVerifyFile, ERROR_FILE_CORRUPT);
  }

  const char* next = static_cast<const char*>(expected);
  // No larger than the package, so small ones need little memory. For a size of 0 the block is
  // empty and the loop is skipped; an empty file then matches.
  std::vector<char> block(size < kCompareBlockSize ? size : kCompareBlockSize);
  std::size_t compared = 0;
  while (compared < size) {
    DWORD read = 0;
    // Each read asks for a whole block and may return less; only the bytes returned are compared.
    // A package of 2.5 MiB normally takes three reads.
    if (!ReadFile(file.get(), block.data(), static_cast<DWORD>(block.size()), &read, nullptr)) {
      const DWORD code = lastErrorOr(ERROR_READ_FAULT);
      LOG_FAILED_CALL("ReadFile(" + path + ")", sysErrorText(code));
      return failed(failedStep, kStepVerifyFile, code);
    }
    // Shorter than its size said: someone cut it since.
    if (read == 0 || read > size - compared ||
        std::memcmp(block.data(), next + compared, read) != 0) {
      QLOGF(Error, "%s differs from what was written at byte %llu", path.c_str(),
            static_cast<unsigned long long>(compared));
      return failed(failedStep, kStepVerifyFile, ERROR_FILE_CORRUPT);
    }
    compared += read;
  }
  // Reached only when every byte matched; on the earlier returns the local handle closes the file.
  held.hold(std::move(file), path);
  return ERROR_SUCCESS;
}

DWORD WriteHeldFile(const void* data, std::size_t size, const std::string& path,
                    const std::string& trustedFolder, HeldFile& held, std::string& failedStep) {
  // If `held` still had this same file open, its read-only sharing would make the open for writing
  // below fail.
  held.release();
  if (path.empty()) return failed(failedStep, kStepCreateFile, ERROR_PATH_NOT_FOUND);
  if (!FitsPathLimit(path)) {
    LogPathTooLong("The file path", path);
    return failed(failedStep, kStepCreateFile, ERROR_FILENAME_EXCED_RANGE);
  }
  // Must come before the file is created: CREATE_ALWAYS would already have emptied or made a file
  // at the far end of a link.
  const std::string reparse = reparsePointFolder(path, trustedFolder);
  if (!reparse.empty()) {
    QLOGF(Error, "The working folder %s is a reparse point; nothing is written through it",
          reparse.c_str());
    return failed(failedStep, kStepCheckPath, ERROR_FILE_CORRUPT);
  }

  // No sharing at all while writing, so no other program can open the half-written file.
  AutoHandle file(CreateFileW(tstrings::toUtf16(path).c_str(), GENERIC_WRITE, 0, nullptr,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!isValidHandle(file.get())) {
    return failed(failedStep, kStepCreateFile, lastErrorOr(ERROR_OPEN_FAILED));
  }
  const char* next = static_cast<const char*>(data);
  std::size_t left = size;
  while (left > 0) {
    // 20000 bytes go out as 8192, 8192 and 3616.
    const DWORD chunk = left < kChunkSize ? static_cast<DWORD>(left) : kChunkSize;
    DWORD written = 0;
    if (!WriteFile(file.get(), next, chunk, &written, nullptr)) {
      return failed(failedStep, kStepWriteFile, lastErrorOr(ERROR_WRITE_FAULT));
    }
    // A write that makes no progress would repeat forever.
    if (written == 0) return failed(failedStep, kStepWriteFile, ERROR_WRITE_FAULT);
    // Advances by what was really written, so a short write is continued from where it stopped.
    next += written;
    left -= written;
  }
  // Closed by hand: a failed close is a failed write here, not only a log line.
  if (!CloseHandle(file.release())) {
    return failed(failedStep, kStepCloseHandle, lastErrorOr(ERROR_WRITE_FAULT));
  }
  // Compares with the bytes in memory, so a change made between closing and reopening shows up as
  // a mismatch.
  return HoldVerifiedFile(path, data, size, held, failedStep);
}

Extraction ExtractResourceToFile(HMODULE module, int resourceId, const std::string& path,
                                 HeldFile& held) {
  const HMODULE owner = module != nullptr ? module : GetModuleHandleW(nullptr);
  // Looked up before loading, so that an absent package is reported as Missing and not as a
  // failure.
  if (FindResourceA(owner, MAKEINTRESOURCEA(resourceId), kPackageType) == nullptr) {
    return {Extraction::Missing, std::string(), 0};
  }
  const Resource::Data bytes =
      Resource(static_cast<unsigned>(resourceId), kPackageType, owner).getPtr();
  std::string trustedFolder;
  // Without a user data folder the trusted folder stays empty, and only the file's own folder is
  // checked for being a reparse point. An empty path needs no lookup, as WriteHeldFile refuses it.
  if (!path.empty() && !GetUserDataDir(trustedFolder)) trustedFolder.clear();
  std::string failedStep;
  const DWORD code = WriteHeldFile(bytes.data, bytes.size, path, trustedFolder, held, failedStep);
  if (code != ERROR_SUCCESS) return {Extraction::Failed, failedStep, code};
  return {Extraction::Written, std::string(), 0};
}
