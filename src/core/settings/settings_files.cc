/*
 * Forwards the operations in files to one installed FileSystem, held as an atomic pointer that
 * setFileSystem replaces. The object is neither owned nor deleted here, so it must outlive the
 * calls made through it.
 */
#include "core/settings/settings_files.h"

#include <atomic>

#include "core/settings/settings_error.h"

namespace settings_impl {
namespace {

// As a function-local static, the pointer is initialised on first use, whichever static
// initialiser calls first.
std::atomic<FileSystem*>& slot() {
  static std::atomic<FileSystem*> fileSystem{defaultFileSystem()};
  return fileSystem;
}

FileSystem& installed() {
  FileSystem* fileSystem = slot().load();
  if (fileSystem == nullptr) SETTINGS_THROW(settings::kGeneralFailure);
  return *fileSystem;
}

}  // namespace

void setFileSystem(FileSystem* fileSystem) { slot().store(fileSystem); }

namespace files {

std::string readFile(const FileName& name, std::size_t limit) {
  return installed().readFile(name, limit);
}

std::string currentDirectory() { return installed().currentDirectory(); }

void ensureDirectory(const FileName& name) { installed().ensureDirectory(name); }

void replaceFile(const FileName& name, const std::string& bytes) {
  installed().replaceFile(name, bytes);
}

std::string commonAppDataFolder() { return installed().commonAppDataFolder(); }

}  // namespace files
}  // namespace settings_impl
