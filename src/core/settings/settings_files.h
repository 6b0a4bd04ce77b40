// What the settings library needs from the file system. One implementation
// per platform: the native one of the host build (settings_files_posix.cc)
// and the Windows one (platform/settings/settings_files_win.cc), which the
// platform's start-up installs. Every failure is a settings::Exception with
// the code named here.
#pragma once

#include <cstddef>
#include <string>

namespace settings_impl {

class FileName;

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // At most `limit` bytes from the start of the file. 304 when it cannot be
  // opened for reading, 307 when reading fails.
  virtual std::string readFile(const FileName& name, std::size_t limit) = 0;

  // The process's current directory (UTF-8); 200 when it cannot be had.
  virtual std::string currentDirectory() = 0;

  // Creates the folder unless something of that name is there already
  // (a file in the way then shows up when the file below it is opened);
  // 311 when creating it fails otherwise.
  virtual void ensureDirectory(const FileName& name) = 0;

  // Makes `bytes` the content of the file in one step: they are written to
  // a new file in the same folder, which then takes the place of the old
  // one. An existing file's access rights are kept; a new file gets the
  // library's restricted rights. When anything fails, the old file stays as
  // it was and the new one is removed: 304 when the new file cannot be
  // created (or the old one's rights cannot be read), 306 when writing it or
  // putting it in place fails, 200 when a security call fails.
  virtual void replaceFile(const FileName& name, const std::string& bytes) = 0;

  // The machine's common application data folder (UTF-8); 200 when the
  // system cannot name it.
  virtual std::string commonAppDataFolder() = 0;
};

// The file system the library works on: the build's default until the
// platform's start-up installs another, before any other thread exists.
void setFileSystem(FileSystem* fileSystem);

// The native build's; null in Windows builds, which bring their own.
FileSystem* defaultFileSystem();

// The operations of the installed file system; 200 when there is none.
namespace files {

std::string readFile(const FileName& name, std::size_t limit);
std::string currentDirectory();
void ensureDirectory(const FileName& name);
void replaceFile(const FileName& name, const std::string& bytes);
std::string commonAppDataFolder();

}  // namespace files
}  // namespace settings_impl
