/*
 * Finds which installed runtimes are behind the latest published versions. Detection supplies
 * version and bitness pairs, the download supplies the family map, and outOfDateVersions judges
 * one against the other together with the current version. Nothing is kept between calls, so each
 * one detects and downloads anew.
 */
#include "removal/inventory.h"

#include "core/base/log.h"
#include "installer/shared/installed_products.h"
#include "installer/shared/service_addresses.h"
#include "installer/shared/time_limits.h"
#include "platform/http_connection.h"

namespace qscrub {

std::vector<InstalledVersion> installedVersions() {
  std::vector<InstalledVersion> versions;
  for (const InstalledProduct& product :
       detectInstalled(kDetectRuntimes | kDetect32BitView | kDetect64BitView)) {
    InstalledVersion version;
    version.version = product.version;
    version.bitness = product.arch;
    versions.push_back(version);
  }
  return versions;
}

FamilyMap downloadLatestVersions(const CancelSignal* cancel) {
  HttpConnection connection(service_addresses::latestVersionDocument());
  connection.agent = "QuorScrub";
  connection.timeoutMs = time_limits::waitMs(time_limits::latestVersionDocument());
  connection.service = "LatestVersion";
  connection.cancel = cancel;
  const std::string document = connection.connect(true).contentText();
  FamilyMap families = readFamilies(document);
  QLOG(Info) << "The latest-version document names " << families.size() << " families";
  return families;
}

std::vector<InstalledVersion> getOutOfDateVersions(const std::string& currentVersion) {
  // C++ leaves the order of these arguments open, so the download and the detection must not
  // depend on each other.
  return outOfDateVersions(downloadLatestVersions(), QuorVersion(currentVersion),
                           installedVersions());
}

}  // namespace qscrub
