/*
 * Checks how a latest-version document becomes a map of families, and how an inventory is then
 * narrowed to the versions that are out of date. One shared document feeds both the reading test
 * and the classification test, so a change to it can move expectations in both. The other tests
 * use small inline documents for input that is empty, does not parse, repeats an id or gives an id
 * alone. The classification test compares its results as text, which shows order, bitness and
 * preselection at once.
 */
#include "core/removal/out_of_date.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "core/base/build_constants.h"
#include "core/base/tstrings.h"

namespace {

// Six of the eight children of the root become families; the one without an id and the one whose
// id has two numbers do not. Gaps such as 1.7.0 without a baseline are deliberate input for the
// defaults, and the second range of 1.8.0 must have no effect.
const char kDocument[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<!-- served at /applet/quorLatestVersion.xml -->
<qpkVersions>
  <family id="1.8.0">
    <latestVersion>1.8.0_401</latestVersion>
    <baselineVersion>1.8.0_391</baselineVersion>
    <ranges><range><minVersion>1.8.0_200</minVersion><maxVersion>1.8.0_301</maxVersion></range>
            <range><minVersion>1.8.0_01</minVersion><maxVersion>1.8.0_02</maxVersion></range></ranges>
  </family>
  <family id="1.7.0"><latestVersion>1.7.0_80</latestVersion></family>
  <family id="1.6.0"><baselineVersion>1.6.0_45</baselineVersion></family>
  <family id="9.3.0"><baselineVersion>9.3.0_20</baselineVersion></family>
  <release id="1.5.0"><baselineVersion>1.5.0_22</baselineVersion></release>
  <family id="1.9"><baselineVersion>1.9.0_99</baselineVersion></family>
  <family id="1.4.2">bare</family>
  <family><baselineVersion>1.2.0_99</baselineVersion></family>
</qpkVersions>)";

InstalledVersion installed(const char* version, int bitness) {
  InstalledVersion entry;
  entry.version = QuorVersion(version);
  entry.bitness = bitness;
  return entry;
}

TEST(OutOfDate, ReadsFamiliesWithTheirDefaults) {
  const FamilyMap families = readFamilies(kDocument);
  // All but the one without an id, and 1.9, which no version's key can match.
  ASSERT_EQ(6u, families.size());
  EXPECT_EQ(0u, families.count("1.9"));
  const FamilyInfo& eight = families.at("1.8.0");
  EXPECT_EQ(QuorVersion("1.8.0_401"), eight.latest);
  EXPECT_EQ(QuorVersion("1.8.0_391"), eight.baseline);
  EXPECT_EQ(QuorVersion("1.8.0_200"), eight.min);  // the first range only
  EXPECT_EQ(QuorVersion("1.8.0_301"), eight.max);
  const FamilyInfo& seven = families.at("1.7.0");
  // Without a baseline or a range, the baseline and the minimum fall back to the family's id.
  EXPECT_EQ(QuorVersion("1.7.0"), seven.baseline);
  EXPECT_EQ(QuorVersion("1.7.0"), seven.min);
  EXPECT_EQ(QuorVersion("1.7.0_80"), seven.max);  // the latest version
  // Any element name, as long as it has an id and a child.
  EXPECT_EQ(1u, families.count("1.5.0"));
  // Bare text is enough of a child to keep the family, whose baseline is then its id.
  EXPECT_EQ(QuorVersion("1.4.2"), families.at("1.4.2").baseline);
}

TEST(OutOfDate, DocumentsWithoutFamiliesGiveNone) {
  // The last text has a family with an id but no child, under a root that is not closed: the
  // result is an empty map, not an exception.
  for (const char* document : {"", "<other/>", "<qpkVersions/>", "<!DOCTYPE x><qpkVersions>",
                               "not xml at all", "<qpkVersions><family id=\"1.8.0\"/>"}) {
    EXPECT_TRUE(readFamilies(document).empty()) << document;
  }
}

TEST(OutOfDate, VersionTextsThatDoNotParseThrow) {
  // The blanks around 1.8.0_20 reach the version parser untrimmed, and one bad text fails the
  // whole read.
  EXPECT_THROW(readFamilies("<qpkVersions><family id=\"1.8.0\"><baselineVersion> 1.8.0_20 "
                            "</baselineVersion></family></qpkVersions>"),
               std::exception);
  // Two numbers are too few for a version, and a bad range limit fails the read as a bad baseline
  // does.
  EXPECT_THROW(readFamilies("<qpkVersions><family id=\"1.8.0\"><ranges><range><maxVersion>1.8"
                            "</maxVersion></range></ranges></family></qpkVersions>"),
               std::exception);
}

TEST(OutOfDate, ALaterFamilyWithTheSameIdReplacesTheEarlier) {
  const FamilyMap families = readFamilies(
      "<qpkVersions><family id=\"1.8.0\"><baselineVersion>1.8.0_10</baselineVersion></family>"
      "<family id=\"1.8.0\"><baselineVersion>1.8.0_20</baselineVersion></family></qpkVersions>");
  // The map has one entry per id, so the baseline is the last one read, 1.8.0_20, not 1.8.0_10.
  EXPECT_EQ(QuorVersion("1.8.0_20"), families.at("1.8.0").baseline);
}

TEST(OutOfDate, ClassifiesAgainstBaselinesAndRanges) {
  const FamilyMap families = readFamilies(kDocument);
  // Never offered, whatever the document says of its family (the 9.3.0 one
  // below its baseline, for the default version).
  const std::string ownReleaseOtherBuild = tstrings::format(
      "%s-b%02d", build_constants::kProductVersion, build_constants::kBuildNumber + 1);
  const std::vector<InstalledVersion> inventory = {
      installed("1.8.0_391-b07", 32),               // at the baseline: current
      installed("1.8.0_301", 64),                   // the range's top: preselected
      installed("1.8.0_301-b09", 32),               // a build above it: not
      installed("1.8.0_302-b01", 32),               // above the range
      installed("1.8.0_199-b01", 64),               // below the range
      installed("1.7.0_79-b15", 32),                // family without baseline: the id
      installed("1.6.0_44-b03", 32),                // below
      installed("1.5.0_21-b01", 32),                // family under another element name
      installed("1.9.0_10-b01", 32),                // "1.9" never matches
      installed("1.2.0_01-b01", 32),                // no family
      installed(ownReleaseOtherBuild.c_str(), 64),  // the launcher's own release
      installed("9.3.0_16-b02", 64),
  };
  // The own version carries its build, yet the entry one build higher must be left out too: the
  // own release is recognised without regard to the build.
  const std::vector<InstalledVersion> found =
      outOfDateVersions(families, QuorVersion(build_constants::kFullVersion), inventory);
  std::vector<std::string> texts;
  for (const InstalledVersion& v : found) {
    texts.push_back(toString(v.version) + "/" + std::to_string(v.bitness) +
                    (v.preselected ? "*" : ""));
  }
  // Ascending by version, which the inventory is not. A version without a build sorts before the
  // same one with a build, so 1.8.0_301-b09 follows 1.8.0_301 and also lies above the range's top,
  // hence no star. 1.7.0_79-b15 is missing because its family's baseline is 1.7.0, which it is not
  // below.
  const std::vector<std::string> expected = {
      "1.5.0_21-b01/32",  "1.6.0_44-b03/32",  "1.8.0_199-b01/64", "1.8.0_301/64*",
      "1.8.0_301-b09/32", "1.8.0_302-b01/32", "9.3.0_16-b02/64"};
  EXPECT_EQ(expected, texts);
}

TEST(OutOfDate, AFamilyGivenOnlyByItsIdHasNothingOutOfDate) {
  const FamilyMap families =
      readFamilies("<qpkVersions><family id=\"1.8.0\">x</family></qpkVersions>");
  // The baseline defaults to 1.8.0; the first entry equals it and the second is above it, so
  // neither is out of date.
  EXPECT_TRUE(outOfDateVersions(families, QuorVersion(build_constants::kFullVersion),
                                {installed("1.8.0", 32), installed("1.8.0_01", 64)})
                  .empty());
  // Its range is the id alone.
  EXPECT_TRUE(isPreselected(families, QuorVersion("1.8.0")));
  EXPECT_FALSE(isPreselected(families, QuorVersion("1.8.0_05")));
  EXPECT_TRUE(isPreselected(families, QuorVersion("2.1.0_01")));  // no family
}

}  // namespace
