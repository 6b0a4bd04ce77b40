// The ordered run of one installation attempt, from the first log record to
// the exit code.
#pragma once

#include "driver/driver_environment.h"

namespace driver {

struct RunOutcome {
  int exitCode = 1;
  // The run asked to end the process at once (a cancel or an early failure
  // after the install flag was taken), without the closing log record.
  bool endProcessNow = false;
};

RunOutcome runInstallation(DriverEnvironment& env);

}  // namespace driver
