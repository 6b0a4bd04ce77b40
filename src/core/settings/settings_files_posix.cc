// The settings library's file access on systems without drives (the native
// test and fuzzing builds): a canonical name is "/" and its components.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <memory>

#include "core/settings/file_name.h"
#include "core/settings/settings_error.h"
#include "core/settings/settings_files.h"

namespace settings_impl {
namespace {

// unique_ptr skips its deleter for null, so a failed fopen never reaches fclose.
struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// A name with a drive has no meaning here; it stays relative.
const std::string& nativePath(const FileName& name) { return name.path(); }

class PosixFileSystem : public FileSystem {
 public:
  std::string readFile(const FileName& name, std::size_t limit) override;
  std::string currentDirectory() override;
  void ensureDirectory(const FileName& name) override;
  void replaceFile(const FileName& name, const std::string& bytes) override;
  // Native builds have no such folder; the machine-wide state folder stands in.
  std::string commonAppDataFolder() override { return "/var/lib"; }
};

std::string PosixFileSystem::readFile(const FileName& name, std::size_t limit) {
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(nativePath(name).c_str(), "rb"));
  struct stat info;
  // Opening a directory for reading can succeed, so it is refused here with 304 instead of failing
  // later as a read error.
  if (!file || fstat(fileno(file.get()), &info) != 0 || S_ISDIR(info.st_mode)) {
    SETTINGS_THROW(settings::kCannotOpenFile);
  }
  std::string bytes(limit, '\0');
  const std::size_t read = std::fread(&bytes[0], 1, limit, file.get());
  if (std::ferror(file.get())) SETTINGS_THROW(settings::kReadError);
  // A 10-byte file with limit 100 is cut back to 10 bytes; a longer file ends at limit without an
  // error.
  bytes.resize(read);
  return bytes;
}

std::string PosixFileSystem::currentDirectory() {
  std::string buffer(4096, '\0');
  if (getcwd(&buffer[0], buffer.size()) == nullptr) SETTINGS_THROW(settings::kGeneralFailure);
  // Drops the terminator and the unused rest: "/tmp" leaves 4 characters.
  buffer.resize(buffer.find('\0'));
  return buffer;
}

void PosixFileSystem::ensureDirectory(const FileName& name) {
  // mkdir creates only the last component, so a missing parent ends in 311.
  if (mkdir(nativePath(name).c_str(), 0755) != 0 && errno != EEXIST) {
    SETTINGS_THROW(settings::kInvalidFileName);
  }
}

void PosixFileSystem::replaceFile(const FileName& name, const std::string& bytes) {
  const std::string& target = nativePath(name);
  mode_t mode = 0644;
  struct stat info;
  // Masks off the file type: 0100640 becomes 0640.
  if (stat(target.c_str(), &info) == 0) mode = info.st_mode & 07777;

  static std::atomic<unsigned> counter{0};
  std::string temporary;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    // The process id separates processes and the counter separates calls within one process;
    // staying in the target's folder lets rename work within one file system.
    temporary = target + "." + std::to_string(getpid()) + "-" + std::to_string(++counter) + ".tmp";
    fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) SETTINGS_THROW(settings::kCannotOpenFile);

  // fchmod sets the exact mode, which the umask could narrow if it were passed to open.
  bool written = fchmod(fd, mode) == 0;
  std::size_t done = 0;
  while (written && done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) {
      if (n < 0 && errno == EINTR) continue;
      written = false;
    } else {
      done += static_cast<std::size_t>(n);
    }
  }
  // The data must reach the disk before the rename, or a crash could leave the name on an
  // incomplete file.
  written = written && fsync(fd) == 0;
  // close comes first in the expression so that the descriptor is released even after a failed
  // write.
  written = close(fd) == 0 && written;
  if (!written || rename(temporary.c_str(), target.c_str()) != 0) {
    unlink(temporary.c_str());
    SETTINGS_THROW(settings::kFileNotWritten);
  }
}

}  // namespace

FileSystem* defaultFileSystem() {
  static PosixFileSystem fileSystem;
  return &fileSystem;
}

}  // namespace settings_impl
