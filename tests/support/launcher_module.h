// The built launcher loaded as a data file, for tests of its own resources.
// The including test program defines QUOR_LAUNCHER_PATH.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include "platform/dll.h"

namespace test_support {

class LauncherModuleTest : public testing::Test {
 protected:
  void SetUp() override {
    launcher_ = Dll::asDataFile(QUOR_LAUNCHER_PATH);
    module_ = launcher_.handle();
  }

  Dll launcher_;
  HMODULE module_ = nullptr;
};

}  // namespace test_support
