// The one way a fuzz target reports a broken property: abort, so that the
// fuzzer keeps the input.
#pragma once

#include <cstdlib>

inline void check(bool condition) {
  if (!condition) std::abort();
}
