// The files a run writes and cleans up outside the installer: the product
// package in its per-user working folder, held from its check until the
// installer is done with it, the banner picture kept for later runs, and
// what older installations left behind.
#pragma once

#include <string>
#include <vector>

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
  // Lets go of the package and every folder the store holds. Never throws.
  virtual void releasePackage() = 0;
  // The banner picture an earlier run kept, when it is this build's picture
  // of the user's language; empty otherwise.
  virtual std::vector<char> readBanner() = 0;
  // Keeps `picture` (bytes whose digest was checked) for later runs; with
  // none, takes the banner's name from whatever else has it. Never throws.
  virtual void keepBanner(const std::vector<char>& picture) = 0;
  // Deletes launcher copies of earlier versions from the system folders.
  virtual void removeLegacySystemLaunchers() = 0;
};

}  // namespace roles
