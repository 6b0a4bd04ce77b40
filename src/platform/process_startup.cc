#include "platform/process_startup.h"

#include "core/base/log.h"
#include "core/base/vex_error.h"
#include "platform/file_utils.h"
#include "platform/log_backend_win.h"
#include "platform/settings/settings_files_win.h"
#include "platform/sys_info.h"

void initializeProcessFacts() {
  // The portable code's file access, before anything can use it.
  setLogBackend(&windowsLogBackend());
  settings_impl::setFileSystem(&settings_platform::windowsFileSystem());

  SysInfo::startupOsLevel();

  const std::string& name = logFileName();
  std::string folder;
  try {
    folder = SysInfo::getTempDir();
  } catch (...) {
  }
  // Without a temporary folder the log writes nothing (rather than a file
  // in whatever the current folder is).
  processLogSink().path = folder.empty() ? std::string() : FileUtils::combine(folder, name);

  std::string module;
  try {
    module = fileNameOf(SysInfo::getProcessModulePath());
  } catch (...) {
    module = "Unknown";
  }
  setLogModuleName(module);
}
