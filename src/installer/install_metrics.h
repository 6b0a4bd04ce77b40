// The install counters under Software\QpkMetrics.
#pragma once

#include <string>

std::string ReadDeployStatus();
long RemoveQpkMetrics();
