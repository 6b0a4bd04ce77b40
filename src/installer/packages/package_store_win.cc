#include "installer/packages/package_store_win.h"

#include "core/base/log.h"
#include "installer/packages/banner_file.h"
#include "installer/packages/leftovers.h"
#include "installer/shared/working_folders.h"
#include "resource_ids.h"

void WindowsPackageStore::removeBaseImageCache() { RemoveBaseImageCache(); }

std::string WindowsPackageStore::prepareMsiPath(bool runningAs64Bit) {
  return PrepareMsiPath(runningAs64Bit);
}

roles::Extraction WindowsPackageStore::extractResourceToFile(const std::string& path) {
  return ExtractResourceToFile(module_, IDR_PRODUCT_PACKAGE, path, package_);
}

void WindowsPackageStore::removeLegacySystemLaunchers() { RemoveLegacySystemLaunchers(); }

void WindowsPackageStore::discardPackage() {
  if (package_.isHeld()) package_.discard();
}

void WindowsPackageStore::releasePackage() { package_.release(); }

std::vector<char> WindowsPackageStore::readBanner() {
  std::vector<char> bytes;
  try {
    (void)ReadBanner(bytes);
  } catch (...) {
    LOG_CURRENT_EXCEPTION_AS("WindowsPackageStore::readBanner");
  }
  return bytes;
}

void WindowsPackageStore::keepBanner(const std::vector<char>& picture) {
  try {
    KeepBanner(picture);
  } catch (...) {
    LOG_CURRENT_EXCEPTION_AS("WindowsPackageStore::keepBanner");
  }
}
