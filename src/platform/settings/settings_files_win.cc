// The settings library's file access on Windows: wide-character paths, the
// common application data folder, folders, and replacing a file in one step
// with the right security.
#include "platform/settings/settings_files_win.h"

#include <aclapi.h>
#include <sddl.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "core/settings/file_name.h"
#include "core/settings/settings_error.h"
#include "core/settings/settings_files.h"
#include "platform/security.h"
#include "platform/sys_error.h"
#include "platform/sys_info.h"
#include "platform/tstrings_win.h"
#include "platform/win_handles.h"

namespace settings_platform {

// Administrators get full access, the domain's users and Everyone read access. For
// "S-1-5-21-1-2-3-513" the result is "D:(A;;FA;;;BA)(A;;FR;;;S-1-5-21-1-2-3-513)(A;;FR;;;WD)"; an
// empty SID drops the middle entry, since an entry without an account would make the text invalid.
std::string newFileSecurityDescriptorText(const std::string& domainUsersSid) {
  std::string text = "D:(A;;FA;;;BA)";
  if (!domainUsersSid.empty()) text += "(A;;FR;;;" + domainUsersSid + ")";
  return text + "(A;;FR;;;WD)";
}

std::string newFileSecurityDescriptorText() {
  return newFileSecurityDescriptorText(processAccountDomainUsersSid());
}

// Swaps the user's own number for that of the group Domain Users: S-1-5-21-1-2-3-1001 gives the
// domain S-1-5-21-1-2-3 and then S-1-5-21-1-2-3-513.
std::string accountDomainUsersSid(PSID user) {
  BYTE domain[SECURITY_MAX_SID_SIZE];
  DWORD size = sizeof domain;
  if (!GetWindowsAccountDomainSid(user, domain, &size)) {
    // Saved at once, because IsValidSid and the logging below may change the last error.
    const DWORD error = GetLastError();
    // A valid SID outside any account domain: Windows says so with
    // ERROR_NON_ACCOUNT_SID, some implementations with ERROR_INVALID_SID.
    if (error == ERROR_NON_ACCOUNT_SID || (error == ERROR_INVALID_SID && IsValidSid(user))) {
      QLOGF(Info,
            "User %s has no account domain: new settings files get no entry for its domain "
            "users (Everyone may read them)",
            sidText(user).c_str());
      // Empty means "no such group" and is not a failure; newFileSecurityDescriptorText then
      // leaves the entry out.
      return std::string();
    }
    LOG_FAILED_CALL("GetWindowsAccountDomainSid", sysErrorText(error));
    SETTINGS_THROW(settings::kGeneralFailure);
  }
  BYTE users[SECURITY_MAX_SID_SIZE];
  // The call above overwrote `size` with the length of the domain SID, so it is set back to the
  // full buffer.
  size = sizeof users;
  if (!CreateWellKnownSid(WinAccountDomainUsersSid, domain, users, &size)) {
    LOG_LAST_ERROR("CreateWellKnownSid(WinAccountDomainUsersSid)");
    SETTINGS_THROW(settings::kGeneralFailure);
  }
  return sidText(users);
}

std::string processAccountDomainUsersSid() {
  std::vector<BYTE> user = processUserSid();
  return accountDomainUsersSid(user.data());
}

// Reports failure as an empty string, so callers must test for it;
// WindowsFileSystem::commonAppDataFolder turns it into a settings error.
std::string commonAppDataDir() {
  try {
    return SysInfo::getCommonAppDataDir();  // logs its failure
  } catch (const std::exception&) {
    return std::string();
  }
}

}  // namespace settings_platform

namespace settings_impl {
namespace {

// Guards the cast in widePath, which reads char16_t units as wchar_t.
static_assert(sizeof(wchar_t) == sizeof(char16_t), "UTF-16 paths");

std::wstring widePath(const FileName& name) {
  const std::u16string& wide = name.widePath();
  return std::wstring(reinterpret_cast<const wchar_t*>(wide.data()), wide.size());
}

// The security of the new file: an existing file's own access rights, else
// the library's restricted rights.
AutoLocalMemory securityFor(const std::wstring& target) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  // Any failure to read the attributes counts as "no such file" and leads to the default rights.
  if (GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES) {
    // Asks for the access list alone, so a replaced file keeps its access entries but not its
    // recorded owner. Both this call and the conversion below allocate with LocalAlloc, which is
    // why either result fits AutoLocalMemory.
    const DWORD result =
        GetNamedSecurityInfoW(target.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                              nullptr, nullptr, nullptr, &descriptor);
    if (result != ERROR_SUCCESS) {
      LOG_FAILED_CALL("GetNamedSecurityInfoW(" + tstrings::toUtf8(target) + ")",
                      sysErrorText(result));
      SETTINGS_THROW(settings::kCannotOpenFile);
    }
    return AutoLocalMemory(descriptor);
  }
  const std::string text = settings_platform::newFileSecurityDescriptorText();
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(
          tstrings::toUtf16(text).c_str(), SDDL_REVISION_1, &descriptor, nullptr)) {
    LOG_LAST_ERROR("ConvertStringSecurityDescriptorToSecurityDescriptorW(" + text + ")");
    SETTINGS_THROW(settings::kGeneralFailure);
  }
  return AutoLocalMemory(descriptor);
}

// Writes pieces of at most 1 MiB, so that a length always fits a DWORD: 2.5 MiB goes out as 1, 1
// and 0.5. A write that succeeds with 0 bytes counts as a failure, or the loop would not end.
// Empty input skips the loop and is just flushed.
bool writeAll(HANDLE file, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 20));
    DWORD written = 0;
    if (!WriteFile(file, bytes.data() + done, chunk, &written, nullptr) || written == 0) {
      return false;
    }
    done += written;
  }
  // The data must reach the disk before replaceFile gives the file its final name, or a crash
  // could leave that name on incomplete content.
  return FlushFileBuffers(file) != FALSE;
}

// Holds no state of its own, so one instance serves all callers of windowsFileSystem. Failures
// leave its methods as settings error codes, with Windows' own error going to the log where it is
// logged.
class WindowsFileSystem : public FileSystem {
 public:
  std::string readFile(const FileName& name, std::size_t limit) override;
  std::string currentDirectory() override;
  void ensureDirectory(const FileName& name) override;
  void replaceFile(const FileName& name, const std::string& bytes) override;
  std::string commonAppDataFolder() override;
};

// Returns at most `limit` bytes; a longer file is cut there without an error, so a caller that
// must notice this has to pass a limit above the size it accepts. The whole limit is allocated at
// the start.
std::string WindowsFileSystem::readFile(const FileName& name, std::size_t limit) {
  // Shares everything, so that a handle another process holds for writing or deleting does not by
  // itself block the read.
  AutoHandle file(CreateFileW(widePath(name).c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!isValidHandle(file.get())) SETTINGS_THROW(settings::kCannotOpenFile);
  std::string bytes(limit, '\0');
  std::size_t total = 0;
  while (total < limit) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(limit - total, 1u << 20));
    DWORD read = 0;
    if (!ReadFile(file.get(), &bytes[total], chunk, &read, nullptr)) {
      SETTINGS_THROW(settings::kReadError);
    }
    // A successful read of 0 bytes is the end of the file.
    if (read == 0) break;
    total += read;
  }
  bytes.resize(total);
  return bytes;
}

std::string WindowsFileSystem::currentDirectory() {
  const DWORD size = GetCurrentDirectoryW(0, nullptr);
  std::wstring buffer(size, L'\0');
  const DWORD length = size != 0 ? GetCurrentDirectoryW(size, &buffer[0]) : 0;
  // The first call counts the NUL, the second does not: for "C:\x" they give 5 and 4. A length of
  // `size` or more means the directory changed to a longer one in between, and the buffer was not
  // filled.
  if (length == 0 || length >= size) {
    LOG_LAST_ERROR("GetCurrentDirectoryW");
    SETTINGS_THROW(settings::kGeneralFailure);
  }
  buffer.resize(length);
  return tstrings::toUtf8(buffer);
}

void WindowsFileSystem::ensureDirectory(const FileName& name) {
  // Whatever is there already (a folder, perhaps made by another process
  // just now, or a file in the way) is no error here: opening the file below
  // it then fails and names that file.
  if (CreateDirectoryW(widePath(name).c_str(), nullptr)) return;
  const DWORD error = GetLastError();
  // Creates one level only: a missing parent gives another error and ends in the exception below.
  if (error == ERROR_ALREADY_EXISTS) return;
  LOG_FAILED_CALL("CreateDirectoryW(" + name.path() + ")", sysErrorText(error));
  SETTINGS_THROW(settings::kInvalidFileName);
}

// Writes the bytes to a temporary file, closes it and renames it over the target. Until the rename
// the old file is untouched, and each failure after the temporary file was made tries to delete it
// before throwing.
void WindowsFileSystem::replaceFile(const FileName& name, const std::string& bytes) {
  const std::wstring target = widePath(name);
  // Must stay alive until CreateFileW has run, since `security` holds just a pointer to it.
  const AutoLocalMemory descriptor = securityFor(target);
  SECURITY_ATTRIBUTES security = {sizeof security, descriptor.get(), FALSE};

  // A new file beside the old one, so that putting it in place is a rename
  // on the same volume: the old file is replaced whole or not at all.
  static volatile LONG counter = 0;
  std::wstring temporary;
  AutoHandle file;
  for (int attempt = 0; attempt < 100; ++attempt) {
    // The process id separates processes and the counter separates threads and calls: "a.ini"
    // becomes, say, "a.ini.1234-1.tmp".
    temporary = target + L"." + std::to_wstring(GetCurrentProcessId()) + L"-" +
                std::to_wstring(InterlockedIncrement(&counter)) + L".tmp";
    // CREATE_NEW refuses an existing file, so no other file is overwritten. It also matters for
    // the rights, because Windows applies `security` only to a file it creates.
    file.reset(CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, &security, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr));
    // Only a name already in use, perhaps left by an earlier process with the same id, is worth
    // another number. Any other error would come again and ends the loop.
    if (isValidHandle(file.get()) || GetLastError() != ERROR_FILE_EXISTS) break;
  }
  if (!isValidHandle(file.get())) {
    LOG_LAST_ERROR("CreateFileW(" + tstrings::toUtf8(temporary) + ")");
    SETTINGS_THROW(settings::kCannotOpenFile);
  }

  const bool written = writeAll(file.get(), bytes);
  // Logged before the handle is closed, because closing may change the last error.
  if (!written) LOG_LAST_ERROR("WriteFile(" + tstrings::toUtf8(temporary) + ")");
  // The file was opened without sharing, so the rename or the deletion would fail while this
  // handle is open.
  file.reset();
  if (written && MoveFileExW(temporary.c_str(), target.c_str(),
                             MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return;
  }
  // A failed write was logged above; this line covers the rename alone.
  if (written) LOG_LAST_ERROR("MoveFileExW(" + name.path() + ")");
  if (!DeleteFileW(temporary.c_str())) LOG_LAST_ERROR("DeleteFileW");
  SETTINGS_THROW(settings::kFileNotWritten);
}

std::string WindowsFileSystem::commonAppDataFolder() {
  const std::string folder = settings_platform::commonAppDataDir();
  if (folder.empty()) SETTINGS_THROW(settings::kGeneralFailure);
  return folder;
}

}  // namespace
}  // namespace settings_impl

namespace settings_platform {

// Built on the first call, which C++ makes safe against threads arriving together, and kept until
// the program ends, so callers may hold the reference but must not delete it.
settings_impl::FileSystem& windowsFileSystem() {
  static settings_impl::WindowsFileSystem fileSystem;
  return fileSystem;
}

}  // namespace settings_platform
