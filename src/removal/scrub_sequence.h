// The removal sequence of out-of-date versions.
#pragma once

#include "core/report/ping_arguments.h"
#include "removal/out_of_date_removal.h"

namespace qscrub {

void runSequence(RemovalReport& report);

// The removal the driver runs after a successful interactive installation.
class SequenceRemoval : public OutOfDateRemoval {
 public:
  void run(RemovalReport& report) override { runSequence(report); }
};

}  // namespace qscrub
