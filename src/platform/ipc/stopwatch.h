// Elapsed time from the high-resolution counter.
#pragma once

#include <cstdint>

class Stopwatch {
 public:
  // Started at once. Throws VexError<ipc::PlatformError>.
  Stopwatch();
  void start();
  // Milliseconds since the start, with fractions.
  double elapsed() const;

 private:
  std::int64_t start_ = 0;
  double frequency_ = 1;  // counts per second
};
