// File names as the settings library takes them from its callers: checked,
// made absolute against the current directory, with "." and ".." resolved.
#pragma once

#include <string>
#include <vector>

namespace settings_impl {

class FileName {
 public:
  // Checks `path`: valid UTF-8 that converts to UTF-16 (else 312), shorter
  // than 260 bytes (else 310), split at "\\" and "/" into components
  // without empty and "." ones, at least one of them, none a device name
  // (CON, PRN, AUX, NUL, COM1-9, LPT1-9 in any letter case, also with an
  // extension) and none with a character below 32 or one of <>:"|?* —
  // except a leading drive such as C: (else 311). Throws settings::Exception.
  explicit FileName(const std::string& path);

  // As given, or for a canonical name the components joined with "/".
  const std::string& path() const { return path_; }
  const std::u16string& widePath() const { return wide_; }
  const std::vector<std::string>& components() const { return components_; }
  bool isCanonical() const { return canonical_; }
  // The first component is a drive ("C:") and nothing stands before it.
  bool hasDrive() const { return hasDrive_; }

  // The canonical form: a name without drive is put below the current
  // directory (a rooted one, "\\dir", below its drive), each ".." removes
  // itself and the component before it. A ".." with nothing but the drive
  // (or nothing) before it gives 311, as does a network path ("\\\\server"),
  // which has no canonical form here; no current directory gives 200.
  FileName canonical() const;

 private:
  std::string path_;
  std::u16string wide_;
  std::vector<std::string> components_;
  unsigned leadingSeparators_ = 0;
  bool hasDrive_ = false;
  bool canonical_ = false;
};

// True for the names the system reserves for devices.
bool isDeviceName(const std::string& component);

// Creates every missing folder above the file, from the top down (311 when
// one cannot be created). The name must be canonical (std::logic_error).
void createParentDirectories(const FileName& name);

}  // namespace settings_impl
