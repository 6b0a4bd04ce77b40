/*
 * Checks the exit code table against the constants and the predicates beside it. The tests find
 * rows through exitCodeEntry or walk kExitCodeTable directly, so a code added, renumbered or
 * reclassified in one place but not the other shows up here.
 */
#include "core/base/exit_codes.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using exit_code::exitCodeEntry;
using exit_code::kExitCodeTable;
using exit_code::Origin;
using exit_code::Verdict;

TEST(ExitCodeTableTest, EveryCodeOfTheLauncherHasItsGuidance) {
  for (int code :
       {exit_code::kSuccess, exit_code::kNothingRan, exit_code::kRefused,
        exit_code::kConfigurationError, exit_code::kInstallFailure, exit_code::kProcessFailed}) {
    // A missing row gives null, so the assertion must stop the test before the entry is read.
    const exit_code::ExitCodeEntry* entry = exitCodeEntry(code);
    ASSERT_NE(nullptr, entry) << code;
    EXPECT_EQ(code, entry->code);
  }
  EXPECT_EQ(Origin::Launcher, exitCodeEntry(exit_code::kConfigurationError)->origin);
  EXPECT_EQ(nullptr, exitCodeEntry(exit_code::kChangeFolderCancelled));  // never an exit code
}

TEST(ExitCodeTableTest, OneRowPerCodeEachWithItsTexts) {
  std::set<int> codes;
  for (const exit_code::ExitCodeEntry& entry : kExitCodeTable) {
    // A second row for a code would be unreachable, because exitCodeEntry returns the first match;
    // insert reports such a repeat with false.
    EXPECT_TRUE(codes.insert(entry.code).second) << entry.code;
    for (const char* text : {entry.name, entry.meaning, entry.action}) {
      ASSERT_NE(nullptr, text) << entry.code;
      EXPECT_NE('\0', text[0]) << entry.code;
    }
  }
}

TEST(ExitCodeTableTest, WhatADeploymentToolMakesOfTheCodes) {
  // Plain numbers pin the values deployment tools see, so renumbering a constant cannot slip
  // through.
  EXPECT_EQ(Verdict::Success, exitCodeEntry(0)->verdict);
  EXPECT_EQ(Verdict::SuccessWithRestart, exitCodeEntry(3010)->verdict);
  EXPECT_EQ(Verdict::SuccessWithRestart, exitCodeEntry(1641)->verdict);
  EXPECT_EQ(Verdict::RetryLater, exitCodeEntry(1618)->verdict);
  EXPECT_EQ(Verdict::RetryLater, exitCodeEntry(exit_code::kRefused)->verdict);
  EXPECT_EQ(Verdict::Failure, exitCodeEntry(exit_code::kConfigurationError)->verdict);
  EXPECT_EQ(Verdict::Failure, exitCodeEntry(1603)->verdict);
}

// The run takes the success path for exactly the installer's codes the
// table counts as installed.
TEST(ExitCodeTableTest, TheRunsSuccessesAreTheTablesInstalledCodes) {
  for (const exit_code::ExitCodeEntry& entry : kExitCodeTable) {
    // Code 0 has Origin::Launcher, so it needs its own exception to stay in the comparison; the
    // other launcher rows and the system rows are skipped.
    if (entry.origin != Origin::Installer && entry.code != exit_code::kSuccess) continue;
    const bool installed =
        entry.verdict == Verdict::Success || entry.verdict == Verdict::SuccessWithRestart;
    EXPECT_EQ(installed, exit_code::isSuccess(entry.code)) << entry.code;
    // For 3010 both sides are true, for 0 and 1618 both are false.
    EXPECT_EQ(entry.verdict == Verdict::SuccessWithRestart, exit_code::needsRestart(entry.code))
        << entry.code;
  }
}

}  // namespace
