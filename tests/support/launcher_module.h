// The built launcher loaded as a data file, for tests of its own resources.
// The including test program defines QUOR_LAUNCHER_PATH.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include "platform/tstrings_win.h"

namespace test_support {

class LauncherModuleTest : public testing::Test {
 protected:
  void SetUp() override {
    module_ = LoadLibraryExW(tstrings::toUtf16(QUOR_LAUNCHER_PATH).c_str(), nullptr,
                             LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(nullptr, module_) << QUOR_LAUNCHER_PATH;
  }
  void TearDown() override { FreeLibrary(module_); }

  HMODULE module_ = nullptr;
};

}  // namespace test_support
