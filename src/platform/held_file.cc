#include "platform/held_file.h"

#include <winternl.h>

#include <cstddef>
#include <cstring>
#include <vector>

#include "core/base/log.h"
#include "platform/file_utils.h"
#include "platform/sys_error.h"
#include "platform/tstrings_win.h"

namespace {

constexpr DWORD kChunkSize = 8192;
// Read back in larger blocks: the comparison is one pass over the file.
constexpr DWORD kCompareBlockSize = 1024 * 1024;
constexpr int kShareAttempts = 40;
constexpr DWORD kSharePauseMs = 50;

const char kStepCheckPath[] = "Installer : Wrapper.CheckPath ";
const char kStepCreateFile[] = "Installer : Wrapper.CreateFile ";
const char kStepWriteFile[] = "Installer : Wrapper.WriteFile (In small chunks) ";
const char kStepCloseHandle[] = "Installer : Wrapper.CloseHandle ";
const char kStepOpenFile[] = "Installer : Wrapper.OpenFile ";
const char kStepVerifyFile[] = "Installer : Wrapper.VerifyFile ";

// The folders to hold for a file at `path`: `trustedFolder` and each folder
// below it down to the file's own, outermost first; only the file's own
// folder when the path lies elsewhere. Empty when the path names no folder.
std::vector<std::string> foldersOf(const std::string& path, const std::string& trustedFolder) {
  const bool below = !trustedFolder.empty() && path.size() > trustedFolder.size() + 1 &&
                     path.compare(0, trustedFolder.size(), trustedFolder) == 0 &&
                     FileUtils::isSeparator(path[trustedFolder.size()]);
  std::vector<std::string> folders;
  std::string folder = path;
  for (;;) {
    const std::size_t separator = folder.find_last_of("\\/");
    if (separator == std::string::npos || separator == 0) break;
    folder.resize(separator);
    if (below && folder.size() < trustedFolder.size()) break;
    folders.insert(folders.begin(), folder);
    if (!below) break;
  }
  return folders;
}

DWORD failed(std::string& failedStep, const char* step, DWORD code) {
  failedStep = step;
  return code;
}

// Runs `attempt` (which returns a system error code) until it gives anything
// but a sharing error, at most kShareAttempts times over two seconds: a
// program that has the file open this moment (a scanner, say) lets go soon.
template <class Attempt>
DWORD retriedWhileShared(Attempt attempt) {
  DWORD code = attempt();
  for (int tries = 1;
       tries < kShareAttempts && (code == ERROR_SHARING_VIOLATION || code == ERROR_ACCESS_DENIED);
       ++tries) {
    Sleep(kSharePauseMs);
    code = attempt();
  }
  return code;
}

// Opens `path` for reading with read sharing only, as itself (a reparse
// point is never followed), into `file`: from then on nobody can change,
// replace or delete the file. Another program that has it open for writing
// this moment keeps it from being held until it lets go. The system's code.
DWORD openToHold(const std::wstring& path, AutoHandle& file) {
  return retriedWhileShared([&] {
    file.reset(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    return isValidHandle(file.get()) ? static_cast<DWORD>(ERROR_SUCCESS)
                                     : lastErrorOr(ERROR_OPEN_FAILED);
  });
}

// HoldFolder with the step of a failure: a refused reparse point is the
// path check's, anything else the file's creation.
DWORD holdFolder(const std::string& folder, bool trusted, AutoHandle& held,
                 std::string& failedStep) {
  const DWORD code = HoldFolder(folder, trusted, held);
  if (code == ERROR_SUCCESS) return code;
  return failed(failedStep, code == ERROR_FILE_CORRUPT ? kStepCheckPath : kStepCreateFile, code);
}

// True when the open file is an ordinary file with exactly one name: not a
// reparse point, not a folder, and no other name (a hard link made before
// or while it is written) through which it could be reached or changed.
bool isOrdinaryFile(const BY_HANDLE_FILE_INFORMATION& information, const std::string& path) {
  if (information.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) {
    QLOGF(Error, "%s is a reparse point or a folder, not a file", path.c_str());
    return false;
  }
  if (information.nNumberOfLinks != 1) {
    QLOGF(Error, "%s has %lu names, not one", path.c_str(),
          static_cast<unsigned long>(information.nNumberOfLinks));
    return false;
  }
  return true;
}

bool isOrdinaryFile(HANDLE file, const std::string& path) {
  BY_HANDLE_FILE_INFORMATION information{};
  if (!GetFileInformationByHandle(file, &information)) {
    LOG_LAST_ERROR("GetFileInformationByHandle(" + path + ")");
    return false;
  }
  return isOrdinaryFile(information, path);
}

using NtSetInformationFileFn = LONG NTAPI(HANDLE, PIO_STATUS_BLOCK, PVOID, ULONG, ULONG);
using RtlNtStatusToDosErrorFn = ULONG NTAPI(LONG);
constexpr ULONG kFileRenameInformation = 10;

// FILE_RENAME_INFORMATION.
struct RenameInformation {
  BOOLEAN replaceIfExists;
  HANDLE rootDirectory;
  ULONG fileNameLength;  // in bytes
  WCHAR fileName[1];
};

}  // namespace

DWORD RenameInFolder(HANDLE file, HANDLE folder, const std::wstring& name) {
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  auto* setInformation = reinterpret_cast<NtSetInformationFileFn*>(reinterpret_cast<void*>(
      ntdll != nullptr ? GetProcAddress(ntdll, "NtSetInformationFile") : nullptr));
  auto* toDosError = reinterpret_cast<RtlNtStatusToDosErrorFn*>(reinterpret_cast<void*>(
      ntdll != nullptr ? GetProcAddress(ntdll, "RtlNtStatusToDosError") : nullptr));
  if (setInformation == nullptr || toDosError == nullptr) return ERROR_PROC_NOT_FOUND;
  const std::size_t bytes = offsetof(RenameInformation, fileName) + name.size() * sizeof(WCHAR);
  std::vector<unsigned char> buffer(bytes + sizeof(WCHAR), 0);
  auto* information = reinterpret_cast<RenameInformation*>(buffer.data());
  information->replaceIfExists = TRUE;
  information->rootDirectory = folder;
  information->fileNameLength = static_cast<ULONG>(name.size() * sizeof(WCHAR));
  std::memcpy(information->fileName, name.data(), name.size() * sizeof(WCHAR));
  IO_STATUS_BLOCK status{};
  const LONG result =
      setInformation(file, &status, information, static_cast<ULONG>(bytes), kFileRenameInformation);
  return result >= 0 ? ERROR_SUCCESS : toDosError(result);
}

namespace {

// Creates a file that did not exist, beside `path`, for writing and with
// DELETE access, in `file` (named in `newPath`). Named no longer than a
// file of a three-letter `suffix`, so that its path fits wherever such a
// file's does. The system's code, logged, or ERROR_SUCCESS.
DWORD createNewBeside(const std::string& path, const char* suffix, AutoHandle& file,
                      std::string& newPath) {
  const std::string name =
      path.substr(0, path.find_last_of("\\/") + 1) +
      tstrings::format("~%08lx.%s",
                       static_cast<unsigned long>(GetCurrentProcessId() ^ (GetTickCount() << 12)),
                       suffix);
  AutoHandle created(CreateFileW(tstrings::toUtf16(name).c_str(), GENERIC_WRITE | DELETE, 0,
                                 nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!isValidHandle(created.get())) {
    const DWORD code = lastErrorOr(ERROR_OPEN_FAILED);
    LOG_FAILED_CALL("CreateFile(" + name + ") for a new file", sysErrorText(code));
    return code;
  }
  file = std::move(created);
  newPath = name;
  return ERROR_SUCCESS;
}

// Marks an open file (opened with DELETE access) for deletion when its
// handle closes, unless cancelled: the new file of a write that failed.
class DeleteOnClose {
 public:
  DeleteOnClose(HANDLE file, std::string path) : file_(file), path_(std::move(path)) {}
  ~DeleteOnClose() {
    if (file_ == nullptr) return;
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    if (!SetFileInformationByHandle(file_, FileDispositionInfo, &disposition, sizeof disposition)) {
      LOG_LAST_ERROR("SetFileInformationByHandle(" + path_ + ", FileDispositionInfo)");
    }
  }
  DeleteOnClose(const DeleteOnClose&) = delete;
  DeleteOnClose& operator=(const DeleteOnClose&) = delete;
  void cancel() { file_ = nullptr; }

 private:
  HANDLE file_;
  std::string path_;
};

}  // namespace

DWORD HoldFolder(const std::string& folder, bool trusted, AutoHandle& held) {
  const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (trusted ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
  AutoHandle handle(CreateFileW(tstrings::toUtf16(folder).c_str(), FILE_LIST_DIRECTORY,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, flags,
                                nullptr));
  if (!isValidHandle(handle.get())) {
    DWORD code = lastErrorOr(ERROR_PATH_NOT_FOUND);
    LOG_FAILED_CALL("CreateFile(" + folder + ") to hold the folder", sysErrorText(code));
    // As creating the package in a missing folder would have failed.
    if (code == ERROR_FILE_NOT_FOUND) code = ERROR_PATH_NOT_FOUND;
    return code;
  }
  BY_HANDLE_FILE_INFORMATION information{};
  if (!GetFileInformationByHandle(handle.get(), &information)) {
    const DWORD code = lastErrorOr(ERROR_PATH_NOT_FOUND);
    LOG_FAILED_CALL("GetFileInformationByHandle(" + folder + ")", sysErrorText(code));
    return code;
  }
  if (!(information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    QLOGF(Error, "%s is a file, not a folder", folder.c_str());
    return ERROR_PATH_NOT_FOUND;
  }
  // The name is asked too, now that the folder it names cannot change: not
  // every system opens a link as itself.
  const DWORD attributes = GetFileAttributesW(tstrings::toUtf16(folder).c_str());
  const bool link =
      (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ||
      (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT));
  if (!trusted && link) {
    QLOGF(Error, "The working folder %s is a reparse point; nothing is written through it",
          folder.c_str());
    return ERROR_FILE_CORRUPT;
  }
  held = std::move(handle);
  return ERROR_SUCCESS;
}

void HeldFile::hold(AutoHandle handle, const std::string& path) {
  handle_ = std::move(handle);
  path_ = path;
}

void HeldFile::holdFolders(std::vector<AutoHandle> folders) { folders_ = std::move(folders); }

void HeldFile::discard() {
  const std::string path = path_;
  handle_.reset();
  if (!path.empty() && !folders_.empty()) {
    if (RemoveNameInHeldFolder(folders_.back().get(), path) == ERROR_SUCCESS) {
      QLOG(Info) << "Removed " << path;
    }
  }
  release();
}

void HeldFile::release() {
  handle_.reset();
  path_.clear();
  folders_.clear();
}

DWORD HoldFolders(const std::string& folder, const std::string& trustedFolder, bool create,
                  std::vector<AutoHandle>& held) {
  // The folders of a file in `folder`.
  const std::vector<std::string> paths = foldersOf(folder + "\\-", trustedFolder);
  if (paths.empty()) return ERROR_PATH_NOT_FOUND;
  std::vector<AutoHandle> folders;
  for (const std::string& path : paths) {
    const bool trusted = !trustedFolder.empty() && path == trustedFolder;
    // Inside a held parent that is no link, the folder is made where it is named.
    if (create && !trusted && !folders.empty() &&
        !CreateDirectoryW(tstrings::toUtf16(path).c_str(), nullptr)) {
      const DWORD code = GetLastError();
      if (code != ERROR_ALREADY_EXISTS) {
        LOG_FAILED_CALL("CreateDirectory(" + path + ")", sysErrorText(code));
        return code;
      }
    }
    AutoHandle handle;
    if (const DWORD code = HoldFolder(path, trusted, handle)) return code;
    folders.push_back(std::move(handle));
  }
  held = std::move(folders);
  return ERROR_SUCCESS;
}

DWORD ReadHeldFile(const std::string& path, std::size_t maxSize, std::vector<char>& bytes) {
  const std::wstring widePath = tstrings::toUtf16(path);
  AutoHandle file;
  const DWORD opened = openToHold(widePath, file);
  if (opened == ERROR_FILE_NOT_FOUND || opened == ERROR_PATH_NOT_FOUND) return ERROR_FILE_NOT_FOUND;
  if (opened != ERROR_SUCCESS) {
    LOG_FAILED_CALL("CreateFile(" + path + ") for reading", sysErrorText(opened));
    return opened;
  }
  BY_HANDLE_FILE_INFORMATION information{};
  if (!GetFileInformationByHandle(file.get(), &information)) {
    const DWORD code = lastErrorOr(ERROR_OPEN_FAILED);
    LOG_FAILED_CALL("GetFileInformationByHandle(" + path + ")", sysErrorText(code));
    return code;
  }
  // The name is asked too, now that the file it names is held: not every
  // system opens a link as itself.
  const DWORD attributes = GetFileAttributesW(widePath.c_str());
  if (!isOrdinaryFile(information, path) || attributes == INVALID_FILE_ATTRIBUTES ||
      (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
      QLOGF(Error, "%s is a reparse point, not a file", path.c_str());
    }
    return ERROR_FILE_CORRUPT;
  }
  const unsigned long long fileSize =
      (static_cast<unsigned long long>(information.nFileSizeHigh) << 32) | information.nFileSizeLow;
  if (fileSize > maxSize) {
    QLOGF(Error, "%s has %llu bytes, more than %llu", path.c_str(), fileSize,
          static_cast<unsigned long long>(maxSize));
    return ERROR_FILE_TOO_LARGE;
  }
  std::vector<char> read(static_cast<std::size_t>(fileSize));
  std::size_t done = 0;
  while (done < read.size()) {
    DWORD chunk = 0;
    if (!ReadFile(file.get(), read.data() + done, static_cast<DWORD>(read.size() - done), &chunk,
                  nullptr)) {
      const DWORD code = lastErrorOr(ERROR_READ_FAULT);
      LOG_FAILED_CALL("ReadFile(" + path + ")", sysErrorText(code));
      return code;
    }
    if (chunk == 0) break;
    done += chunk;
  }
  read.resize(done);
  bytes = std::move(read);
  return ERROR_SUCCESS;
}

DWORD RemoveNameInHeldFolder(HANDLE folder, const std::string& path) {
  const std::size_t separator = path.find_last_of("\\/");
  if (separator == std::string::npos) return ERROR_INVALID_NAME;
  {
    // Nothing there: nothing to do. Only a probe, opened as itself.
    AutoHandle existing(
        CreateFileW(tstrings::toUtf16(path).c_str(), FILE_READ_ATTRIBUTES,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!isValidHandle(existing.get()) &&
        (GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND)) {
      return ERROR_SUCCESS;
    }
  }
  std::string newPath;
  AutoHandle file;
  if (const DWORD code = createNewBeside(path, "del", file, newPath)) return code;
  // The new file goes when its handle closes, with or without the name.
  DeleteOnClose discard(file.get(), newPath);
  const std::wstring name = tstrings::toUtf16(path.substr(separator + 1));
  const DWORD code = retriedWhileShared([&] { return RenameInFolder(file.get(), folder, name); });
  if (code != ERROR_SUCCESS) {
    LOG_FAILED_CALL("Renaming " + newPath + " to " + path, sysErrorText(code));
  }
  return code;
}

DWORD HoldVerifiedFile(const std::string& path, const void* expected, std::size_t size,
                       HeldFile& held, std::string& failedStep) {
  held.release();
  AutoHandle file;
  const DWORD opened = openToHold(tstrings::toUtf16(path), file);
  if (opened != ERROR_SUCCESS) {
    const DWORD code = opened;
    LOG_FAILED_CALL("CreateFile(" + path + ") for reading", sysErrorText(code));
    return failed(failedStep, kStepOpenFile, code);
  }
  BY_HANDLE_FILE_INFORMATION information{};
  if (!GetFileInformationByHandle(file.get(), &information)) {
    const DWORD code = lastErrorOr(ERROR_OPEN_FAILED);
    LOG_FAILED_CALL("GetFileInformationByHandle(" + path + ")", sysErrorText(code));
    return failed(failedStep, kStepVerifyFile, code);
  }
  if (!isOrdinaryFile(information, path)) {
    return failed(failedStep, kStepVerifyFile, ERROR_FILE_CORRUPT);
  }
  const unsigned long long fileSize =
      (static_cast<unsigned long long>(information.nFileSizeHigh) << 32) | information.nFileSizeLow;
  if (fileSize != size) {
    QLOGF(Error, "%s differs from what was written: %llu bytes instead of %llu", path.c_str(),
          fileSize, static_cast<unsigned long long>(size));
    return failed(failedStep, kStepVerifyFile, ERROR_FILE_CORRUPT);
  }

  const char* next = static_cast<const char*>(expected);
  std::vector<char> block(size < kCompareBlockSize ? size : kCompareBlockSize);
  std::size_t compared = 0;
  while (compared < size) {
    DWORD read = 0;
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
  held.hold(std::move(file), path);
  return ERROR_SUCCESS;
}

DWORD WriteHeldFile(const void* data, std::size_t size, const std::string& path,
                    const std::string& trustedFolder, HeldFile& held, std::string& failedStep) {
  held.release();
  if (path.empty()) return failed(failedStep, kStepCreateFile, ERROR_PATH_NOT_FOUND);
  if (!FitsPathLimit(path)) {
    LogPathTooLong("The file path", path);
    return failed(failedStep, kStepCreateFile, ERROR_FILENAME_EXCED_RANGE);
  }
  std::vector<AutoHandle> folders;
  const std::vector<std::string> folderPaths = foldersOf(path, trustedFolder);
  if (folderPaths.empty()) return failed(failedStep, kStepCreateFile, ERROR_PATH_NOT_FOUND);
  for (std::size_t i = 0; i < folderPaths.size(); ++i) {
    const bool trusted = !trustedFolder.empty() && folderPaths[i] == trustedFolder;
    AutoHandle folder;
    if (DWORD code = holdFolder(folderPaths[i], trusted, folder, failedStep)) return code;
    folders.push_back(std::move(folder));
  }

  // A program that holds the package of an earlier run keeps it (and its
  // error is the run's). Only a probe: nothing is deleted or written by name.
  const std::wstring widePath = tstrings::toUtf16(path);
  {
    AutoHandle existing(CreateFileW(widePath.c_str(), DELETE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    const DWORD code = isValidHandle(existing.get()) ? ERROR_SUCCESS : GetLastError();
    if (code != ERROR_SUCCESS && code != ERROR_FILE_NOT_FOUND) {
      LOG_FAILED_CALL("CreateFile(" + path + ") to replace it", sysErrorText(code));
      return failed(failedStep, kStepCreateFile, code);
    }
  }
  // The bytes go to a file made new beside it, which then takes the
  // package's name through its own handle: whatever had that name (a link
  // included) is replaced, never followed or written through.
  std::string newPath;
  AutoHandle file;
  if (const DWORD code = createNewBeside(path, "new", file, newPath)) {
    return failed(failedStep, kStepCreateFile, code);
  }
  // Until it has its name, the new file goes when its handle closes.
  DeleteOnClose discard(file.get(), newPath);
  if (!isOrdinaryFile(file.get(), newPath)) {
    return failed(failedStep, kStepCheckPath, ERROR_FILE_CORRUPT);
  }
  const char* next = static_cast<const char*>(data);
  std::size_t left = size;
  while (left > 0) {
    const DWORD chunk = left < kChunkSize ? static_cast<DWORD>(left) : kChunkSize;
    DWORD written = 0;
    if (!WriteFile(file.get(), next, chunk, &written, nullptr)) {
      return failed(failedStep, kStepWriteFile, lastErrorOr(ERROR_WRITE_FAULT));
    }
    // A write that makes no progress would repeat forever.
    if (written == 0) return failed(failedStep, kStepWriteFile, ERROR_WRITE_FAULT);
    next += written;
    left -= written;
  }
  if (!isOrdinaryFile(file.get(), newPath)) {
    return failed(failedStep, kStepCheckPath, ERROR_FILE_CORRUPT);
  }
  const std::size_t separator = path.find_last_of("\\/");
  // Replacing a file that another program has open fails until it lets go.
  const std::wstring name = tstrings::toUtf16(path.substr(separator + 1));
  DWORD code =
      retriedWhileShared([&] { return RenameInFolder(file.get(), folders.back().get(), name); });
  if (code != ERROR_SUCCESS) {
    LOG_FAILED_CALL("Renaming " + newPath + " to " + path, sysErrorText(code));
    return failed(failedStep, kStepCreateFile, code);
  }
  discard.cancel();
  // Closed by hand: a failed close is a failed write here, not only a log line.
  if (!CloseHandle(file.release())) {
    return failed(failedStep, kStepCloseHandle, lastErrorOr(ERROR_WRITE_FAULT));
  }
  code = HoldVerifiedFile(path, data, size, held, failedStep);
  if (code != ERROR_SUCCESS) return code;
  held.holdFolders(std::move(folders));
  return ERROR_SUCCESS;
}
