/*
 * Works out where the per-user packages live, writes an embedded resource there and leaves it held
 * open, and deletes files that older installations left. Extraction runs from
 * ExtractResourceToFile through WriteHeldFile, which hashes the bytes in memory, writes and closes
 * the file, then has HoldVerifiedFile reopen and check it; only a matching file reaches the
 * caller's HeldFile. The lower steps report a Windows error code plus a step text, and
 * ExtractResourceToFile turns a failure into the end of the process. The writing code creates no
 * folders, so PrepareMsiPath has to run first for a new working folder.
 */
#include "installer/extraction.h"

#include <cstring>
#include <exception>
#include <vector>

#include "core/base/build_constants.h"
#include "core/base/log.h"
#include "platform/checksum.h"
#include "platform/file_utils.h"
#include "platform/resources.h"
#include "platform/sys_error.h"
#include "platform/sys_info.h"
#include "platform/tstrings_win.h"

namespace {

constexpr DWORD kChunkSize = 8192;
const char kPackageType[] = "QUOR_INSTALLER";

// These texts reach the user through FailWithSystemMessage and the tests compare them exactly,
// trailing space included.
const char kStepCheckPath[] = "Installer : Wrapper.CheckPath ";
const char kStepCreateFile[] = "Installer : Wrapper.CreateFile ";
const char kStepWriteFile[] = "Installer : Wrapper.WriteFile (In small chunks) ";
const char kStepCloseHandle[] = "Installer : Wrapper.CloseHandle ";
const char kStepOpenFile[] = "Installer : Wrapper.OpenFile ";
const char kStepVerifyFile[] = "Installer : Wrapper.VerifyFile ";

std::string packageName() {
  return std::string(build_constants::kPackageKind) + build_constants::kProductVersion;
}

void logTooLong(const char* what, const std::string& path) {
  QLOGF(Error, "%s is too long (%u characters, at most %u): %s", what,
        static_cast<unsigned>(tstrings::toUtf16(path).size()),
        static_cast<unsigned>(kMaxPathLength), path.c_str());
}

DWORD attributesOf(const std::string& path) {
  return GetFileAttributesW(tstrings::toUtf16(path).c_str());
}

// INVALID_FILE_ATTRIBUTES has every bit set, so without the first test a missing folder would
// count as a reparse point. A missing folder is left for CreateFileW to report.
bool isReparsePoint(DWORD attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// The file's own folder and its parents below `trustedFolder` (only the
// file's own folder when the path lies elsewhere): the first that is a
// reparse point, or empty.
std::string reparsePointFolder(const std::string& path, const std::string& trustedFolder) {
  // The separator test keeps a sibling with the same beginning out: with C:\me trusted,
  // C:\me\a.msi is below it and C:\me2\a.msi is not. The size test comes first so that the index
  // stays inside the string.
  const bool below = !trustedFolder.empty() && path.size() > trustedFolder.size() + 1 &&
                     path.compare(0, trustedFolder.size(), trustedFolder) == 0 &&
                     FileUtils::isSeparator(path[trustedFolder.size()]);
  std::string folder = path;
  for (;;) {
    const std::size_t separator = folder.find_last_of("\\/");
    if (separator == std::string::npos || separator == 0) return std::string();
    folder.resize(separator);
    // With C:\me trusted, C:\me\Mox\Quor\a.msi has Quor and then Mox checked; the next cut gives
    // C:\me itself, which ends the walk unchecked.
    if (below && folder.size() <= trustedFolder.size()) return std::string();
    if (isReparsePoint(attributesOf(folder))) return folder;
    if (!below) return std::string();
  }
}

DWORD failed(std::string& failedStep, const char* step, DWORD code) {
  failedStep = step;
  return code;
}

// A failed call that left no error code would otherwise return 0, which callers read as success.
DWORD lastErrorOr(DWORD fallback) {
  const DWORD code = GetLastError();
  return code != ERROR_SUCCESS ? code : fallback;
}

// The system's text for an error code without the trailing line break.
std::string systemMessage(DWORD code) {
  wchar_t* text = nullptr;
  // The texts may contain inserts such as %1; with no arguments to fill them, they have to be left
  // as they are.
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, LANG_USER_DEFAULT, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string message;
  if (length != 0 && text != nullptr) {
    // This runs while another error is being reported, so a text that cannot be converted becomes
    // empty instead of replacing that error with an exception.
    try {
      message = tstrings::toUtf8(text, length);
    } catch (const std::exception&) {
      message.clear();
    }
  }
  LocalFree(text);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                              message.back() == ' ' || message.back() == '\t')) {
    message.pop_back();
  }
  return message;
}

}  // namespace

bool FitsPathLimit(const std::string& path) {
  return tstrings::toUtf16(path).size() <= kMaxPathLength;
}

bool GetUserDataDir(std::string& folder) {
  std::string found;
  try {
    found =
        SysInfo::getOsLevel() >= 2 ? SysInfo::getLocalAppDataLowDir() : SysInfo::getAppDataDir();
    if (SysInfo::isWow64()) {
      // The system account's profile lies below the system folder, which
      // a 32-bit process sees redirected: name the folder it really uses.
      const std::string system = SysInfo::getSystem32Dir();
      // Only the leading system folder is exchanged: C:\Windows\system32\config\x becomes
      // C:\Windows\SysWOW64\config\x. The comparison is by bytes, so a beginning in other letter
      // case stays as it is.
      if (!system.empty() && found.compare(0, system.size(), system) == 0) {
        found = SysInfo::getSystemWow64Dir() + found.substr(system.size());
      }
    }
  } catch (const std::exception& e) {
    QLOGF(Error, "No user data folder: %s", e.what());
    return false;
  }
  if (!FitsPathLimit(found)) {
    logTooLong("The user data folder", found);
    return false;
  }
  // Assigned only after the last check, which is what leaves the caller's string untouched on
  // failure.
  folder = found;
  return true;
}

std::string GetProductWorkingFolder(const std::string& userDataDir, bool runningAs64Bit) {
  return userDataDir + "\\Mox\\Quor\\" + packageName() + (runningAs64Bit ? "_x64" : "");
}

std::string GetPackagePath(const std::string& userDataDir, bool runningAs64Bit) {
  return GetProductWorkingFolder(userDataDir, runningAs64Bit) + "\\" + packageName() + ".msi";
}

std::string GetUpdaterFolder(const std::string& userDataDir) {
  return userDataDir + "\\Varkol\\Quor\\AU";
}

std::string GetUpdaterPackagePath(const std::string& userDataDir) {
  return GetUpdaterFolder(userDataDir) + "\\au.msi";
}

std::string PrepareMsiPath(bool runningAs64Bit) {
  std::string userData;
  if (!GetUserDataDir(userData)) {
    QLOG(Error) << "The package path cannot be formed without a user data folder";
    return std::string();
  }
  const std::string mox = userData + "\\Mox";
  const std::string quor = mox + "\\Quor";
  // CreateDirectoryW makes one level at a time, so each parent has to come before its child.
  for (const std::string& folder :
       {userData, mox, quor, GetProductWorkingFolder(userData, runningAs64Bit)}) {
    // Each folder extends the one before it, so once one is too long the rest are too.
    if (!FitsPathLimit(folder)) break;
    CreateDirectoryW(tstrings::toUtf16(folder).c_str(), nullptr);
  }
  const std::string path = GetPackagePath(userData, runningAs64Bit);
  if (!FitsPathLimit(path)) logTooLong("The package path", path);
  return path;
}

void HeldFile::hold(AutoHandle handle, const std::string& path) {
  handle_ = std::move(handle);
  path_ = path;
}

void HeldFile::release() {
  handle_.reset();
  path_.clear();
}

DWORD HoldVerifiedFile(const std::string& path, std::size_t expectedSize,
                       const char* expectedDigest, HeldFile& held, std::string& failedStep) {
  // Done before anything can fail, so after an error the caller never still holds an earlier file.
  held.release();
  // Read sharing only: from here on nobody can change, replace or delete the
  // file. A reparse point is opened as itself, never followed.
  AutoHandle file(CreateFileW(tstrings::toUtf16(path).c_str(), GENERIC_READ, FILE_SHARE_READ,
                              nullptr, OPEN_EXISTING,
                              FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!isValidHandle(file.get())) {
    // Fetched before logging, because the calls made for the log line may change the thread's last
    // error.
    const DWORD code = lastErrorOr(ERROR_OPEN_FAILED);
    LOG_FAILED_CALL("CreateFile(" + path + ") for reading", sysErrorText(code));
    return failed(failedStep, kStepOpenFile, code);
  }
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
  // The size comes in two 32-bit halves: high 1 and low 5 make 4294967301. Comparing it first also
  // spares hashing a file that cannot match.
  const unsigned long long size =
      (static_cast<unsigned long long>(information.nFileSizeHigh) << 32) | information.nFileSizeLow;
  if (size != expectedSize) {
    QLOGF(Error, "%s differs from what was written: %llu bytes instead of %llu", path.c_str(), size,
          static_cast<unsigned long long>(expectedSize));
    return failed(failedStep, kStepVerifyFile, ERROR_FILE_CORRUPT);
  }
  char actual[65];
  // The digest is read through the handle that is kept afterwards, so the bytes checked and the
  // file held are the same.
  if (!getFileCheckSum(file.get(), actual)) {
    return failed(failedStep, kStepVerifyFile, lastErrorOr(ERROR_FILE_CORRUPT));
  }
  // The 65 characters include the terminating zero, so a longer expected text that merely begins
  // with the right 64 digits does not match. A null digest is refused rather than skipping the
  // check.
  if (expectedDigest == nullptr || std::strncmp(actual, expectedDigest, sizeof actual) != 0) {
    QLOGF(Error, "%s differs from what was written: expected SHA-256 %s, found %s", path.c_str(),
          expectedDigest != nullptr ? expectedDigest : "(none)", actual);
    return failed(failedStep, kStepVerifyFile, ERROR_FILE_CORRUPT);
  }
  held.hold(std::move(file), path);
  return ERROR_SUCCESS;
}

DWORD WriteHeldFile(const void* data, std::size_t size, const std::string& path,
                    const std::string& trustedFolder, HeldFile& held, std::string& failedStep) {
  // If `held` still had this same file, its read-only sharing would make the open for writing
  // below fail.
  held.release();
  if (path.empty()) return failed(failedStep, kStepCreateFile, ERROR_PATH_NOT_FOUND);
  if (!FitsPathLimit(path)) {
    logTooLong("The file path", path);
    return failed(failedStep, kStepCreateFile, ERROR_FILENAME_EXCED_RANGE);
  }
  const std::string reparse = reparsePointFolder(path, trustedFolder);
  if (!reparse.empty()) {
    QLOGF(Error, "The working folder %s is a reparse point; nothing is written through it",
          reparse.c_str());
    return failed(failedStep, kStepCheckPath, ERROR_FILE_CORRUPT);
  }

  char digest[65];
  // Hashed from memory before the file is created: CREATE_ALWAYS empties an existing file, so a
  // failure here leaves the old one as it was.
  if (!getDataCheckSum(data, size, digest)) {
    return failed(failedStep, kStepVerifyFile, lastErrorOr(ERROR_FILE_CORRUPT));
  }

  // Share mode 0 keeps every other open out while the content is incomplete.
  AutoHandle file(CreateFileW(tstrings::toUtf16(path).c_str(), GENERIC_WRITE, 0, nullptr,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!isValidHandle(file.get())) {
    return failed(failedStep, kStepCreateFile, lastErrorOr(ERROR_OPEN_FAILED));
  }
  const char* next = static_cast<const char*>(data);
  std::size_t left = size;
  while (left > 0) {
    // 8193 bytes go out as 8192 and then 1. For size 0 the loop does not run, and the empty file
    // is still verified below.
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
  // Closed by hand so that a failure is noticed. It also has to happen before the reopening, whose
  // read-only sharing conflicts with an open write handle.
  if (!CloseHandle(file.release())) {
    return failed(failedStep, kStepCloseHandle, lastErrorOr(ERROR_WRITE_FAULT));
  }
  return HoldVerifiedFile(path, size, digest, held, failedStep);
}

int ExtractResourceToFile(HMODULE module, int resourceId, const std::string& path, HeldFile& held) {
  const HMODULE owner = module != nullptr ? module : GetModuleHandleW(nullptr);
  // Looked up before anything else, so a missing resource touches neither the disk nor what `held`
  // has.
  if (FindResourceA(owner, MAKEINTRESOURCEA(resourceId), kPackageType) == nullptr) return 0;
  const Resource::Data bytes =
      Resource(static_cast<unsigned>(resourceId), kPackageType, owner).getPtr();
  std::string trustedFolder;
  // The result is ignored on purpose: without a user data folder the string stays empty and
  // WriteHeldFile checks only the file's own folder. An empty path needs no lookup, as it is
  // refused there.
  if (!path.empty()) GetUserDataDir(trustedFolder);
  std::string failedStep;
  const DWORD code = WriteHeldFile(bytes.data, bytes.size, path, trustedFolder, held, failedStep);
  if (code != ERROR_SUCCESS) {
    // FailWithSystemMessage reads the thread's last error, which later calls may have overwritten
    // since the step failed.
    SetLastError(code);
    FailWithSystemMessage(failedStep);
  }
  return 1;
}

void FailWithSystemMessage(const std::string& what) {
  // Has to stay the first statement, since formatting and logging may change the last error.
  const DWORD code = GetLastError();
  const std::string text = tstrings::format("%s failed with error %d: %s", what.c_str(),
                                            static_cast<int>(code), systemMessage(code).c_str());
  // Written before the box, so that the log of a silent run says it even
  // when nobody ever answers the box.
  QLOGF(Error, "%s", text.c_str());
  MessageBoxW(nullptr, tstrings::toUtf16(text).c_str(), L"Error", MB_OK);
  ExitProcess(code);
}

void RemoveBaseImageCache() {
  // The 32-bit cache goes first, and an exception from its deletion leaves the 64-bit one
  // untouched.
  for (int arch : {32, 64}) {
    const std::string path =
        getPatchCache(arch) + "\\baseimage" + std::to_string(build_constants::kFamilyNumber);
    if (!FitsPathLimit(path)) {
      logTooLong("The base image path", path);
      continue;
    }
    if (FileUtils::exists(path)) FileUtils::deleteFile(path);
  }
}

void RemoveLegacySystemLaunchers() {
  std::vector<std::string> folders{SysInfo::getSystem32Dir()};
  if (SysInfo::is64bitOS()) folders.push_back(SysInfo::getSystemWow64Dir());
  for (const std::string& folder : folders) {
    for (const char* name : {"quor.exe", "quorw.exe", "quorws.exe"}) {
      const std::string path = folder + "\\" + name;
      if (!FitsPathLimit(path)) {
        logTooLong("The launcher copy path", path);
        continue;
      }
      if (!FileUtils::exists(path)) continue;
      try {
        FileUtils::FileVersion version;
        // An unreadable version gets its own handler because it means keeping the file, with a
        // warning instead of an error.
        try {
          version = FileUtils::getFileVersion(path);
        } catch (const std::exception&) {
          QLOGF(Warning, "Keeping %s: its version cannot be read", path.c_str());
          continue;
        }
        const unsigned major = version[0];
        const unsigned third = version[2];
        if (major >= 9 || (major >= 8 && third >= 20)) FileUtils::deletePersistentFile(path);
      } catch (...) {
        // One copy that cannot be removed must not cost the rest of the run.
        LOG_CURRENT_EXCEPTION();
      }
    }
  }
}
