// What the settings library needs from the file system. One implementation
// per platform: settings_files_posix.cc here (native builds) and
// platform/settings/settings_files_win.cc (wide-character Windows calls).
// Every failure is a settings::Exception with the code named here.
#pragma once

#include <cstddef>
#include <string>

namespace settings_impl {

class FileName;

namespace files {

// At most `limit` bytes from the start of the file. 304 when it cannot be
// opened for reading, 307 when reading fails.
std::string readFile(const FileName& name, std::size_t limit);

// The process's current directory (UTF-8); 200 when it cannot be had.
std::string currentDirectory();

// Creates the folder unless a folder of that name is there; 311 when that
// fails (also when a file of that name is in the way).
void ensureDirectory(const FileName& name);

// Makes `bytes` the content of the file in one step: they are written to a
// new file in the same folder, which then takes the place of the old one.
// An existing file's access rights are kept; a new file gets the library's
// restricted rights. When anything fails, the old file stays as it was and
// the new one is removed: 304 when the new file cannot be created (or the
// old one's rights cannot be read), 306 when writing it or putting it in
// place fails, 200 when a security call fails.
void replaceFile(const FileName& name, const std::string& bytes);

// The machine's common application data folder (UTF-8); 200 when the
// system cannot name it.
std::string commonAppDataFolder();

}  // namespace files
}  // namespace settings_impl
