/*
 * Runs the counter rules against an in-memory store. A table gives the stored values before a run,
 * the result, the three reported texts and the stored values after it; one parameterised test
 * works through it, so a new rule usually needs just a new row. Separate tests make a value fail
 * or a run fail and look at the log. Version texts for this build and its neighbours come from the
 * build constants, so the table holds when the build number changes.
 */
#include "core/report/install_counters.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>

#include "core/base/build_constants.h"
#include "core/base/tstrings.h"
#include "support/log_capture.h"

namespace {

// The log holds a record whose message contains `text`.
bool logHas(const test_support::ScopedLogCapture& log, const std::string& text) {
  for (const std::string& message : log.messages()) {
    if (message.find(text) != std::string::npos) return true;
  }
  return false;
}

using install_counters::Counters;

// The version the counters are updated for: this build's; the cases' other
// builds of it are set around it (the older updates and families are data,
// older than the versions the builds are made with).
const std::string kThisBuild = build_constants::kFullVersion;

// This build's release with another build number.
std::string otherBuild(int offset) {
  // With 9.3.0_17 and build 21, an offset of -1 gives "9.3.0_17-b20". The release stays the same,
  // so the tests using it show that the build number alone decides.
  return tstrings::format("%s-b%02d", build_constants::kProductVersion,
                          build_constants::kBuildNumber + offset);
}

// The counters key as a map of values; a value can be made to fail.
class FakeCounters : public install_counters::CounterStore {
 public:
  // Numbers and texts are kept apart, as the store's interface reads and writes them by separate
  // calls. Tests fill and inspect both maps directly.
  std::map<std::string, uint32_t> dwords;
  std::map<std::string, std::string> texts;
  std::string failing;  // reads and writes of this value fail with 5

  long readDword(const char* name, uint32_t& value) override {
    // Checked before the map, so a value can exist and still fail to read. The 5 differs from both
    // 0 and kMissing, which is what leads the code under test into its error branches.
    if (failing == name) return 5;
    const auto it = dwords.find(name);
    // An absent value answers kMissing and leaves the caller's variable untouched, so the caller's
    // starting value stays in force.
    if (it == dwords.end()) return install_counters::kMissing;
    value = it->second;
    return 0;
  }
  long readText(const char* name, std::string& value) override {
    if (failing == name) return 5;
    const auto it = texts.find(name);
    if (it == texts.end()) return install_counters::kMissing;
    value = it->second;
    return 0;
  }
  long writeDword(const char* name, uint32_t value) override {
    // A refused write changes nothing, so the map keeps what it held before.
    if (failing == name) return 5;
    dwords[name] = value;
    return 0;
  }
  long writeText(const char* name, const std::string& value) override {
    if (failing == name) return 5;
    texts[name] = value;
    return 0;
  }
  long deleteValue(const char* name) override {
    // The sum makes both erasures run; a logical "or" would skip the second once the first had
    // removed something. Deleting ignores the failing name.
    const bool had = dwords.erase(name) + texts.erase(name) > 0;
    return had ? 0 : install_counters::kMissing;
  }
  // Fixed at 0, which is why the expected log lines end in "Error Code: 0" while the returned
  // error is 5.
  unsigned long lastError() override { return 0; }

  // An empty optional stands for an absent value, which lets a test tell "not stored" from a
  // stored 0.
  std::optional<uint32_t> dword(const char* name) const {
    const auto it = dwords.find(name);
    return it == dwords.end() ? std::nullopt : std::optional<uint32_t>(it->second);
  }
  std::optional<std::string> text(const char* name) const {
    const auto it = texts.find(name);
    return it == texts.end() ? std::nullopt : std::optional<std::string>(it->second);
  }
};

// A snapshot of the five values, used both to fill the store and to state what must be left in it.
// An empty member means that the value does not exist.
struct Stored {
  std::optional<uint32_t> machineCount, installAttempts, updateCount;
  std::optional<std::string> newQpkVersion, qpkVersion;
};

// Writes straight into the maps, past the store's own methods, and leaves out the empty members so
// that they read as missing.
void put(FakeCounters& store, const Stored& s) {
  if (s.machineCount) store.dwords["MachineCount"] = *s.machineCount;
  if (s.installAttempts) store.dwords["InstallAttempts"] = *s.installAttempts;
  if (s.updateCount) store.dwords["UpdateCount"] = *s.updateCount;
  if (s.newQpkVersion) store.texts["NewQpkVersion"] = *s.newQpkVersion;
  if (s.qpkVersion) store.texts["QpkVersion"] = *s.qpkVersion;
}

// The three texts are what the ping reports, and `after` is what stays stored. They can differ: a
// success after two failures reports 3 attempts and leaves no attempts value.
struct CounterCase {
  const char* name;
  Stored before;
  int result;
  const char* machineCounted;
  const char* installAttempts;
  const char* updateCount;
  Stored after;
};

class CountersTest : public testing::TestWithParam<CounterCase> {};

TEST_P(CountersTest, UpdatesAndReports) {
  const CounterCase& c = GetParam();
  FakeCounters store;
  put(store, c.before);
  // Every row is run as an installation of this build; only the stored values and the result vary.
  const Counters counters = install_counters::updateCounters(store, c.result, kThisBuild);
  EXPECT_EQ(c.machineCounted, counters.machineCounted);
  EXPECT_EQ(c.installAttempts, counters.installAttempts);
  EXPECT_EQ(c.updateCount, counters.updateCount);
  // All five values are compared, including those a row expects to be absent, so a value created
  // or left behind by mistake fails the row.
  EXPECT_EQ(c.after.machineCount, store.dword("MachineCount"));
  EXPECT_EQ(c.after.installAttempts, store.dword("InstallAttempts"));
  EXPECT_EQ(c.after.updateCount, store.dword("UpdateCount"));
  EXPECT_EQ(c.after.newQpkVersion, store.text("NewQpkVersion"));
  EXPECT_EQ(c.after.qpkVersion, store.text("QpkVersion"));
}

// Short name that keeps the rows of the table readable.
const std::nullopt_t none = std::nullopt;

// In each row the braces hold machine count, attempts, updates, last failed version and installed
// version. On a clean machine a success stores 1 and 0 updates, since the count starts at -1 and
// is raised once. An older build over a newer one reports 0 updates but stores no count. The rows
// with 3010 and 1641 expect what a plain 0 would give. The row with -128 reports 3 attempts,
// deletes them and leaves the installed version alone. The row names become test names, so they
// may contain only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, CountersTest,
    testing::Values(CounterCase{"FirstSuccessOnACleanMachine",
                                {},
                                0,
                                "false",
                                "1",
                                "0",
                                {1u, none, 0u, none, std::string(kThisBuild)}},
                    CounterCase{"ANewerBuildCountsAnUpdate",
                                {1u, none, 0u, none, otherBuild(-1)},
                                0,
                                "true",
                                "1",
                                "1",
                                {1u, none, 1u, none, std::string(kThisBuild)}},
                    CounterCase{"ANewerUpdateCountsAnUpdate",
                                {1u, none, 4u, none, std::string("9.3.0_09-b30")},
                                0,
                                "true",
                                "1",
                                "5",
                                {1u, none, 5u, none, std::string(kThisBuild)}},
                    CounterCase{"TheSameVersionAgainCountsNothing",
                                {1u, none, 3u, none, std::string(kThisBuild)},
                                0,
                                "true",
                                "1",
                                "3",
                                {1u, none, 3u, none, std::string(kThisBuild)}},
                    CounterCase{"AnOlderBuildCountsNothing",
                                {1u, none, none, none, otherBuild(+1)},
                                0,
                                "true",
                                "1",
                                "0",
                                {1u, none, none, none, otherBuild(+1)}},
                    CounterCase{"ASuccessForgetsTheFailedAttempts",
                                {1u, 2u, 0u, std::string(kThisBuild), std::string("9.2.0_01-b01")},
                                0,
                                "true",
                                "3",
                                "1",
                                {1u, none, 1u, none, std::string(kThisBuild)}},
                    CounterCase{"ASuccessThatWaitsForARestartCounts",
                                {1u, 2u, 0u, std::string(kThisBuild), std::string("9.2.0_01-b01")},
                                3010,
                                "true",
                                "3",
                                "1",
                                {1u, none, 1u, none, std::string(kThisBuild)}},
                    CounterCase{"ASuccessThatRestartsCountsTheMachine",
                                {},
                                1641,
                                "false",
                                "1",
                                "0",
                                {1u, none, 0u, none, std::string(kThisBuild)}},
                    CounterCase{"AFirstFailureIsNotCounted",
                                {},
                                1603,
                                "ZZ",
                                "1",
                                "0",
                                {none, 1u, none, std::string(kThisBuild), none}},
                    CounterCase{"ASecondFailureOfTheVersionCountsTwo",
                                {none, 1u, none, std::string(kThisBuild), none},
                                1603,
                                "ZZ",
                                "2",
                                "0",
                                {none, 2u, none, std::string(kThisBuild), none}},
                    CounterCase{"AFailureOfAnotherVersionStartsAgain",
                                {1u, 5u, 2u, otherBuild(-1), std::string("9.2.0_01-b01")},
                                1603,
                                "YY",
                                "1",
                                "2",
                                {1u, 1u, 2u, std::string(kThisBuild), std::string("9.2.0_01-b01")}},
                    CounterCase{"AnUnreadableFailedVersionStartsAgain",
                                {none, 5u, none, std::string("garbage"), none},
                                1602,
                                "ZZ",
                                "1",
                                "0",
                                {none, 1u, none, std::string(kThisBuild), none}},
                    CounterCase{"NothingChangedForgetsTheAttempts",
                                {1u, 2u, 1u, std::string(kThisBuild), std::string("9.2.0_01-b01")},
                                -128,
                                "YY",
                                "3",
                                "1",
                                {1u, none, 1u, none, std::string("9.2.0_01-b01")}},
                    CounterCase{"AnUnreadableInstalledVersionIsReplaced",
                                {1u, none, 1u, none, std::string("not a version")},
                                0,
                                "true",
                                "1",
                                "2",
                                {1u, none, 2u, none, std::string(kThisBuild)}}),
    [](const testing::TestParamInfo<CounterCase>& param) { return param.param.name; });

TEST(CountersLogTest, FailuresAreLoggedAndLeaveTheirTexts) {
  FakeCounters store;
  // The read answers 5, so it is neither missing nor present, and the machine text must keep its
  // initial "XX".
  store.failing = "MachineCount";
  test_support::ScopedLogCapture log;
  const Counters counters = install_counters::updateCounters(store, 0, kThisBuild);
  EXPECT_EQ("XX", counters.machineCounted);
  // The failure in the first step does not stop the later ones: no attempts are stored, giving 1,
  // and the first recorded version brings the updates from -1 to 0.
  EXPECT_EQ("1", counters.installAttempts);
  EXPECT_EQ("0", counters.updateCount);
  EXPECT_TRUE(logHas(
      log, "GetUpdatedQpkMetrics() - RegQueryValueEx for MachineCount failed: 5 Error Code: 0"));
  EXPECT_TRUE(logHas(
      log, "GetUpdatedQpkMetrics() - MachineCounted: XX, InstallAttempts: 1, UpdateCount: 0"));

  FakeCounters refused;
  // Both reading and writing this value fail. The read leaves the count at -1, the missing
  // installed version raises it to 0, and the write is then refused.
  refused.failing = "UpdateCount";
  test_support::ScopedLogCapture log2;
  const Counters second = install_counters::updateCounters(refused, 0, kThisBuild);
  // The machine count is a value of its own and is created normally.
  EXPECT_EQ("false", second.machineCounted);
  // The number reported is the one worked out, whether or not it could be stored.
  EXPECT_EQ("0", second.updateCount);
  EXPECT_TRUE(logHas(log2, "GetUpdatedQpkMetrics() - MachineCount registry value created"));
  EXPECT_TRUE(logHas(
      log2, "GetUpdatedQpkMetrics() - RegSetValueEx failed for UpdateCount: 5 Error Code: 0"));
}

TEST(CountersLogTest, AFailedRunDoesNotCountTheMachine) {
  FakeCounters store;
  test_support::ScopedLogCapture log;
  // 1618 is not among the success codes, and the store is empty, so this takes the branch that
  // leaves the machine uncounted. The returned texts are covered by the table; here the log line
  // matters.
  install_counters::updateCounters(store, 1618, kThisBuild);
  // The two blanks after "created" are part of the logged text, so the expected string must keep
  // them.
  EXPECT_TRUE(
      logHas(log,
             "GetUpdatedQpkMetrics() - MachineCount registry value does not exist and will not be "
             "created  because install was not successful. Error: 1618"));
}

}  // namespace
