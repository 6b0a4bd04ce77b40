// The user of pages shown in fake browsers (fake_browser_control.h): a thread
// that waits for each page the steps name to load and then does on it what
// its step says, as clicks on the page would (the event the page's script
// sends through window.external). Tests play one in-process; the scripted
// test launcher plays one from a file.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "html/fake_browser_control.h"

namespace ui {

struct PageStep {
  // The page to wait for, by the end of its address ("/quorscrub.html");
  // empty: the page of the step before, without waiting.
  std::string page;
  // The event the page sends; empty: none (the step only waits for the load).
  std::string event;
  std::vector<std::string> params;
};

class PageScript {
 public:
  // Starts playing; loads of fakes made before this point are not waited for.
  // `waitMs` bounds the wait for each load.
  explicit PageScript(std::vector<PageStep> steps, unsigned long waitMs = 10000);
  // Waits for the last step.
  ~PageScript();
  PageScript(const PageScript&) = delete;
  PageScript& operator=(const PageScript&) = delete;

  // Steps from text, one per line: "<page> [<event> [<param>...]]", words
  // separated by blanks, "-" as the page for "the same page"; blank lines and
  // lines starting with "#" are skipped.
  static std::vector<PageStep> parse(const std::string& text);

  // Waits for the last step; what went wrong (a page that did not come,
  // another page loaded).
  std::vector<std::string> finish();

 private:
  void play();
  FakeBrowserControl* nextLoad(const std::string& page);

  std::vector<PageStep> steps_;
  unsigned long waitMs_;
  std::map<std::size_t, std::size_t> seen_;
  std::vector<std::string> failures_;
  std::thread thread_;
};

}  // namespace ui
