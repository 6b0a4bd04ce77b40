// The run's files on Windows: the product package written from the
// launcher's resources into the user's working folder and held there, and
// the clean-up of what older installations left.
#pragma once

#include <windows.h>

#include "core/roles/package_store.h"
#include "installer/packages/package_extraction.h"

class WindowsPackageStore : public roles::PackageStore {
 public:
  // `module` carries the product package.
  explicit WindowsPackageStore(HMODULE module) : module_(module) {}

  void removeBaseImageCache() override;
  std::string prepareMsiPath(bool runningAs64Bit) override;
  roles::Extraction extractResourceToFile(const std::string& path) override;
  void discardPackage() override;
  void releasePackage() override;
  std::vector<char> readBanner() override;
  void keepBanner(const std::vector<char>& picture) override;
  void removeLegacySystemLaunchers() override;

 private:
  HMODULE module_;
  // The extracted product package, held until the run lets go of it so
  // that nobody can change it before the installer has read it.
  HeldFile package_;
};
