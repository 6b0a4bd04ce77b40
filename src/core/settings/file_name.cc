/*
 * Splits a path into checked components and rebuilds it as an absolute name joined with "/". The
 * constructor does the checks that need only the text and keeps ".." as a component; canonical()
 * then resolves it against the current directory. The result goes through the constructor again,
 * so it meets the same rules as the input. Creating parent folders relies on that form, because it
 * takes each prefix of the components as a folder.
 */
#include "core/settings/file_name.h"

#include <cstring>

#include "core/base/tstrings.h"
#include "core/settings/settings_error.h"
#include "core/settings/settings_files.h"
#include "core/settings/utf8.h"

namespace settings_impl {
namespace {

// The first length refused: 259 bytes pass, 260 do not.
constexpr std::size_t kMaxPathBytes = 260;

bool isSeparator(char c) { return c == '\\' || c == '/'; }

bool isDrive(const std::string& component) {
  if (component.size() != 2 || component[1] != ':') return false;
  const char letter = component[0];
  return (letter >= 'a' && letter <= 'z') || (letter >= 'A' && letter <= 'Z');
}

bool hasForbiddenCharacter(const std::string& component) {
  for (char c : component) {
    // The cast keeps bytes of multi-byte characters, negative where char is signed, from counting
    // as control characters. A NUL is caught by the same comparison.
    if (static_cast<unsigned char>(c) < 32 || std::strchr("<>:\"|?*/\\", c) != nullptr) {
      return true;
    }
  }
  return false;
}

std::string join(const std::vector<std::string>& parts, std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) {
    if (i != 0) text += '/';
    text += parts[i];
  }
  return text;
}

}  // namespace

bool isDeviceName(const std::string& component) {
  // The system ignores letter case, an extension and trailing blanks.
  std::string base = component.substr(0, component.find('.'));
  while (!base.empty() && base.back() == ' ') base.pop_back();
  base = tstrings::toLower(base);
  if (base == "con" || base == "prn" || base == "aux" || base == "nul") return true;
  // The length test comes first, so base[3] exists when it is read; COM0 and COM10 are ordinary
  // names.
  return base.size() == 4 && (base.compare(0, 3, "com") == 0 || base.compare(0, 3, "lpt") == 0) &&
         base[3] >= '1' && base[3] <= '9';
}

FileName::FileName(const std::string& path) : path_(path) {
  if (!isValidUtf8(path) || !utf8ToUtf16(path, wide_)) SETTINGS_THROW(settings::kFileNameNotUtf8);
  if (path.size() >= kMaxPathBytes) SETTINGS_THROW(settings::kFileNameTooLong);
  while (leadingSeparators_ < path.size() && isSeparator(path[leadingSeparators_])) {
    ++leadingSeparators_;
  }
  std::size_t begin = 0;
  // Equality is allowed so that a path ending in a separator yields one last empty component,
  // which is dropped; afterwards begin is size + 1 and the loop ends.
  while (begin <= path.size()) {
    std::size_t end = begin;
    while (end < path.size() && !isSeparator(path[end])) ++end;
    std::string component = path.substr(begin, end - begin);
    if (!component.empty() && component != ".") components_.push_back(std::move(component));
    begin = end + 1;
  }
  if (components_.empty()) SETTINGS_THROW(settings::kInvalidFileName);
  // In "\\C:\\x" the separator in front rules out a drive, so the loop below refuses "C:" for its
  // colon.
  hasDrive_ = leadingSeparators_ == 0 && isDrive(components_[0]);
  for (std::size_t i = hasDrive_ ? 1 : 0; i < components_.size(); ++i) {
    if (isDeviceName(components_[i]) || hasForbiddenCharacter(components_[i])) {
      SETTINGS_THROW(settings::kInvalidFileName);
    }
  }
}

FileName FileName::canonical() const {
  if (canonical_) return *this;
  if (leadingSeparators_ >= 2) SETTINGS_THROW(settings::kInvalidFileName);

  std::vector<std::string> parts;
  bool rooted = false;  // absolute without drive: only where the system has no drives
  if (!hasDrive_) {
    const FileName current(files::currentDirectory());
    if (current.leadingSeparators_ >= 2) SETTINGS_THROW(settings::kInvalidFileName);
    if (leadingSeparators_ == 1 && current.hasDrive_) {
      parts.push_back(current.components_[0]);
    } else if (leadingSeparators_ == 1) {
      rooted = true;
    } else {
      parts = current.components_;
      rooted = !current.hasDrive_;
    }
  }

  // Number of leading parts that ".." must not remove. For "C:\\a\\..\\..\\b" it is 1: the first
  // ".." removes a, the second finds only "C:" left and throws.
  const std::size_t fixed = hasDrive_ || (!rooted && !parts.empty() && isDrive(parts[0])) ? 1 : 0;
  for (const std::string& component : components_) {
    if (component == "..") {
      // Never climbs above the drive (or the root).
      if (parts.size() <= fixed) SETTINGS_THROW(settings::kInvalidFileName);
      parts.pop_back();
    } else {
      parts.push_back(component);
    }
  }
  // The length is checked again here, so a short relative name below a deep current directory can
  // still fail with 310.
  FileName result((rooted ? "/" : "") + join(parts, parts.size()));
  result.canonical_ = true;
  return result;
}

void createParentDirectories(const FileName& name) {
  if (!name.isCanonical()) VEX_THROW(std::logic_error, "canonicalized file name expected");
  const std::vector<std::string>& parts = name.components();
  const std::string root = name.path()[0] == '/' ? "/" : "";
  // A drive alone is no folder to create, and the last component is the file: "C:/a/b/x.cfg"
  // creates "C:/a", then "C:/a/b".
  for (std::size_t count = name.hasDrive() ? 2 : 1; count < parts.size(); ++count) {
    FileName directory(root + join(parts, count));
    files::ensureDirectory(directory);
  }
}

}  // namespace settings_impl
