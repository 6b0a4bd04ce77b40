// What the removal of out-of-date versions found and did, and the one line
// of text that reports it in the status ping ("list1"):
//
//   unqpk~<code>~<version>:<bitness>;...uninstaller~<status>~XX
//
// with code -22 for a secure version (installed, not out of date), -20 for
// one kept by the user's choice, else the exit code of its uninstall; and
// status ua100 (no uninstall failed), ua500 (one did; 3010 counts), ua101
// (the user declined) or ua102 (nothing offered: a managed machine, or
// installed versions that could not be told out of date or not).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "core/removal/out_of_date.h"

class QuorScrubPingData {
 public:
  // Empty: the removal did not run.
  QuorScrubPingData() = default;
  // Every inventory entry but the launcher's own product is available.
  QuorScrubPingData(const std::vector<InstalledVersion>& inventory, const InstalledVersion& own);

  void addAvailableVersion(const InstalledVersion& version);
  void addKeptVersion(const InstalledVersion& version);
  void addUninstalledVersion(const InstalledVersion& version, int exitCode);
  void setIsDRS();
  void setIsIgnoredByUser();
  // The installed versions could not be classified (the latest-version
  // document could not be had): none of them is reported as secure.
  void setIsUnclassified();

  // The available versions that were neither uninstalled nor kept, in
  // order.
  std::vector<InstalledVersion> calculateSecureVersions() const;
  // The report; empty when nothing but the launcher's own product was
  // installed.
  std::string createUninstallPing() const;

  const std::vector<InstalledVersion>& kept() const { return kept_; }
  const std::vector<InstalledVersion>& available() const { return available_; }
  const std::vector<std::pair<InstalledVersion, int>>& uninstalled() const { return uninstalled_; }
  bool isDRS() const { return isDRS_; }
  bool isIgnoredByUser() const { return isIgnoredByUser_; }
  bool isUnclassified() const { return isUnclassified_; }

 private:
  std::vector<InstalledVersion> kept_;
  std::vector<InstalledVersion> available_;
  std::vector<std::pair<InstalledVersion, int>> uninstalled_;
  bool isDRS_ = false;
  bool isIgnoredByUser_ = false;
  bool isUnclassified_ = false;
};
