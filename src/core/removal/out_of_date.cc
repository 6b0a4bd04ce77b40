/*
 * Turns the latest-version document into a map of families and holds installed versions against
 * it. readFamilies fills each gap in a family from its id or its latest version, so the later
 * steps find all five versions set. Lookups go by major, minor and micro alone; outOfDateVersions
 * uses them to filter, mark and sort the inventory. Nothing is kept between calls: the caller
 * passes the map in each time.
 */
#include "core/removal/out_of_date.h"

#include <algorithm>

#include "core/base/log.h"
#include "core/xml/minimal_xml.h"

namespace {

// The name of a version element's first child: its text.
std::optional<std::string> versionText(const XmlNode* parent, const char* name) {
  // A null parent counts as a missing element, so a family without a range needs no check by the
  // caller.
  const XmlNode* element = parent != nullptr ? findXmlElement(parent->firstChild, name) : nullptr;
  if (element == nullptr || element->firstChild == nullptr) return std::nullopt;
  return element->firstChild->name;
}

QuorVersion versionOr(const std::optional<std::string>& text, const QuorVersion& fallback) {
  // The fallback serves only an absent text; one that is present but malformed throws from the
  // constructor.
  return text ? QuorVersion(*text) : fallback;
}

// Numbers go in without padding and the update is left out: 1.8.0_391-b07 gives 1.8.0.
std::string familyKey(const QuorVersion& version) {
  return std::to_string(version[QuorVersionDetails::kMajor]) + "." +
         std::to_string(version[QuorVersionDetails::kMinor]) + "." +
         std::to_string(version[QuorVersionDetails::kMicro]);
}

bool sameRelease(const QuorVersion& a, const QuorVersion& b) {
  for (std::size_t i = QuorVersionDetails::kMajor; i <= QuorVersionDetails::kUpdate; ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

}  // namespace

FamilyMap readFamilies(const std::string& document) {
  FamilyMap families;
  XmlTree tree = parseXmlTree(document);
  const XmlNode* versions = findXmlElement(tree.get(), "qpkVersions");
  if (versions == nullptr) return families;
  // Only the first family is sought by name; after it every sibling is looked at, whatever its
  // name.
  for (const XmlNode* family = findXmlElement(versions->firstChild, "family"); family != nullptr;
       family = family->nextSibling) {
    const std::string* id = getXmlAttribute(family, "id");
    if (family->isText || id == nullptr || family->firstChild == nullptr) continue;
    FamilyInfo info;
    try {
      info.id = QuorVersion(*id);
    } catch (const std::exception& e) {
      // An id such as 1.9 can never be the key of an installed version.
      QLOG(Warning) << "Family " << *id << " is passed over: " << e.what();
      continue;
    }
    // Set before `max`, which falls back on it. These parses stand outside the try, so one bad
    // text ends the whole read.
    info.latest = versionOr(versionText(family, "latestVersion"), info.id);
    info.baseline = versionOr(versionText(family, "baselineVersion"), info.id);
    const XmlNode* ranges = findXmlElement(family->firstChild, "ranges");
    const XmlNode* range =
        ranges != nullptr ? findXmlElement(ranges->firstChild, "range") : nullptr;
    info.min = versionOr(versionText(range, "minVersion"), info.id);
    info.max = versionOr(versionText(range, "maxVersion"), info.latest);
    // The key is the id's text, not its parsed form; a repeated id overwrites the earlier entry.
    families[*id] = info;
  }
  return families;
}

std::optional<FamilyInfo> findFamily(const FamilyMap& families, const QuorVersion& version) {
  const auto found = families.find(familyKey(version));
  if (found == families.end()) return std::nullopt;
  return found->second;
}

bool isPreselected(const FamilyMap& families, const QuorVersion& version) {
  const std::optional<FamilyInfo> family = findFamily(families, version);
  // Both ends of the range belong to it.
  return !family || (family->min <= version && version <= family->max);
}

std::vector<InstalledVersion> outOfDateVersions(const FamilyMap& families, const QuorVersion& own,
                                                const std::vector<InstalledVersion>& installed) {
  std::vector<InstalledVersion> outOfDate;
  for (const InstalledVersion& entry : installed) {
    if (sameRelease(entry.version, own)) continue;
    const std::optional<FamilyInfo> family = findFamily(families, entry.version);
    // Strictly below: a version equal to the baseline is current.
    if (!family || !(entry.version < family->baseline)) continue;
    InstalledVersion found = entry;
    found.preselected = isPreselected(families, entry.version);
    outOfDate.push_back(found);
  }
  std::stable_sort(
      outOfDate.begin(), outOfDate.end(),
      [](const InstalledVersion& a, const InstalledVersion& b) { return a.version < b.version; });
  return outOfDate;
}
