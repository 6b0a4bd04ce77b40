// The run's one clock. The driver and the modules beside it count every
// deadline, the services' grace and every bounded wait on it, so that a
// decision in time can be tested with a clock the test moves.
#pragma once

#include <chrono>
#include <cstdint>

namespace roles {

class Clock {
 public:
  // Milliseconds from an arbitrary start; never goes back.
  using duration = std::chrono::milliseconds;
  using rep = duration::rep;
  using period = duration::period;
  using time_point = std::chrono::time_point<Clock, duration>;

  virtual ~Clock() = default;
  virtual time_point now() = 0;

  // What is left until `deadline`, never below zero.
  duration leftUntil(time_point deadline) {
    const duration left = deadline - now();
    return left > duration::zero() ? left : duration::zero();
  }
  // The same in whole milliseconds for a system wait, at most `cap`.
  uint32_t msUntil(time_point deadline, uint32_t cap = 0xFFFFFFFEu) {
    const auto left = static_cast<uint64_t>(leftUntil(deadline).count());
    return left > cap ? cap : static_cast<uint32_t>(left);
  }
};

// A moment on the run's clock by which something must be over.
using Deadline = Clock::time_point;

}  // namespace roles
