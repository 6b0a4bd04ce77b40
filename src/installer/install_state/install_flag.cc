#include "installer/install_state/install_flag.h"

#include <windows.h>

#include <vector>

#include "core/base/log.h"
#include "core/base/tstrings.h"
#include "installer/shared/working_folders.h"
#include "platform/file_utils.h"
#include "platform/held_file.h"
#include "platform/sys_error.h"
#include "platform/tstrings_win.h"
#include "platform/win_handles.h"

namespace {

const char kFlagName[] = "QUOR_INSTALL_FLAG";
const char* const kFlagFolders[] = {"Mox", "Quor"};

// The flag this process holds; only the main thread touches it.
AutoHandle& heldFlag() {
  static AutoHandle flag;
  return flag;
}

void logCreateFailure(const std::string& folder, DWORD code) {
  logit(tstrings::format("Fail to create directory %s, ErrorCode is %d", folder.c_str(),
                         static_cast<int>(code)));
}

// Forms the flag's path and holds its folders (see the header) in `folders`
// while the caller deletes or creates the flag.
bool formFlagPath(std::string& path, std::vector<AutoHandle>& folders) {
  std::string folder;
  if (!GetUserDataDir(folder)) return false;
  for (const char* name : kFlagFolders) {
    folder += "\\";
    folder += name;
    if (!FitsPathLimit(folder)) {
      LogPathTooLong("The install flag's folder", folder);
      return false;
    }
    if (!CreateDirectoryW(tstrings::toUtf16(folder).c_str(), nullptr)) {
      const DWORD code = GetLastError();
      if (code != ERROR_ALREADY_EXISTS) {
        logCreateFailure(folder, code);
        return false;
      }
    }
    AutoHandle held;
    if (const DWORD code = HoldFolder(folder, false, held)) {
      logCreateFailure(folder, code);
      return false;
    }
    folders.push_back(std::move(held));
  }
  const std::string flag = folder + "\\" + kFlagName;
  if (!FitsPathLimit(flag)) {
    LogPathTooLong("The install flag's path", flag);
    return false;
  }
  path = flag;
  return true;
}

// formFlagPath with the log line of a failure.
bool formFlagPathOrLog(std::string& path, std::vector<AutoHandle>& folders) {
  if (formFlagPath(path, folders)) return true;
  logit("Fail to get the file path for Quor install flag ");
  return false;
}

}  // namespace

bool GetInstallFlagPath(std::string& path) {
  std::vector<AutoHandle> folders;
  return formFlagPath(path, folders);
}

bool IsInstallFlagInUse() {
  std::string path;
  std::vector<AutoHandle> folders;
  if (!formFlagPathOrLog(path, folders)) return false;
  if (DeleteFileW(tstrings::toUtf16(path).c_str())) return false;
  const DWORD code = GetLastError();
  if (code == ERROR_ACCESS_DENIED || code == ERROR_SHARING_VIOLATION ||
      code == ERROR_LOCK_VIOLATION) {
    return true;
  }
  if (code != ERROR_FILE_NOT_FOUND) {
    LOG_FAILED_CALL("DeleteFile(" + path + ")", sysErrorText(code));
  }
  return false;
}

bool CreateInstallFlag() {
  std::string path;
  std::vector<AutoHandle> folders;
  if (!formFlagPathOrLog(path, folders)) return false;
  AutoHandle flag(CreateFileW(tstrings::toUtf16(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                              nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
  if (!isValidHandle(flag.get())) {
    const DWORD code = GetLastError();
    LOG_FAILED_CALL("CreateFile(" + path + ")", sysErrorText(code));
    logit(
        tstrings::format("Fail to set installation flag, ErrorCode is %d", static_cast<int>(code)));
    return false;
  }
  heldFlag() = std::move(flag);
  return true;
}

void ReleaseInstallFlag() { heldFlag().reset(); }

bool IsInstallFlagHeld() { return isValidHandle(heldFlag().get()); }
