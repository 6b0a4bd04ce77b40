#include "step_player.h"

#include <windows.h>

#include "platform/tstrings_win.h"
#include "standin.h"
#include "web_browser.h"

namespace standin {

namespace {

bool readSteps(std::string& text) {
  wchar_t path[MAX_PATH];
  const DWORD length = GetEnvironmentVariableW(L"QUOR_BROWSER_STEPS", path, MAX_PATH);
  // Zero means unset or empty; a length of MAX_PATH or more is the size that would be needed, and
  // then the path was not copied.
  if (length == 0 || length >= MAX_PATH) return false;
  const HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  char buffer[4096];
  DWORD read = 0;
  while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0)
    text.append(buffer, read);
  CloseHandle(file);
  return true;
}

std::string lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return text;
}

bool endsWith(const std::string& text, const std::string& end) {
  // The size test comes first, as the subtraction would wrap for a text shorter than the end.
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::string stepFields(const Step& step) { return ", \"step\": " + jsonText(step.line); }

}  // namespace

StepPlayer& StepPlayer::instance() {
  static StepPlayer* player = new StepPlayer();  // lives as long as the process
  return *player;
}

StepPlayer::StepPlayer() {
  std::string text;
  // Without a step file finished_ keeps its initial true, so each tick returns at once and nothing
  // is journalled.
  if (!readSteps(text)) return;
  steps_ = parse(text);
  wchar_t limit[32];
  const DWORD length = GetEnvironmentVariableW(L"QUOR_BROWSER_STEP_MS", limit, 32);
  if (length > 0 && length < 32) stepLimitMs_ = std::wcstoull(limit, nullptr, 10);
  finished_ = false;
  journal(record("steps", ", \"count\": " + std::to_string(steps_.size())));
  // With no steps "done" is still journalled, so a reader waiting for it is not left waiting.
  if (steps_.empty()) finish(std::string());
}

std::vector<Step> StepPlayer::parse(const std::string& text) {
  std::vector<Step> steps;
  std::string page;
  std::size_t from = 0;
  while (from < text.size()) {
    std::size_t end = text.find('\n', from);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(from, end - from);
    // For a last line without a line break this is one past the size, which ends the loop.
    from = end + 1;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    Step step;
    step.line = line;
    const std::size_t pageEnd = line.find(' ');
    step.page = line.substr(0, pageEnd);
    if (step.page == "-") step.page = page;
    page = step.page;
    // "a.html wait Quor 7" gives the page "a.html", the action "wait" and the argument "Quor 7";
    // spaces inside the argument stay.
    if (pageEnd != std::string::npos) {
      const std::string rest = line.substr(pageEnd + 1);
      const std::size_t actionEnd = rest.find(' ');
      step.action = rest.substr(0, actionEnd);
      if (actionEnd != std::string::npos) step.argument = rest.substr(actionEnd + 1);
    }
    if (step.action.empty()) step.action = "shown";
    steps.push_back(step);
  }
  return steps;
}

void StepPlayer::tick(WebBrowser& browser) {
  std::unique_lock<std::mutex> hold(lock_);
  if (finished_ || next_ >= steps_.size()) return;
  // A copy, because the lock is let go while the step is performed.
  const Step step = steps_[next_];
  const unsigned long long now = GetTickCount64();
  // The clock starts at the first tick that meets the step, from whichever browser, so waiting for
  // the page counts too.
  if (stepStarted_ == 0) stepStarted_ = now;
  if (now - stepStarted_ > stepLimitMs_) {
    finish("step '" + step.line + "' not done in time: " + lastReason_);
    return;
  }
  if (!browser.loaded()) {
    lastReason_ = "no page loaded";
    return;
  }
  const std::string page = lower(withoutFragment(browser.address()));
  // The slash keeps a step for "scrub.html" from being played on "quorscrub.html".
  if (!endsWith(page, "/" + lower(step.page))) {
    lastReason_ = "the page shown is " + browser.address();
    return;
  }
  // The browser may call back into the player (a key's handling, a new
  // page); the step is done outside the lock.
  const bool firstTry = !tried_;
  tried_ = true;
  hold.unlock();
  if (firstTry) browser.journalShown("step");
  const std::string result = perform(step, browser);
  hold.lock();
  // Another tick may have finished this step meanwhile. Past the finished_ test next_ is in range,
  // since passing the last step sets finished_.
  if (finished_ || steps_[next_].line != step.line) return;
  if (result.compare(0, 6, "retry:") == 0) {
    // Seven characters are cut: "retry:" and the space after it.
    lastReason_ = result.substr(7);
    return;
  }
  journal(record("step", stepFields(step) + ", \"result\": " + jsonText(result)));
  if (!result.empty()) {
    finish("step '" + step.line + "': " + result);
    return;
  }
  ++next_;
  stepStarted_ = 0;
  tried_ = false;
  lastReason_.clear();
  if (next_ >= steps_.size()) finish(std::string());
}

std::string StepPlayer::perform(const Step& step, WebBrowser& browser) {
  const std::string& action = step.action;
  if (action == "shown") return std::string();
  if (action == "wait") {
    const std::string shown = browser.dom(L"__dom_shown", {});
    return shown.find(step.argument) != std::string::npos ? std::string()
                                                          : "retry: the text is not shown";
  }
  std::string result;
  if (action == "click") {
    result = browser.dom(L"__dom_click", {step.argument});
  } else if (action == "link") {
    result = browser.dom(L"__dom_click", {"#" + step.argument + " a"});
  } else if (action == "tick" || action == "untick") {
    result = browser.dom(L"__dom_tick", {step.argument, action == "tick" ? "1" : "0"});
  } else if (action == "key") {
    // The key is only posted here; the step counts as done before the page has handled it.
    return browser.pressKey(step.argument) ? std::string() : "error: no key " + step.argument;
  } else {
    return "error: no action " + action;
  }
  // An element not there yet, or not shown yet, may come.
  if (result.find("no element") != std::string::npos ||
      result.find("is not shown") != std::string::npos ||
      result.find("is disabled") != std::string::npos) {
    return "retry: " + result;
  }
  return result;
}

void StepPlayer::finish(const std::string& failure) {
  // The failure goes in before "done", so a reader that has seen "done" can rely on finding it.
  // tick calls this with the lock held.
  if (!failure.empty()) journal(record("failure", ", \"text\": " + jsonText(failure)));
  journal(record("done", ""));
  finished_ = true;
}

}  // namespace standin
