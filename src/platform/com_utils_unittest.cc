#include "platform/com_utils.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <objbase.h>

#include <thread>

#include "platform/sys_error.h"
#include "support/log_capture.h"

namespace {

TEST(OleInitializerTest, BalancesItsOwnInitialisation) {
  std::thread([] {
    {
      OleInitializer outer;
      EXPECT_TRUE(outer.succeeded());
      OleInitializer inner;  // already initialised: still a success
      EXPECT_TRUE(inner.succeeded());
    }
    // Fully uninitialised again: the thread may now enter the other apartment.
    const HRESULT hr = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    EXPECT_EQ(S_OK, hr);
    if (SUCCEEDED(hr)) CoUninitialize();
  }).join();
}

TEST(OleInitializerTest, FailureIsLoggedAndNotUndone) {
  test_support::ScopedLogCapture log;
  std::thread([] {
    ASSERT_EQ(S_OK, CoInitializeEx(nullptr, COINIT_MULTITHREADED));
    {
      OleInitializer ole;  // OLE needs a single-threaded apartment
      EXPECT_FALSE(ole.succeeded());
    }
    // The thread's own initialisation is untouched: this is its only pair.
    EXPECT_EQ(S_FALSE, CoInitializeEx(nullptr, COINIT_MULTITHREADED));
    CoUninitialize();
    CoUninitialize();
  }).join();
  auto records = log.records();
  ASSERT_EQ(1u, records.size());
  EXPECT_EQ("WARNING", records[0].level);
  EXPECT_EQ("OleInitializer::OleInitializer", records[0].function);
  EXPECT_EQ("OleInitialize failed with " + comErrorText(RPC_E_CHANGED_MODE), records[0].message);
}

}  // namespace
