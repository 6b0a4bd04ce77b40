/*
 * Checks that the close functions skip null and invalid handles and log a failed close instead of
 * throwing, and that AutoHandle closes the handle it holds when reset or destroyed, but not one it
 * has given away. The AutoHandle tests use real events and ask GetHandleInformation, which fails
 * for a closed handle, whether each is still open. The close tests read the captured log instead.
 */
#include "platform/win_handles.h"

#include <gtest/gtest.h>

#include "platform/sys_error.h"
#include "support/log_capture.h"

namespace {

TEST(CloseFunctionsTest, NullAndInvalidHandlesAreNotClosed) {
  test_support::ScopedLogCapture log;
  closeHANDLE(nullptr);
  closeHANDLE(INVALID_HANDLE_VALUE);
  closeInternetHandle(nullptr);
  closeRegHandle(nullptr);
  EXPECT_TRUE(log.records().empty());
}

TEST(CloseFunctionsTest, FailedCloseIsLoggedNotThrown) {
  test_support::ScopedLogCapture log;
  // No handle with this value is expected to be open in the test process, so CloseHandle fails
  // with error 6, ERROR_INVALID_HANDLE.
  HANDLE bogus = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(0x12C));
  closeHANDLE(bogus);
  HKEY bogusKey = reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x130));
  closeRegHandle(bogusKey);
  auto records = log.records();
  ASSERT_EQ(2u, records.size());
  EXPECT_EQ("ERROR", records[0].level);
  EXPECT_EQ("closeHANDLE", records[0].function);
  EXPECT_EQ("CloseHandle(" + pointerText(bogus) + ") failed with " + sysErrorText(6),
            records[0].message);
  EXPECT_EQ("closeRegHandle", records[1].function);
  // Only the start is compared, which leaves the registry call's error text open.
  EXPECT_EQ(0u, records[1].message.find("RegCloseKey(" + pointerText(bogusKey) + ") failed with "))
      << records[1].message;
}

TEST(AutoHandleTest, ClosesOnceAndHandsOver) {
  HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(nullptr, event);
  HANDLE kept = nullptr;
  {
    AutoHandle holder(event);
    AutoHandle moved(std::move(holder));
    EXPECT_EQ(nullptr, holder.get());
    EXPECT_EQ(event, moved.get());
    // release() empties the holder, so neither destructor closes the event at the end of the
    // block.
    kept = moved.release();
  }
  // Still open after the holders went away.
  DWORD flags = 0;
  EXPECT_TRUE(GetHandleInformation(kept, &flags));
  { AutoHandle holder(kept); }
  EXPECT_FALSE(GetHandleInformation(kept, &flags));
}

TEST(AutoHandleTest, ResetClosesThePreviousHandle) {
  HANDLE first = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE second = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  AutoHandle holder(first);
  holder.reset(second);
  DWORD flags = 0;
  EXPECT_FALSE(GetHandleInformation(first, &flags));
  EXPECT_TRUE(GetHandleInformation(second, &flags));
}

}  // namespace
