// The run's clock on Windows: the system's tick count since start-up, which
// neither a change of the time of day nor a sleep of the machine sets back.
#pragma once

#include "core/roles/clock.h"

class SystemClock : public roles::Clock {
 public:
  time_point now() override;
};
