// The run's files on Windows: the product package written from the
// launcher's resources into the user's working folder and held there, and
// the clean-up of what older installations left.
#pragma once

#include <windows.h>

#include "installer/held_package.h"
#include "installer/package_store.h"

class WindowsPackageStore : public PackageStore {
 public:
  // `module` carries the product package.
  explicit WindowsPackageStore(HMODULE module) : module_(module) {}

  void removeBaseImages() override;
  std::string preparePackagePath(bool runningAs64Bit) override;
  Extraction extractPackage(const std::string& path) override;
  void removeLegacyLaunchers() override;

 private:
  HMODULE module_;
  // The extracted product package, held until the store goes away so that
  // nobody can change it before the installer has read it.
  HeldFile package_;
};
