#include "installer/shared/working_folders.h"

#include <windows.h>

#include <exception>

#include "core/base/build_constants.h"
#include "core/base/log.h"
#include "platform/file_utils.h"
#include "platform/sys_info.h"
#include "platform/tstrings_win.h"

namespace {

std::string packageName() {
  return std::string(build_constants::kPackageKind) + build_constants::kProductVersion;
}

}  // namespace

bool GetUserDataDir(std::string& folder) {
  std::string found;
  try {
    found =
        SysInfo::getOsLevel() >= 2 ? SysInfo::getLocalAppDataLowDir() : SysInfo::getAppDataDir();
    if (SysInfo::isWow64()) {
      // The system account's profile lies below the system folder, which
      // a 32-bit process sees redirected: name the folder it really uses.
      const std::string system = SysInfo::getSystem32Dir();
      if (!system.empty() && found.compare(0, system.size(), system) == 0) {
        found = SysInfo::getSystemWow64Dir() + found.substr(system.size());
      }
    }
  } catch (const std::exception& e) {
    QLOGF(Error, "No user data folder: %s", e.what());
    return false;
  }
  if (!FitsPathLimit(found)) {
    LogPathTooLong("The user data folder", found);
    return false;
  }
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
  for (const std::string& folder :
       {userData, mox, quor, GetProductWorkingFolder(userData, runningAs64Bit)}) {
    if (!FitsPathLimit(folder)) break;
    CreateDirectoryW(tstrings::toUtf16(folder).c_str(), nullptr);
  }
  const std::string path = GetPackagePath(userData, runningAs64Bit);
  if (!FitsPathLimit(path)) LogPathTooLong("The package path", path);
  return path;
}
