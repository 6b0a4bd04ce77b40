/*
 * Checks the texts, log lines and exceptions made for failed Windows calls. System messages depend
 * on the language of Windows, so most expected strings are built with errorDescription itself, and
 * only the fixed parts around it are spelled out.
 */
#include "platform/sys_error.h"

#include <gtest/gtest.h>

#include "support/log_capture.h"

namespace {

TEST(ErrorDescriptionTest, SystemTextWithoutTrailingFullStopOrLineBreak) {
  std::string text = errorDescription(ERROR_ACCESS_DENIED);
  ASSERT_FALSE(text.empty());
  EXPECT_NE('.', text.back());
  EXPECT_EQ(std::string::npos, text.find_first_of("\r\n\t"));
  EXPECT_NE("No description available", text);
}

TEST(ErrorDescriptionTest, UnknownCodeHasNoDescription) {
  EXPECT_EQ("No description available", errorDescription(0x2F0F0F0Fu));
  EXPECT_EQ("system error 789000000 (No description available)", sysErrorText(789000000u));
}

TEST(ErrorDescriptionTest, MessageTextKeepsTheSentenceWithoutTheLineBreak) {
  const std::string text = systemMessageText(ERROR_SHARING_VIOLATION);
  ASSERT_FALSE(text.empty());
  EXPECT_EQ('.', text.back()) << text;  // a sentence, as the user reads it
  // The flat description is the same sentence without its full stop, so it must be contained in
  // the message.
  EXPECT_NE(std::string::npos, text.find(errorDescription(ERROR_SHARING_VIOLATION)));
  EXPECT_EQ("", systemMessageText(0x2F0F0F0Fu));
}

TEST(ErrorDescriptionTest, SysErrorTextNamesCodeAndDescription) {
  EXPECT_EQ("system error 5 (" + errorDescription(5) + ")", sysErrorText(5));
}

TEST(ComErrorTextTest, Win32FacilityDescribesTheWin32Code) {
  EXPECT_EQ("COM error 0x80070005 (" + errorDescription(5) + ")",
            comErrorText(static_cast<HRESULT>(0x80070005u)));
  EXPECT_EQ("COM error 0x80070002 (" + errorDescription(2) + ")",
            comErrorText(static_cast<HRESULT>(0x80070002u)));
  // Another facility: the whole value is looked up.
  EXPECT_EQ("COM error 0x80004005 (" + errorDescription(0x80004005u) + ")",
            comErrorText(static_cast<HRESULT>(0x80004005u)));
}

// The context has no closing punctuation, so ". " is put before the header. The number appears
// twice, once after the header and once in the system error text.
TEST(MakeMessageTest, JoinsContextHeaderAndModuleText) {
  std::string message = makeMessage("System error", SYS_API(FindResourceA),
                                    "cannot find resource (name='#103', type='QUOR_INSTALLER')",
                                    ERROR_RESOURCE_TYPE_NOT_FOUND);
  EXPECT_EQ(
      "cannot find resource (name='#103', type='QUOR_INSTALLER'). System error "
      "[1813](system error 1813 (" +
          errorDescription(1813) + "))",
      message);
}

// A context ending in a colon is joined with a blank alone. A null header becomes "Some error",
// and a null address drops the bracketed description.
TEST(MakeMessageTest, WithoutApiOrHeader) {
  EXPECT_EQ("ctx: Some error [2]", makeMessage(nullptr, nullptr, "ctx:", 2));
}

// A stack address belongs to no module, so the lookup fails. The description then comes from the
// system's table alone, and the failure costs one warning but not the message.
TEST(MakeMessageTest, AddressOutsideAnyModuleLogsWarningAndGoesOn) {
  test_support::ScopedLogCapture log;
  int onTheStack = 0;
  std::string message = makeMessage("System error", &onTheStack, "step", 5);
  EXPECT_EQ("step. System error [5](system error 5 (" + errorDescription(5) + "))", message);
  auto records = log.records();
  ASSERT_EQ(1u, records.size());
  EXPECT_EQ("WARNING", records[0].level);
  EXPECT_EQ("GetModuleHandleEx() failed for " + pointerText(&onTheStack) + " address.",
            records[0].message);
}

TEST(SysErrorTest, ThrownDecoratedWithTheThrowSite) {
  try {
    VEX_THROW_SYS_AS(SYS_API(LoadLibraryW), "LoadLibraryW(missing.dll) failed", 126, "Dll::Dll");
    // Reached only when nothing was thrown.
    FAIL();
  } catch (const SysError& e) {
    std::string what = e.what();
    // The text begins with the throw site's file name; the line number after the bracket is left
    // out of the comparison.
    EXPECT_EQ(0u, what.find("sys_error_unittest.cc(")) << what;
    EXPECT_NE(std::string::npos,
              what.find(") at Dll::Dll(): LoadLibraryW(missing.dll) failed. System error "
                        "[126](system error 126 ("))
        << what;
  }
}

// Logging may change the thread's last error, so the macro reads it first and sets it again
// afterwards.
TEST(LogFailedCallTest, OneFormForEveryFailedCall) {
  test_support::ScopedLogCapture log;
  SetLastError(ERROR_FILE_NOT_FOUND);
  LOG_LAST_ERROR("DeleteFile(C:\\x)");
  EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError());  // kept for the caller
  auto records = log.records();
  ASSERT_EQ(1u, records.size());
  EXPECT_EQ("ERROR", records[0].level);
  EXPECT_EQ("DeleteFile(C:\\x) failed with " + sysErrorText(2), records[0].message);
}

TEST(PointerTextTest, PrintsLikePercentP) {
  // 12C fills three digits, so five zeros precede it with 4-byte pointers and thirteen with 8-byte
  // ones.
  EXPECT_EQ(std::string(sizeof(void*) * 2 - 3, '0') + "12C",
            pointerText(reinterpret_cast<void*>(0x12C)));
}

}  // namespace
