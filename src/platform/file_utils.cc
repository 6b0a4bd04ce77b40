#include "platform/file_utils.h"

#include <windows.h>

#include <vector>

#include "core/base/log.h"
#include "platform/sys_error.h"
#include "platform/tstrings_win.h"
#include "platform/win_handles.h"

bool FitsPathLimit(const std::string& path) {
  return tstrings::toUtf16(path).size() <= kMaxPathLength;
}

void LogPathTooLong(const char* what, const std::string& path) {
  QLOGF(Error, "%s is too long (%u characters, at most %u): %s", what,
        static_cast<unsigned>(tstrings::toUtf16(path).size()),
        static_cast<unsigned>(kMaxPathLength), path.c_str());
}

namespace FileUtils {

bool isSeparator(char c) { return c == '/' || c == '\\'; }

// Folders count too. Whatever makes the attribute query fail, not just a missing file, gives
// false.
bool exists(const std::string& path) {
  return GetFileAttributesW(tstrings::toUtf16(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string fileName(const std::string& path) {
  // i stands one past the character tested, so the unsigned index stops at 0 without wrapping. For
  // a/b\c the match is at i = 4 and substr(4) gives c; a trailing separator gives an empty name.
  for (std::size_t i = path.size(); i > 0; --i) {
    if (isSeparator(path[i - 1])) return path.substr(i);
  }
  return path;
}

std::string stripTrailingSeparators(const std::string& path) {
  std::size_t end = path.size();
  while (end > 0 && isSeparator(path[end - 1])) --end;
  return path.substr(0, end);
}

std::string combine(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  if (name.empty()) return folder;
  return stripTrailingSeparators(folder) + "\\" + (isSeparator(name[0]) ? name.substr(1) : name);
}

std::string createTempFile(const std::string& prefix, const std::string& folder,
                           const std::string& extension) {
  const DWORD start = GetTickCount();
  const std::string base = stripTrailingSeparators(folder) + "\\" + prefix;
  // Any failure moves on to the next number, so a missing folder also takes all 100 tries before
  // the throw. With a start of 5000 and 5000 to 5002 taken, the file gets 5003.
  for (DWORD i = 0; i < 100; ++i) {
    const std::string candidate =
        base + std::to_string(static_cast<unsigned long>(start + i)) + "." + extension;
    // CREATE_NEW: a name that exists (or a link planted there) is skipped,
    // never opened.
    AutoHandle file(CreateFileW(tstrings::toUtf16(candidate).c_str(), GENERIC_WRITE, 0, nullptr,
                                CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    // The handle closes on return, so the caller gets a file that this function no longer holds
    // open.
    if (isValidHandle(file.get())) return candidate;
  }
  VEX_THROW_SYS_AS(SYS_API(CreateFileW), "cannot create temp file", GetLastError(),
                   "FileUtils::createTempFile");
}

void deleteFile(const std::string& path) {
  if (!DeleteFileW(tstrings::toUtf16(path).c_str())) {
    // Saved first, because logging may make calls that change the last error.
    const DWORD code = GetLastError();
    LOG_FAILED_CALL_AS("FileUtils::deleteFile", "DeleteFile(" + path + ")", sysErrorText(code));
    VEX_THROW_SYS_AS(SYS_API(DeleteFileW), "DeleteFile failed", code, "FileUtils::deleteFile");
  }
}

bool tryDeleteFile(const std::string& path) {
  try {
    // A failure has already been logged by deleteFile, so nothing is added here.
    deleteFile(path);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

void deleteOnReboot(const std::string& path) {
  // The null new name makes this a deletion. The file stays in place until the restart.
  if (!MoveFileExW(tstrings::toUtf16(path).c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT)) {
    VEX_THROW_SYS_AS(SYS_API(MoveFileExW), "deleteOnReboot(" + path + ") failed", GetLastError(),
                     "FileUtils::deleteOnReboot");
  }
}

void deletePersistentFile(const std::string& path) {
  // A missing file must be sorted out first, or deleteFile would log an error for it.
  if (!exists(path) || tryDeleteFile(path)) return;
  QLOGF_AS(Info, "FileUtils::deletePersistentFile", "%s",
           ("cannot delete file " + path + ", schedule deletion on reboot").c_str());
  deleteOnReboot(path);
}

namespace {

// Logs the failed step of getFileVersion and throws with its code.
[[noreturn]] void versionError(const void* api, const std::string& step, const std::string& path,
                               DWORD code) {
  static const char* const kSite = "FileUtils::getFileVersion";
  LOG_FAILED_CALL_AS(kSite, tstrings::format("%s for \"%s\"", step.c_str(), path.c_str()),
                     sysErrorText(code));
  VEX_THROW_SYS_AS(api, "getFileVersion(" + path + ") failed", code, kSite);
}

}  // namespace

FileVersion getFileVersion(const std::string& path) {
  const std::wstring widePath = tstrings::toUtf16(path);
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeW(widePath.c_str(), &handle);
  // A missing file and a file without a version resource both end here; the code tells them apart.
  if (size == 0) {
    versionError(SYS_API(GetFileVersionInfoSizeW), "GetFileVersionInfoSize", path, GetLastError());
  }
  std::vector<unsigned char> info(size);
  if (!GetFileVersionInfoW(widePath.c_str(), 0, size, info.data())) {
    versionError(SYS_API(GetFileVersionInfoW), "GetFileVersionInfo", path, GetLastError());
  }
  void* fixed = nullptr;
  UINT length = 0;
  // On success, fixed points into info, so the vector must live until the numbers have been read.
  if (!VerQueryValueW(info.data(), L"\\", &fixed, &length)) {
    versionError(SYS_API(VerQueryValueW), "VerQueryValueW", path, GetLastError());
  }
  // Checked before the cast below. The call itself succeeded and left no error code, hence the
  // fixed ERROR_INVALID_DATA.
  if (fixed == nullptr || length < sizeof(VS_FIXEDFILEINFO)) {
    QLOGF_AS(Error, "FileUtils::getFileVersion",
             "VerQueryValueW returned unexpected buffer size [%d] for \"%s\"",
             static_cast<int>(length), path.c_str());
    VEX_THROW_SYS_AS(SYS_API(VerQueryValueW), "getFileVersion(" + path + ") failed",
                     ERROR_INVALID_DATA, "FileUtils::getFileVersion");
  }
  const auto* version = static_cast<const VS_FIXEDFILEINFO*>(fixed);
  return {HIWORD(version->dwFileVersionMS), LOWORD(version->dwFileVersionMS),
          HIWORD(version->dwFileVersionLS), LOWORD(version->dwFileVersionLS)};
}

bool writeFile(const std::string& path, const std::string& bytes, bool append) {
  // With append rights alone, Windows puts the data at the end of the file, so no seek is needed.
  // CREATE_ALWAYS empties an existing file at once, before the write is known to succeed.
  AutoHandle file(CreateFileW(
      tstrings::toUtf16(path).c_str(), append ? FILE_APPEND_DATA : GENERIC_WRITE, FILE_SHARE_READ,
      nullptr, append ? OPEN_ALWAYS : CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (file.get() == INVALID_HANDLE_VALUE) {
    LOG_LAST_ERROR("CreateFile(" + path + ")");
    return false;
  }
  DWORD written = 0;
  // A short write is a failure too. The comparison uses the full size, so a size cut by the cast
  // to DWORD also gives false.
  if (!WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
      written != bytes.size()) {
    LOG_LAST_ERROR("WriteFile(" + path + ")");
    return false;
  }
  return true;
}

}  // namespace FileUtils
