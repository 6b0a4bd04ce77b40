// The files a run writes and cleans up outside the installer: the product
// package in its per-user working folder, held from its check until the
// installer is done with it, and what older installations left behind.
#pragma once

#include <string>

namespace roles {

struct Extraction {
  enum Result { Written, Missing, Failed };
  Result result = Failed;
  // When Failed: the step that failed ("Installer : Wrapper.CreateFile ",
  // ...) and the system's code.
  std::string failedStep;
  unsigned code = 0;
};

class PackageStore {
 public:
  virtual ~PackageStore() = default;

  // Deletes the stale base images of this product family. Throws when one
  // exists and cannot be deleted.
  virtual void removeBaseImageCache() = 0;
  // Creates the product's working folder as far as it can and returns the
  // package's path in it.
  virtual std::string prepareMsiPath(bool runningAs64Bit) = 0;
  // Writes the embedded product package to `path` and holds it, checked,
  // until the store goes away. Missing when the launcher carries none.
  [[nodiscard]] virtual Extraction extractResourceToFile(const std::string& path) = 0;
  // Removes the package the run wrote (the user cancelled before it ran):
  // its name in the held folder is taken away, never through a link.
  virtual void discardPackage() = 0;
  // Deletes launcher copies of earlier versions from the system folders.
  virtual void removeLegacySystemLaunchers() = 0;
};

}  // namespace roles
