/*
 * Forwards the steps of the package store to the clean-up and working folder functions;
 * extractPackage also passes package_, the member that holds the file after extraction.
 */
#include "installer/package_store_win.h"

#include "installer/leftovers.h"
#include "installer/working_folders.h"
#include "resource_ids.h"

void WindowsPackageStore::removeBaseImages() { RemoveBaseImageCache(); }

std::string WindowsPackageStore::preparePackagePath(bool runningAs64Bit) {
  return PrepareMsiPath(runningAs64Bit);
}

Extraction WindowsPackageStore::extractPackage(const std::string& path) {
  return ExtractResourceToFile(module_, IDR_PRODUCT_PACKAGE, path, package_);
}

void WindowsPackageStore::removeLegacyLaunchers() { RemoveLegacySystemLaunchers(); }
