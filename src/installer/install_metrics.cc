#include "installer/install_metrics.h"

// Not built yet: no counters are kept.
std::string ReadDeployStatus() { return "YY"; }
long RemoveQpkMetrics() { return 0; }
