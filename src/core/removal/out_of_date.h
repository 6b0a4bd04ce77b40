// Which installed versions of the runtime are out of date: the maker's
// latest-version document names, per version family, the baseline below
// which a version is out of date and the range of versions selected for
// removal by default.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/version/version_details.h"

struct InstalledVersion {
  QuorVersion version;
  int bitness = 32;  // 32 or 64
  bool preselected = false;

  friend bool operator==(const InstalledVersion& a, const InstalledVersion& b) {
    return a.bitness == b.bitness && a.version == b.version;
  }
};

struct FamilyInfo {
  QuorVersion id;
  QuorVersion latest;    // "latestVersion", else the id
  QuorVersion baseline;  // "baselineVersion", else the id
  QuorVersion min;       // "minVersion" of the first range, else the id
  QuorVersion max;       // "maxVersion" of the first range, else `latest`
};

// Keyed by the family's id as the document writes it (1.9.0).
using FamilyMap = std::map<std::string, FamilyInfo>;

// The document's path on the maker's server.
constexpr char kLatestVersionPath[] = "/applet/quorLatestVersion.xml";

// The families of a latest-version document. A document the reader cannot
// make sense of, or one without "qpkVersions", gives none; a family whose
// id is not a version (1.9) is passed over, since no installed version's key
// can match it; any other version text that does not parse throws the
// version parser's error.
FamilyMap readFamilies(const std::string& document);

// The family of a version (key major.minor.micro), or none.
std::optional<FamilyInfo> findFamily(const FamilyMap& families, const QuorVersion& version);

// Selected for removal by default: inside its family's range, or of no
// family at all.
bool isPreselected(const FamilyMap& families, const QuorVersion& version);

// The installed versions below their family's baseline, with `preselected`
// set, sorted by version (detection order among equal ones). A version with
// the launcher's own major, minor, micro and update numbers is never among
// them, whatever its build: it is the product just installed, under the same
// product code.
std::vector<InstalledVersion> outOfDateVersions(const FamilyMap& families, const QuorVersion& own,
                                                const std::vector<InstalledVersion>& installed);
