#include "installer/shared/msiexec.h"

#include <windows.h>

#include "core/base/exit_codes.h"
#include "core/base/log.h"
#include "core/base/tstrings.h"
#include "installer/shared/time_limits.h"
#include "platform/executor.h"
#include "platform/file_utils.h"
#include "platform/reg_key.h"
#include "platform/sys_info.h"

namespace {

const char kInstallerKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Installer";
const char kUninstallKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

}  // namespace

bool GetMsiexecPath(std::string& path) {
  std::string folder;
  if (SysInfo::getOsLevel() == 1 && !SysInfo::isWorkstation()) {
    try {
      folder = SysInfo::getSystem32Dir();
    } catch (const std::exception&) {
      return false;  // logged where it failed
    }
  } else {
    try {
      folder = HKLM.open(kInstallerKey).queryString("InstallerLocation");
    } catch (const RegError& e) {
      QLOGF(Error, "No msiexec.exe: %s", e.what());
      return false;
    }
  }
  if (folder.empty()) return false;
  // The value ends in a separator on some systems.
  path = FileUtils::combine(folder, "msiexec.exe");
  return true;
}

bool IsProductRegistered(const std::string& productCode, bool is64) {
  if (productCode.empty()) return false;
  try {
    (is64 ? HKLM64 : HKLM32).open(kUninstallKey).open(productCode);
    return true;
  } catch (const RegError&) {
    return false;
  }
}

int RunMsiexecUninstall(const std::string& productCode, const std::string& version, bool silent) {
  std::string msiexec;
  int code = exit_code::kProcessFailed;
  if (GetMsiexecPath(msiexec)) {
    const std::string arguments = " /x " + productCode + (silent ? " /qn" : " /qb!");
    code = static_cast<int>(Executor::ExecProcessWaitForFinish(
        msiexec, arguments, false, time_limits::waitMs(time_limits::uninstall())));
  }
  if (code != 0) {
    logit(tstrings::format("uninstall %s of %s failed.  ErrorCode: %d", version.c_str(),
                           productCode.c_str(), code));
  }
  return code;
}
