/*
 * Checks the report text for a table of removal outcomes, then the rule for when two entries are
 * the same installation. Each case builds the data from an inventory, lets a function record what
 * happened, and compares the complete line, so the order of entries and the final status are
 * tested together.
 */
#include "core/removal/scrub_report.h"

#include <gtest/gtest.h>

#include <functional>

#include "core/base/build_constants.h"

namespace {

// Relies on the version and the bitness being the first two members of InstalledVersion, in that
// order.
InstalledVersion v(const char* text, int bitness) { return {QuorVersion(text), bitness}; }

// This build, in a view.
InstalledVersion own(int bitness) { return v(build_constants::kFullVersion, bitness); }

TEST(ScrubReportTest, ReportsWhatWasFoundAndDone) {
  const InstalledVersion own64 = own(64);
  const InstalledVersion old32 = v("1.6.0_45-b06", 32);
  const InstalledVersion current64 = v("1.9.0_25-b15", 64);
  // The update is written with one digit here but reported with two, as 8.2.0_07.
  const InstalledVersion old64 = v("8.2.0_7-b02", 64);
  // Has no update number, so the report must show 1.9.0 with nothing after it.
  const InstalledVersion plain = v("1.9.0-b03", 32);
  using Fill = std::function<void(QuorScrubPingData&)>;
  // The functions capture the versions above by reference and run inside this test, while those
  // still exist.
  const struct {
    const char* name;
    std::vector<InstalledVersion> inventory;
    Fill fill;
    const char* report;
  } cases[] = {
      {"nothing but the own product", {own64}, [](QuorScrubPingData&) {}, ""},
      {"only up-to-date versions",
       {own64, current64, plain},
       [](QuorScrubPingData&) {},
       "unqpk~-22~1.9.0_25:64;unqpk~-22~1.9.0:32;uninstaller~ua100~XX"},
      {"one removed",
       {current64, old32},
       [&](QuorScrubPingData& d) { d.addUninstalledVersion(old32, 0); },
       "unqpk~-22~1.9.0_25:64;unqpk~0~1.6.0_45:32;uninstaller~ua100~XX"},
      {"the user chose later",
       {old32, old64, current64},
       [&](QuorScrubPingData& d) {
         // The flag and the kept versions are set together here; the next case shows that kept
         // versions alone give ua101 too.
         d.setIsIgnoredByUser();
         d.addKeptVersion(old32);
         d.addKeptVersion(old64);
       },
       "unqpk~-22~1.9.0_25:64;unqpk~-20~1.6.0_45:32;unqpk~-20~8.2.0_07:64;uninstaller~ua101~XX"},
      {"all kept, none removed",
       {old32},
       [&](QuorScrubPingData& d) { d.addKeptVersion(old32); },
       "unqpk~-20~1.6.0_45:32;uninstaller~ua101~XX"},
      {"a failure and a success",
       {old32, old64},
       [&](QuorScrubPingData& d) {
         // The failure comes first, so this also shows that the later success does not reset the
         // status.
         d.addUninstalledVersion(old32, 1603);
         d.addUninstalledVersion(old64, 0);
       },
       "unqpk~1603~1.6.0_45:32;unqpk~0~8.2.0_07:64;uninstaller~ua500~XX"},
      {"3010 counts as non-zero",
       {old64},
       [&](QuorScrubPingData& d) { d.addUninstalledVersion(old64, 3010); },
       "unqpk~3010~8.2.0_07:64;uninstaller~ua500~XX"},
      {"kept and removed",
       {old32, old64},
       [&](QuorScrubPingData& d) {
         // Something was removed, so keeping another version does not count as declining: ua100,
         // not ua101.
         d.addKeptVersion(old32);
         d.addUninstalledVersion(old64, 0);
       },
       "unqpk~-20~1.6.0_45:32;unqpk~0~8.2.0_07:64;uninstaller~ua100~XX"},
      {"a managed machine",
       {old32, current64},
       [](QuorScrubPingData& d) { d.setIsDRS(); },
       "uninstaller~ua102~XX"},
      {"versions that could not be classified are not secure",
       {old32, current64},
       [](QuorScrubPingData& d) { d.setIsUnclassified(); },
       "uninstaller~ua102~XX"},
      {"nothing but the own product, unclassified",
       {own64},
       [](QuorScrubPingData& d) { d.setIsUnclassified(); },
       ""},
  };
  for (const auto& c : cases) {
    // The own product is the 64-bit one in every case, so an inventory of just that leaves nothing
    // available.
    QuorScrubPingData data(c.inventory, own64);
    c.fill(data);
    EXPECT_EQ(c.report, data.createUninstallPing()) << c.name;
  }
  // Data that was never filled, as when the removal did not run, reports nothing.
  EXPECT_EQ("", QuorScrubPingData().createUninstallPing());
}

TEST(ScrubReportTest, SameVersionMeansSameBitnessAndNumbers) {
  // The same numbers in the other view are another installation.
  QuorScrubPingData data({own(32), own(64)}, own(64));
  // The 64-bit entry is excluded as the launcher's own; the 32-bit one has the same numbers and
  // remains.
  ASSERT_EQ(1u, data.available().size());
  EXPECT_EQ(32, data.available()[0].bitness);
  data.addKeptVersion(own(32));
  // The kept entry is a separate object with equal values, so the match is by value.
  EXPECT_TRUE(data.calculateSecureVersions().empty());
}

}  // namespace
