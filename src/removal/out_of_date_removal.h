// Removal of out-of-date versions after a successful interactive run: offers
// it in HTML pages, uninstalls what the user confirms, and reports what
// happened for the status ping.
#pragma once

#include "core/report/ping_arguments.h"

namespace qscrub {

class OutOfDateRemoval {
 public:
  virtual ~OutOfDateRemoval() = default;
  virtual void run(RemovalReport& report) = 0;
};

}  // namespace qscrub
