#include "installer/leftovers.h"

#include <exception>
#include <string>
#include <vector>

#include "core/base/build_constants.h"
#include "core/base/log.h"
#include "installer/working_folders.h"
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

void RemoveLegacySystemLaunchers() {
  std::vector<std::string> folders{SysInfo::getSystem32Dir()};
  if (SysInfo::is64bitOS()) folders.push_back(SysInfo::getSystemWow64Dir());
  for (const std::string& folder : folders) {
    for (const char* name : {"quor.exe", "quorw.exe", "quorws.exe"}) {
      const std::string path = folder + "\\" + name;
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
        if (major >= 9 || (major >= 8 && third >= 20)) FileUtils::deletePersistentFile(path);
      } catch (...) {
        // One copy that cannot be removed must not cost the rest of the run.
        LOG_CURRENT_EXCEPTION();
      }
    }
  }
}
