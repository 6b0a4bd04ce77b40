/*
 * Builds the time from the 64-bit tick count, which does not wrap after 49.7 days.
 */
#include "platform/system_clock.h"

#include <windows.h>

SystemClock::time_point SystemClock::now() {
  return time_point(duration(static_cast<rep>(GetTickCount64())));
}
