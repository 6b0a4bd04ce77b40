/*
 * Plays a list of page steps against the fake browsers on a thread of its own. The constructor
 * notes how many URLs each existing fake has opened, and nextLoad() treats growth beyond that as a
 * new load. The first failed wait ends the play, and finish() joins the thread before handing out
 * the failures, which therefore need no lock.
 */
#include "html/page_script.h"

#include <windows.h>

#include <sstream>

namespace ui {

namespace {

bool endsWith(const std::string& text, const std::string& end) {
  // The size test comes first because the subtraction would wrap for a text shorter than `end`.
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

PageScript::PageScript(std::vector<PageStep> steps, unsigned long waitMs)
    : steps_(std::move(steps)), waitMs_(waitMs) {
  for (std::size_t n = 1; n <= FakeBrowserControl::count(); ++n) {
    seen_[n] = FakeBrowserControl::waitFor(n, 0, 0)->urls().size();
  }
  // Started last, because play() reads steps_, waitMs_ and seen_ without a lock.
  thread_ = std::thread([this] { play(); });
}

PageScript::~PageScript() {
  if (thread_.joinable()) thread_.join();
}

std::vector<std::string> PageScript::finish() {
  if (thread_.joinable()) thread_.join();
  return failures_;
}

std::vector<PageStep> PageScript::parse(const std::string& text) {
  std::vector<PageStep> steps;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string page;
    // A blank line fails the extraction, so page[0] is read only for a non-empty word. "/a.html
    // next x y" gives the event "next" with two parameters.
    if (!(words >> page) || page[0] == '#') continue;
    PageStep step;
    if (page != "-") step.page = page;
    words >> step.event;
    for (std::string param; words >> param;) step.params.push_back(param);
    steps.push_back(step);
  }
  return steps;
}

void PageScript::play() {
  FakeBrowserControl* current = nullptr;
  for (const PageStep& step : steps_) {
    if (!step.page.empty()) current = nextLoad(step.page);
    if (current == nullptr) break;
    if (!step.event.empty()) current->raiseEvent(step.event, step.params);
  }
}

FakeBrowserControl* PageScript::nextLoad(const std::string& page) {
  const DWORD start = GetTickCount();
  do {
    for (std::size_t n = 1; n <= FakeBrowserControl::count(); ++n) {
      FakeBrowserControl* fake = FakeBrowserControl::waitFor(n, 0, 0);
      const std::vector<std::string> urls = fake->urls();
      // A fake made after the constructor ran has no entry; the map supplies 0, so its first URL
      // counts as new.
      if (urls.size() <= seen_[n]) continue;
      seen_[n] = urls.size();
      if (!endsWith(urls.back(), page)) {
        failures_.push_back("expected " + page + ", loaded " + urls.back());
        return nullptr;
      }
      // A user acts on a page that has loaded: the handler has run its
      // load-complete work (the fake completes loads by itself).
      while (fake->loadsCompleted() < urls.size()) {
        if (GetTickCount() - start >= waitMs_) {
          failures_.push_back("never completed: " + page);
          return nullptr;
        }
        Sleep(10);
      }
      return fake;
    }
    Sleep(10);
  } while (GetTickCount() - start < waitMs_);
  failures_.push_back("never loaded: " + page);
  return nullptr;
}

}  // namespace ui
