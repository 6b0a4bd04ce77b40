#include "installer/packages/leftovers.h"

#include <exception>
#include <string>
#include <vector>

#include "core/base/build_constants.h"
#include "core/base/log.h"
#include "installer/shared/working_folders.h"
#include "platform/file_utils.h"
#include "platform/sys_info.h"

void RemoveBaseImageCache() {
  for (int arch : {32, 64}) {
    const std::string path =
        getPatchCache(arch) + "\\baseimage" + std::to_string(build_constants::kFamilyNumber);
    if (!FitsPathLimit(path)) {
      LogPathTooLong("The base image path", path);
      continue;
    }
    if (FileUtils::exists(path)) FileUtils::deleteFile(path);
  }
}

namespace {

// One system folder as the launcher reaches it: `access` is the path it
// reads and deletes through, `boot` the path a deletion deferred to the next
// restart names (the system resolves that one without any redirection).
struct SystemFolder {
  std::string access;
  std::string boot;
};

std::vector<SystemFolder> legacyLauncherFolders() {
  const std::string system32 = SysInfo::getSystem32Dir();
  std::vector<SystemFolder> folders;
  // A 32-bit process on 64-bit Windows is sent to the 32-bit system folder
  // whenever it names the system folder; "Sysnative" reaches the real one
  // without turning redirection off for the thread (which would also send
  // its library loads there).
  if (SysInfo::isWow64()) {
    folders.push_back({SysInfo::getWindowsDir() + "\\Sysnative", system32});
  } else {
    folders.push_back({system32, system32});
  }
  if (SysInfo::is64bitOS()) {
    const std::string wow64 = SysInfo::getSystemWow64Dir();
    folders.push_back({wow64, wow64});
  }
  return folders;
}

}  // namespace

void RemoveLegacySystemLaunchers() {
  for (const SystemFolder& folder : legacyLauncherFolders()) {
    for (const char* name : {"quor.exe", "quorw.exe", "quorws.exe"}) {
      const std::string path = folder.access + "\\" + name;
      if (!FitsPathLimit(path)) {
        LogPathTooLong("The launcher copy path", path);
        continue;
      }
      if (!FileUtils::exists(path)) continue;
      try {
        FileUtils::FileVersion version;
        try {
          version = FileUtils::getFileVersion(path);
        } catch (const std::exception&) {
          QLOGF(Warning, "Keeping %s: its version cannot be read", path.c_str());
          continue;
        }
        const unsigned major = version[0];
        const unsigned third = version[2];
        if (major < 9 && !(major >= 8 && third >= 20)) continue;
        if (FileUtils::tryDeleteFile(path)) continue;
        const std::string bootPath = folder.boot + "\\" + name;
        QLOGF_AS(Info, "FileUtils::deletePersistentFile", "%s",
                 ("cannot delete file " + path + ", schedule deletion on reboot").c_str());
        FileUtils::deleteOnReboot(bootPath);
      } catch (...) {
        // One copy that cannot be removed must not cost the rest of the run.
        LOG_CURRENT_EXCEPTION();
      }
    }
  }
}
