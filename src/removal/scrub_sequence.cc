#include "removal/scrub_sequence.h"

namespace qscrub {

// Not built yet: nothing is offered, the report stays empty.
void runSequence(RemovalReport&) {}

}  // namespace qscrub
