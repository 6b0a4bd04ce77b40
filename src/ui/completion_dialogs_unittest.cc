#include "ui/completion_dialogs.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "support/log_capture.h"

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

}  // namespace
}  // namespace ui
