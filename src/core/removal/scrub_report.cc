/*
 * Collects what a removal run found and did, then turns it into one line of text. The constructor
 * fills the available versions, the add and set calls record the outcome, and createUninstallPing
 * reads all of it without changing it, so it must come after them. Secure versions are not stored
 * but derived at that point, as the available ones with no recorded outcome.
 */
#include "core/removal/scrub_report.h"

#include <algorithm>

#include "core/base/log.h"

namespace {

std::string displayName(const InstalledVersion& v) {
  return productDisplayName(v.version, v.bitness);
}

// The version is cut to its first four numbers, so the build is not reported: 1.6.0_45-b06 in 32
// bits with code 0 gives "unqpk~0~1.6.0_45:32;". A bitness other than 32 is written as 64.
std::string entry(int code, const InstalledVersion& v) {
  return "unqpk~" + std::to_string(code) + "~" + toString(v.version.truncatedTo(4)) + ":" +
         (v.bitness == 32 ? "32" : "64") + ";";
}

std::string status(const char* code) { return std::string("uninstaller~") + code + "~XX"; }

}  // namespace

QuorScrubPingData::QuorScrubPingData(const std::vector<InstalledVersion>& inventory,
                                     const InstalledVersion& own) {
  QLOG(Trace) << "QuorScrubPingData: excluding current version " << displayName(own);
  for (const InstalledVersion& v : inventory) {
    // Equality takes in the bitness, so the same release in the other view stays available and is
    // reported.
    if (!(v == own)) addAvailableVersion(v);
  }
}

void QuorScrubPingData::addAvailableVersion(const InstalledVersion& version) {
  available_.push_back(version);
  QLOG(Info) << "QuorScrubPingData: Adding available Version: " << displayName(version);
}

void QuorScrubPingData::addKeptVersion(const InstalledVersion& version) {
  kept_.push_back(version);
  QLOG(Info) << "QuorScrubPingData: Adding kept Version: " << displayName(version);
}

void QuorScrubPingData::addUninstalledVersion(const InstalledVersion& version, int exitCode) {
  uninstalled_.emplace_back(version, exitCode);
  QLOG(Info) << "QuorScrubPingData: Adding Uninstall result for Version: " << displayName(version)
             << "; exitCode is " << exitCode;
}

void QuorScrubPingData::setIsDRS() {
  isDRS_ = true;
  QLOG(Info) << "QuorScrubPingData: Setting isDrs to: 1";
}

void QuorScrubPingData::setIsIgnoredByUser() {
  isIgnoredByUser_ = true;
  QLOG(Info) << "QuorScrubPingData: Setting isIgnoredByUser to: 1";
}

void QuorScrubPingData::setIsUnclassified() {
  isUnclassified_ = true;
  QLOG(Info) << "QuorScrubPingData: Setting isUnclassified to: 1";
}

std::vector<InstalledVersion> QuorScrubPingData::calculateSecureVersions() const {
  std::vector<InstalledVersion> secure;
  for (const InstalledVersion& v : available_) {
    // Matched by version and bitness whatever the exit code, so a version whose uninstall failed
    // is not secure either.
    const bool removed = std::any_of(uninstalled_.begin(), uninstalled_.end(),
                                     [&](const auto& u) { return u.first == v; });
    const bool kept = std::find(kept_.begin(), kept_.end(), v) != kept_.end();
    if (removed || kept) continue;
    QLOG(Info) << "QuorScrubPingData: Adding secure Version: " << displayName(v);
    secure.push_back(v);
  }
  return secure;
}

std::string QuorScrubPingData::createUninstallPing() const {
  // This test comes before the flags: with nothing but the own product installed, the report is
  // empty even when the run is marked managed or unclassified.
  if (available_.empty()) return std::string();
  if (isDRS_) {
    QLOG(Info) << "DRS file is found on machine";
    return status("ua102");
  }
  if (isUnclassified_) {
    // Nothing was offered, as on a managed machine; what is installed cannot
    // be called secure without the latest versions to compare with.
    QLOG(Info) << "The installed versions could not be classified";
    return status("ua102");
  }
  const std::vector<InstalledVersion> secure = calculateSecureVersions();
  QLOG(Info) << "1: " << secure.size();
  std::string report;
  // The order of the entries is part of the text: secure ones, then kept ones, then uninstall
  // results.
  for (const InstalledVersion& v : secure) report += entry(-22, v);
  for (const InstalledVersion& v : kept_) report += entry(-20, v);
  // Declined means either the explicit flag or versions kept with no uninstall recorded. One kept
  // and one removed is not a refusal and goes on below. This return comes before the uninstall
  // results are added, so they do not appear with ua101.
  if (isIgnoredByUser_ || (!kept_.empty() && uninstalled_.empty())) {
    QLOG(Info) << "User cancelled qpk uninstallation";
    return report + status("ua101");
  }
  QLOG(Info) << "Some QPKs were uninstalled";
  bool failed = false;
  for (const auto& [version, code] : uninstalled_) {
    report += entry(code, version);
    // One non-zero code is enough for ua500, and a later zero does not clear it: 1603 followed by
    // 0 still reports a failure. 3010 is non-zero and counts as well.
    failed |= code != 0;
  }
  return report + status(failed ? "ua500" : "ua100");
}
