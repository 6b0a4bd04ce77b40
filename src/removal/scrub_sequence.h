// Removal of out-of-date versions after a successful interactive run.
#pragma once

#include "core/report/ping_arguments.h"

namespace qscrub {

void runSequence(RemovalReport& report);

}  // namespace qscrub
