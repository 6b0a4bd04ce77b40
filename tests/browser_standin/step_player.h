// The user of the pages: plays the steps of the file QUOR_BROWSER_STEPS
// names against the pages the stand-in shows, one step at a time, from the
// browsers' own timers on their thread. A step is a line
//
//   <page> <action> [<argument>...]
//
// <page> is the end of the address of the page it is played on
// ("quorscrub.html"), "-" the page of the step before. Actions:
//   shown             journal what the page shows
//   wait <text>       until the page shows the text (the rest of the line)
//   click <id>        a user's click on the element
//   link <id>         a click on the first link inside the element
//   tick <id>         tick the check box (a click when it is not ticked)
//   untick <id>       the same, when it is ticked
//   key <name>        a key pressed in the browser: "F5", "Ctrl+R",
//                     "Backspace", "Enter", "Tab"...
// Blank lines and lines starting with "#" are skipped. A step waits until
// its page is loaded and, for a click, until its element is there and
// shown; QUOR_BROWSER_STEP_MS (10 minutes by default) bounds each step's
// wait. What the page shows is journalled when a step is first tried on
// it, and each step done is journalled;
// at the end "done" follows, after a step that failed "failure" and then
// "done".
#pragma once

#include <mutex>
#include <string>
#include <vector>

namespace standin {

class WebBrowser;

struct Step {
  std::string page;
  std::string action;
  std::string argument;
  std::string line;
};

class StepPlayer {
 public:
  static StepPlayer& instance();

  static std::vector<Step> parse(const std::string& text);

  // Plays on `browser` what can be played now.
  void tick(WebBrowser& browser);

 private:
  StepPlayer();
  // "" when done, "retry: <why>" to try again later, "error: ..." when it
  // cannot be done.
  std::string perform(const Step& step, WebBrowser& browser);
  void finish(const std::string& failure);

  std::mutex lock_;
  std::vector<Step> steps_;
  std::size_t next_ = 0;
  bool finished_ = true;
  unsigned long long stepStarted_ = 0;
  // Whether the step was tried on its page already (what the page showed
  // is journalled at the first try).
  bool tried_ = false;
  unsigned long long stepLimitMs_ = 10 * 60 * 1000;
  std::string lastReason_;
};

}  // namespace standin
