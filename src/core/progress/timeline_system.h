// Test double of the system a SequenceRun uses: a recorded timeline of
// mailbox writes, a clock that moves only when the run sleeps, and timers
// that run their tasks at their due times while the clock moves. Replays a
// whole installation without sleeping. Used by the unit tests and the fuzzer.
#pragma once

#include <algorithm>
#include <cstdint>
#include <list>
#include <memory>
#include <vector>

#include "core/progress/operation_sequence.h"

namespace progress {
namespace timeline {

// A record written into the mailbox at a time (milliseconds).
struct Write {
  double at;
  Operation record;
};

class TimelineSystem final : public SequenceSystem {
 public:
  explicit TimelineSystem(std::vector<Write> writes) : writes_(std::move(writes)) {
    std::stable_sort(writes_.begin(), writes_.end(),
                     [](const Write& a, const Write& b) { return a.at < b.at; });
  }

  // From `at` on, the run is asked to end after each poll, as the progress
  // dialog does when it goes away.
  void endRunAt(SequenceRun& run, double at) {
    run_ = &run;
    endAt_ = at;
  }

  double now() const { return now_; }
  bool endRequested() const { return endRequested_; }
  // The run's timed chunk when the end was first requested.
  std::uint32_t timedChunkAtEnd() const { return timedChunkAtEnd_; }
  int timersStarted() const { return timersStarted_; }
  std::size_t timersAlive() const { return timers_.size(); }

  Operation readMailbox() override {
    // The clock only moves forward: so does the record.
    while (next_ < writes_.size() && writes_[next_].at <= now_) current_ = writes_[next_++].record;
    return current_;
  }

  void sleep(std::uint32_t milliseconds) override {
    const double until = now_ + milliseconds;
    for (;;) {
      Entry* next = nullptr;
      for (Entry& e : timers_) {
        if (!e.stopped && e.due <= until && (next == nullptr || e.due < next->due)) next = &e;
      }
      if (next == nullptr) break;
      now_ = next->due;
      tick(*next);
    }
    now_ = until;
    if (run_ != nullptr && now_ >= endAt_) {
      if (!endRequested_) timedChunkAtEnd_ = run_->timedChunkId();
      endRequested_ = true;
      run_->requestEnd();
    }
  }

  double elapsedMilliseconds() override { return now_; }

  std::unique_ptr<RunningTimer> startTimer(TimerTask& task, std::uint32_t period) override {
    ++timersStarted_;
    timers_.push_back(Entry{&task, period, now_, false});
    Entry& entry = timers_.back();
    tick(entry);  // the first run happens at once
    return std::unique_ptr<RunningTimer>(new Timer(*this, std::prev(timers_.end())));
  }

 private:
  struct Entry {
    TimerTask* task;
    std::uint32_t period;
    double due;
    bool stopped;
  };

  class Timer final : public RunningTimer {
   public:
    Timer(TimelineSystem& system, std::list<Entry>::iterator entry)
        : system_(system), entry_(entry) {}
    ~Timer() override { system_.timers_.erase(entry_); }

   private:
    TimelineSystem& system_;
    std::list<Entry>::iterator entry_;
  };

  void tick(Entry& entry) {
    if (!entry.task->run()) entry.stopped = true;
    entry.due = now_ + entry.period;
  }

  std::vector<Write> writes_;
  std::size_t next_ = 0;  // the first write not yet in the mailbox
  Operation current_;
  std::list<Entry> timers_;
  double now_ = 0;
  SequenceRun* run_ = nullptr;
  double endAt_ = 0;
  bool endRequested_ = false;
  std::uint32_t timedChunkAtEnd_ = 0;
  int timersStarted_ = 0;
};

// The progress bar: records every value it is sent, with the time.
class RecordingTarget final : public ProgressUpdater {
 public:
  struct Event {
    double at;
    bool complete;
    std::uint32_t value;  // the maximum for complete()
  };

  RecordingTarget(const TimelineSystem& clock, std::uint32_t maximum)
      : clock_(clock), maximum_(maximum) {}

  std::uint32_t value() const override { return events_.empty() ? 0 : events_.back().value; }
  std::uint32_t maximum() const override { return maximum_; }
  void setValue(std::uint32_t v) override { events_.push_back(Event{clock_.now(), false, v}); }
  void complete() override { events_.push_back(Event{clock_.now(), true, maximum_}); }

  const std::vector<Event>& events() const { return events_; }

  // What the bar showed at time `at`.
  std::uint32_t valueAt(double at) const {
    std::uint32_t shown = 0;
    for (const Event& e : events_) {
      if (e.at > at) break;
      shown = e.value;
    }
    return shown;
  }

  bool completed() const { return !events_.empty() && events_.back().complete; }
  int completeCount() const {
    return static_cast<int>(
        std::count_if(events_.begin(), events_.end(), [](const Event& e) { return e.complete; }));
  }

  // True when each value is at least the one before and within the range.
  bool neverBackwards() const {
    std::uint32_t last = 0;
    for (const Event& e : events_) {
      if (e.value < last || e.value > maximum_) return false;
      last = e.value;
    }
    return true;
  }

  // True when value `from` is directly followed by value `to`.
  bool jumps(std::uint32_t from, std::uint32_t to) const {
    for (std::size_t i = 0; i + 1 < events_.size(); ++i) {
      if (events_[i].value == from && events_[i + 1].value == to) return true;
    }
    return false;
  }

 private:
  const TimelineSystem& clock_;
  std::uint32_t maximum_;
  std::vector<Event> events_;
};

}  // namespace timeline
}  // namespace progress
