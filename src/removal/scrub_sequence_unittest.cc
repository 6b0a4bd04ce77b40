/*
 * Runs the removal sequence against a fake machine and fake browser pages, and checks what was
 * uninstalled, what the ping reports and which scripts each page received. A PageScript plays the
 * user: it is built before runSequence, answers the pages in the order of its steps, and finish()
 * gives an empty list when there is nothing to complain of. FakeMachine supplies the versions and
 * exit codes and records each uninstall call. The page fakes pile up within a test, so scriptsOf
 * reads them back by page name.
 */
#include "removal/scrub_sequence.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <stdexcept>
#include <thread>

#include "html/fake_browser_control.h"
#include "html/page_script.h"
#include "html/window_handler.h"
#include "support/log_capture.h"

namespace qscrub {
namespace {

using ui::FakeBrowserControl;
using ui::PageScript;
using ui::PageStep;

InstalledVersion version(const char* text, int bitness, bool preselected) {
  return {QuorVersion(text), bitness, preselected};
}

// The first two differ only in bitness, so a report or an uninstall is told apart by its ":64" or
// ":32" ending. The first and third are preselected and form the default selection.
const InstalledVersion kOld1 = version("8.2.0_51-b03", 64, true);
const InstalledVersion kOld2 = version("8.2.0_51-b03", 32, false);
// The update number 7 comes out padded in reports and uninstall calls, as "9.1.0_07", so keys of
// FakeMachine::answers must use that form.
const InstalledVersion kOld3 = version("9.1.0_7-b02", 64, true);

class FakeMachine : public ScrubMachine {
 public:
  std::vector<InstalledVersion> inventory() override { return {kOld1, kOld2, kOld3}; }
  std::vector<InstalledVersion> outOfDate(const std::string&) override {
    if (documentFails) throw std::runtime_error("no document");
    return {kOld1, kOld2, kOld3};
  }
  bool deploymentRuleSetPresent() override { return drs; }
  // Records the call before the result is known, so `uninstalled` lists attempts, failed ones
  // included. Answers are keyed by version text alone: both bitnesses of 8.2.0_51 share one. A
  // version without an answer exits with 0; 3010 is Windows Installer's success with a restart
  // pending and counts as success too.
  bool uninstall(const std::string& text, bool is64, int& exitCode) override {
    uninstalled.push_back(text + (is64 ? ":64" : ":32"));
    exitCode = answers.count(text) ? answers[text] : 0;
    return exitCode == 0 || exitCode == 3010;
  }
  InstalledVersion ownProduct() override { return version("9.3.0_17-b21", 64, false); }

  bool drs = false;
  bool documentFails = false;
  std::map<std::string, int> answers;
  std::vector<std::string> uninstalled;
};

class ScrubSequenceTest : public testing::Test {
 protected:
  // The dialog context is shared state outside the fixture, so each test sets the locale and base
  // address it relies on. The %5C in the address is an escaped backslash.
  void SetUp() override {
    FakeBrowserControl::setAutoComplete(true);
    ui::dialogContext().locale = "de";
    ui::dialogContext().baseUrl = "res://C:%5Cq.exe/";
  }
  // Gathers the scripts of every fake whose first address contains `page`, in the order the fakes
  // were numbered, starting at 1. A fake that never navigated has no address and is skipped.
  std::vector<std::string> scriptsOf(const char* page) {
    std::vector<std::string> all;
    for (std::size_t n = 1; n <= FakeBrowserControl::count(); ++n) {
      FakeBrowserControl* fake = FakeBrowserControl::waitFor(n, 0, 0);
      if (fake->urls().empty() || fake->urls()[0].find(page) == std::string::npos) continue;
      for (const std::string& s : fake->scripts()) all.push_back(s);
    }
    return all;
  }
  FakeBrowserControl::Installer fakes_;
  FakeMachine machine_;
  QuorScrubPingData data_;
};

TEST_F(ScrubSequenceTest, PageFlows) {
  const std::string kept = "unqpk~-20~8.2.0_51:64;unqpk~-20~8.2.0_51:32;unqpk~-20~9.1.0_07:64;";
  // The checkbox argument has one digit per version in inventory order. "010" ticks only the
  // second, so 8.2.0_51:32 is uninstalled with exit code 0, while the other two are reported
  // first, with -20, as kept.
  const struct {
    const char* name;
    std::vector<PageStep> steps;
    std::vector<std::string> uninstalled;
    // Set only by cancelling the first page; going on with an empty selection gives the same
    // report but does not count as ignoring.
    bool ignored;
    std::string report;
  } cases[] = {
      {"later keeps all and says so",
       {{"/quorscrub.html", "cancel", {}}},
       {},
       true,
       kept + "uninstaller~ua101~XX"},
      {"the list, all unticked, next: all kept, not ignored",
       {{"/quorscrub.html", "a", {"manageListLink"}},
        {"/quorscrub_versions.html", "checkbox_clicked", {"000"}},
        {"", "next", {}}},
       {},
       false,
       kept + "uninstaller~ua101~XX"},
      {"back restores the default selection",
       {{"/quorscrub.html", "a", {"manageListLink"}},
        {"/quorscrub_versions.html", "checkbox_clicked", {"111"}},
        {"", "cancel", {}},
        {"/quorscrub.html", "next", {}},
        {"/quorscrub_progress.html", "", {}},
        {"/quorscrub_progress.html", "next", {}}},
       {"8.2.0_51:64", "9.1.0_07:64"},
       false,
       "unqpk~-20~8.2.0_51:32;unqpk~0~8.2.0_51:64;unqpk~0~9.1.0_07:64;uninstaller~ua100~XX"},
      {"a changed selection is removed",
       {{"/quorscrub.html", "a", {"manageListLink"}},
        {"/quorscrub_versions.html", "checkbox_clicked", {"010"}},
        {"", "next", {}},
        {"/quorscrub_progress.html", "", {}},
        {"/quorscrub_progress.html", "next", {}}},
       {"8.2.0_51:32"},
       false,
       "unqpk~-20~8.2.0_51:64;unqpk~-20~9.1.0_07:64;unqpk~0~8.2.0_51:32;uninstaller~ua100~XX"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    machine_.uninstalled.clear();
    // A fresh machine and fresh ping data for each case keep the uninstalls and report entries of
    // one case out of the next.
    FakeMachine machine;
    QuorScrubPingData data;
    {
      PageScript user(c.steps);
      runSequence(data, machine);
      EXPECT_EQ(std::vector<std::string>{}, user.finish());
    }
    EXPECT_EQ(c.uninstalled, machine.uninstalled);
    EXPECT_EQ(c.ignored, data.isIgnoredByUser());
    EXPECT_EQ(c.report, data.createUninstallPing());
  }
}

TEST_F(ScrubSequenceTest, TheRemovalShowsItsProgressAndItsLists) {
  // The second of the two default versions fails with 1603, so one run covers a removed, a failed
  // and an unselected version.
  machine_.answers["9.1.0_07"] = 1603;
  {
    PageScript user(std::vector<PageStep>{{"/quorscrub.html", "next", {}},
                                          {"/quorscrub_progress.html", "", {}},
                                          {"/quorscrub_progress.html", "a", {"viewListLink"}},
                                          {"/quorscrub_complete.html", "next", {}}});
    runSequence(data_, machine_);
    EXPECT_EQ(std::vector<std::string>{}, user.finish());
  }
  // The failed version is listed as well, since the fake records the call and not its success.
  EXPECT_EQ((std::vector<std::string>{"8.2.0_51:64", "9.1.0_07:64"}), machine_.uninstalled);
  EXPECT_EQ(
      "unqpk~-20~8.2.0_51:32;unqpk~0~8.2.0_51:64;unqpk~1603~9.1.0_07:64;"
      "uninstaller~ua500~XX",
      data_.createUninstallPing());
  // The last two arguments of setStatus are the position and the total of the selected versions:
  // two of the three installed, hence '1','2' and '2','2'.
  EXPECT_EQ(
      (std::vector<std::string>{
          "showProgressView(1)", "setStatus('Quor Classic Runtime v8.2.0_51 (64-bit)','1','2')",
          "setStatus('Quor Classic Runtime v9.1.0_07 (64-bit)','2','2')", "showProgressView(2)"}),
      scriptsOf("quorscrub_progress.html"));
  const std::vector<std::string> lists = scriptsOf("quorscrub_complete.html");
  // One version was removed. Two remain: the 32-bit 8.2.0_51, which was not selected, and
  // 9.1.0_07, whose uninstall failed.
  ASSERT_EQ(3u, lists.size());
  EXPECT_EQ(0u, lists[0].find("addListItem('uninstalledList', "));
  EXPECT_EQ(0u, lists[1].find("addListItem('remainingList', "));
  EXPECT_EQ(0u, lists[2].find("addListItem('remainingList', "));
}

TEST_F(ScrubSequenceTest, TheCompletionSaysWhetherAnUninstallFailed) {
  // No answers means exit code 0 throughout, and 3010 still ends in view 0. A single failure among
  // the two default versions is enough for view 2.
  const struct {
    std::map<std::string, int> answers;
    const char* completion;
  } cases[] = {
      {{}, "showProgressView(0)"},
      {{{"9.1.0_07", 3010}}, "showProgressView(0)"},
      {{{"8.2.0_51", 1603}}, "showProgressView(2)"},
      {{{"8.2.0_51", 1605}, {"9.1.0_07", 1603}}, "showProgressView(2)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.completion);
    FakeMachine machine;
    machine.answers = c.answers;
    // Fakes of earlier cases are still listed, so their scripts are counted beforehand and
    // subtracted below. In the second case the earlier showProgressView(0) makes the total 2, less
    // 1 from before, which leaves the expected 1.
    const std::vector<std::string> before = scriptsOf("quorscrub_progress.html");
    QuorScrubPingData data;
    {
      PageScript user(std::vector<PageStep>{{"/quorscrub.html", "next", {}},
                                            {"/quorscrub_progress.html", "", {}},
                                            {"/quorscrub_progress.html", "next", {}}});
      runSequence(data, machine);
      EXPECT_EQ(std::vector<std::string>{}, user.finish());
    }
    // The fakes of this case's pages come last.
    const std::vector<std::string> progress = scriptsOf("quorscrub_progress.html");
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(c.completion, progress.back());
    EXPECT_EQ(1, std::count(progress.begin(), progress.end(), std::string(c.completion)) -
                     std::count(before.begin(), before.end(), std::string(c.completion)));
  }
}

TEST_F(ScrubSequenceTest, AManagedMachineOnlySeesItsPage) {
  // With a deployment rule set present the sequence shows its own page instead of the offer, and
  // no uninstall is attempted.
  machine_.drs = true;
  {
    PageScript user(std::vector<PageStep>{{"/quorscrub_drs.html", "next", {}}});
    runSequence(data_, machine_);
  }
  EXPECT_TRUE(machine_.uninstalled.empty());
  EXPECT_EQ("uninstaller~ua102~XX", data_.createUninstallPing());
  EXPECT_EQ(3u, scriptsOf("quorscrub_drs.html").size());
}

TEST_F(ScrubSequenceTest, AFailureEndsTheStepWithWhatWasRecorded) {
  machine_.documentFails = true;
  // The capture has to exist before the sequence runs, because the exception surfaces only as a
  // log entry.
  test_support::ScopedLogCapture log;
  runSequence(data_, machine_);
  EXPECT_EQ(0u, FakeBrowserControl::count());
  // The inventory is recorded although outOfDate throws, and no page has been opened by then.
  EXPECT_EQ(3u, data_.available().size());
  EXPECT_NE(std::string::npos, log.text().find("no document"));
  // Without the document nothing is called secure.
  EXPECT_TRUE(data_.isUnclassified());
  EXPECT_TRUE(data_.calculateSecureVersions().size() == 3u);
  EXPECT_EQ("uninstaller~ua102~XX", data_.createUninstallPing());
}

}  // namespace
}  // namespace qscrub
