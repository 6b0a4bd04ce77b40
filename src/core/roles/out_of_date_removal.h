// Removal of out-of-date versions after a successful interactive run: offers
// it in HTML pages, uninstalls what the user confirms, and reports what
// happened for the status ping.
#pragma once

#include "core/report/ping_arguments.h"

namespace roles {

class OutOfDateRemoval {
 public:
  virtual ~OutOfDateRemoval() = default;
  // The whole removal; never throws. `report` receives what it found and did.
  virtual void runSequence(RemovalReport& report) = 0;
};

}  // namespace roles
