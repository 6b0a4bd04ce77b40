/*
 * Measures elapsed milliseconds as the distance between two performance-counter readings, scaled
 * by the frequency read in start().
 */
#include "platform/ipc/stopwatch.h"

#include <windows.h>

#include "core/ipc/ipc_error.h"

namespace ipc {
namespace {

std::int64_t queryPerformanceCounter() {
  LARGE_INTEGER now;
  if (!QueryPerformanceCounter(&now))
    IPC_THROW_AS(PlatformError, "ipc::`anonymous-namespace'::queryPerformanceCounter");
  return now.QuadPart;
}

}  // namespace
}  // namespace ipc

Stopwatch::Stopwatch() { start(); }

void Stopwatch::start() {
  LARGE_INTEGER frequency;
  if (!QueryPerformanceFrequency(&frequency) || frequency.QuadPart <= 0)
    IPC_THROW_AS(PlatformError, "Stopwatch::start");
  frequency_ = static_cast<double>(frequency.QuadPart);
  // Read last, so the frequency query is not part of the measured time.
  start_ = ipc::queryPerformanceCounter();
}

double Stopwatch::elapsed() const {
  // Converted to double before scaling, which keeps fractions: 25000 counts at 10000000 per second
  // give 2.5 ms.
  return static_cast<double>(ipc::queryPerformanceCounter() - start_) * 1000.0 / frequency_;
}
