#include "ui/completion_dialogs.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "support/log_capture.h"
#include "support/scratch_registry.h"

namespace ui {
namespace {

// A pane that answers from a script and records that it was shown.
class ScriptedPane : public IDialog {
 public:
  ScriptedPane(char name, std::deque<int> answers, std::string& shown)
      : name_(name), answers_(std::move(answers)), shown_(shown) {}
  int show() override {
    shown_ += name_;
    if (answers_.empty()) return 2;
    const int answer = answers_.front();
    answers_.pop_front();
    return answer;
  }

 private:
  char name_;
  std::deque<int> answers_;
  std::string& shown_;
};

TEST(ShowDialogsTest, PanesFollowNextBackAndClose) {
  const struct {
    const char* name;
    std::vector<std::deque<int>> scripts;  // one per pane
    const char* shown;
  } cases[] = {
      {"the completion page alone", {{2}}, "a"},
      {"next, next, close", {{1}, {1}, {2}}, "abc"},
      {"back and forth", {{1, 1}, {1029, 1}, {2}}, "ababc"},
      {"back from the first pane ends the sequence", {{1029}}, "a"},
      {"next past the last ends it", {{1}, {1}}, "ab"},
      {"another answer shows the pane again", {{7, 1}, {2}}, "aab"},
      {"a pane that cannot be made ends it", {{1}, {-1}, {2}}, "ab"},
  };
  for (const auto& c : cases) {
    std::string shown;
    std::vector<ScriptedPane> panes;
    panes.reserve(c.scripts.size());
    char name = 'a';
    for (const auto& script : c.scripts) panes.emplace_back(name++, script, shown);
    std::vector<IDialog*> list;
    for (auto& pane : panes) list.push_back(&pane);
    test_support::ScopedLogCapture log;
    ShowDialogs(list);
    EXPECT_EQ(c.shown, shown) << c.name;
    EXPECT_TRUE(log.contains("ShowDialogs: pane index is 0")) << c.name;
  }
}

TEST(ProcessSetupCompleteDataTest, BrowserIdChoosesTheBrowserWithoutRegardToCase) {
  // A machine without browser registrations: each start fails in its own
  // words, which tell which browser was chosen.
  test_support::ScopedScratchMachine machine;
  const struct {
    const char* id;
    const char* logged;  // a line of the chosen browser's start
  } cases[] = {
      {"QCHROME", "LaunchChrome(): Failed to find Chrome.exe path"},
      {"qchrome", "LaunchChrome(): Failed to find Chrome.exe path"},
      {"QCab", "Restart IE"},
  };
  SetupCompleteData data;
  data.showVerifyText = true;
  for (const auto& c : cases) {
    test_support::ScopedLogCapture log;
    ProcessSetupCompleteData(data, c.id);
    EXPECT_NE(std::string::npos, log.text().find(c.logged)) << c.id << log.text();
  }
  // Firefox without a registration starts nothing, and no other browser.
  test_support::ScopedLogCapture log;
  ProcessSetupCompleteData(data, "qXPI");
  EXPECT_EQ(std::string::npos, log.text().find("LaunchChrome")) << log.text();
  EXPECT_EQ(std::string::npos, log.text().find("Restart IE")) << log.text();
  EXPECT_EQ(std::string::npos, log.text().find("launchDefault")) << log.text();
  // Without the verify text no browser is started at all.
  data.showVerifyText = false;
  test_support::ScopedLogCapture none;
  ProcessSetupCompleteData(data, "qchrome");
  EXPECT_EQ(std::string::npos, none.text().find("LaunchChrome")) << none.text();
}

}  // namespace
}  // namespace ui
