// Helpers of the settings library's tests.
#pragma once

#include "core/settings/settings_error.h"

namespace settings_impl {

// The code of the settings::Exception that `f` throws, or 0 when it throws none.
template <class F>
int codeOf(F&& f) {
  try {
    f();
  } catch (const settings::Exception& e) {
    return e.code();
  }
  return 0;
}

}  // namespace settings_impl
