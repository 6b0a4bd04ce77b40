// Paths and files. Paths are UTF-8 text; they reach Windows through the wide
// calls, so any file name the system allows can be used.
#pragma once

#include <array>
#include <cstddef>
#include <string>

// Windows' path limit: 259 characters and the terminating zero, counted in
// UTF-16 units as the system counts them.
constexpr std::size_t kMaxPathLength = 259;
[[nodiscard]] bool FitsPathLimit(const std::string& path);
// Logs at ERROR that `what` (e.g. "The package path") is too long.
void LogPathTooLong(const char* what, const std::string& path);

namespace FileUtils {

// '/' and '\\'.
bool isSeparator(char c);

bool exists(const std::string& path);

// The part after the last separator, or the whole path.
std::string fileName(const std::string& path);

// Removes every trailing separator; a path of separators only becomes empty.
std::string stripTrailingSeparators(const std::string& path);

// folder + "\\" + name, with the folder's trailing separators and one
// leading separator of the name removed: C:\a\ and \b.txt give C:\a\b.txt.
// An empty folder gives the name, an empty name the folder.
std::string combine(const std::string& folder, const std::string& name);

// Creates a new empty file folder\<prefix><number>.<extension>, the number
// counting up from the tick count until a name is free (100 tries), and
// returns its path. Never opens a file that was there before. Throws
// VexError<SysError> "cannot create temp file" with the last failure's code.
std::string createTempFile(const std::string& prefix, const std::string& folder,
                           const std::string& extension);

// Writes `bytes` to the file, replacing it, or (`append`) after what it
// holds, creating it when missing (others may read it meanwhile). False,
// with the failed call logged, when it cannot.
[[nodiscard]] bool writeFile(const std::string& path, const std::string& bytes, bool append);

// Throws VexError<SysError> "DeleteFile failed" with the system's code after
// logging the reason.
void deleteFile(const std::string& path);
// deleteFile that answers instead of throwing.
[[nodiscard]] bool tryDeleteFile(const std::string& path);
// Asks Windows to delete the file at the next restart; throws
// VexError<SysError> when it cannot.
void deleteOnReboot(const std::string& path);
// Deletes the file now or, when that fails, at the next restart. A missing
// file is no error. Throws only when the deferred deletion fails too.
void deletePersistentFile(const std::string& path);

// Major, minor, build and revision of the file's version resource. Throws
// VexError<SysError> "getFileVersion(<path>) failed" with the code of the
// step that failed, after logging the reason.
using FileVersion = std::array<unsigned, 4>;
FileVersion getFileVersion(const std::string& path);

}  // namespace FileUtils
