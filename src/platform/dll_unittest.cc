/*
 * Exercises loading, typed exports, ownership and the system folder lookup against real libraries.
 * Windows itself serves as the witness: GetModuleHandleW tells whether a module is still loaded,
 * and GetModuleFileNameW where it came from. The ownership and system folder tests use
 * versioned_9_0_0_1.exe, the former expecting it beside the test program.
 */
#include "platform/dll.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/sys_error.h"
#include "platform/sys_info.h"
#include "platform/tstrings_win.h"
#include "support/log_capture.h"

namespace {

// Lets paths be compared without regard to case, as Windows may report the same folder in
// different case.
std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), ::tolower);
  return text;
}

std::string besideTheTests(const std::string& name) {
  const std::string self = SysInfo::getProcessModulePath();
  // The +1 keeps the backslash: for C:\t\tests.exe it is found at 4, so five characters, C:\t\,
  // precede the name.
  return self.substr(0, self.find_last_of('\\') + 1) + name;
}

std::string modulePath(HMODULE module) {
  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(module, path, MAX_PATH);
  return tstrings::toUtf8(path, length);
}

TEST(DllTest, TypedExportsOfALoadedLibrary) {
  const Dll kernel32("kernel32.dll");
  EXPECT_NE(nullptr, kernel32.handle());
  EXPECT_NE(nullptr, kernel32.getProcAddress("GetTickCount"));
  EXPECT_EQ(nullptr, kernel32.getProcAddress("NoSuchExport"));

  const DllFunction<DWORD WINAPI()> currentProcessId(kernel32, "GetCurrentProcessId");
  ASSERT_TRUE(currentProcessId);
  // The first pair of parentheses fetches the checked address, the second calls the export.
  EXPECT_EQ(GetCurrentProcessId(), currentProcessId()());

  const DllFunction<void WINAPI()> missing(kernel32, "NoSuchExport");
  EXPECT_FALSE(missing);
  try {
    // One pair only: the throw comes from fetching the address, before anything could be called.
    missing();
    FAIL() << "no exception";
  } catch (const VexError<std::runtime_error>& e) {
    EXPECT_STREQ("function NoSuchExport is not available", e.std::runtime_error::what());
  }
}

TEST(DllTest, FailedLoadNamesTheLibraryAndTheError) {
  try {
    Dll dll("no-such-library.dll");
    FAIL() << "no exception";
  } catch (const VexError<SysError>& e) {
    EXPECT_EQ(makeMessage("System error", SYS_API(LoadLibraryW),
                          "LoadLibraryW(no-such-library.dll) failed", ERROR_MOD_NOT_FOUND),
              e.SysError::what());
    // The full text also carries the throwing function, which the SysError part compared above
    // does not show.
    EXPECT_NE(std::string::npos, std::string(e.what()).find(") at Dll::Dll(): LoadLibraryW("));
  }
}

TEST(DllTest, OwnsAndFreesItsModule) {
  const std::string path = besideTheTests("versioned_9_0_0_1.exe");
  const std::wstring name = L"versioned_9_0_0_1.exe";
  // Must not be loaded beforehand, or the last check would fail even though the Dll freed its own
  // reference.
  ASSERT_EQ(nullptr, GetModuleHandleW(name.c_str()));
  {
    Dll first(path);
    EXPECT_EQ(tstrings::toUtf16(path), first.path());
    Dll second(std::move(first));  // ownership moves; the module stays loaded
    EXPECT_EQ(nullptr, first.handle());
    EXPECT_NE(nullptr, GetModuleHandleW(name.c_str()));
    Dll third;
    third = std::move(second);
    EXPECT_NE(nullptr, GetModuleHandleW(name.c_str()));
  }
  // Three objects were destroyed but only the third still owned the module, so it was freed once.
  EXPECT_EQ(nullptr, GetModuleHandleW(name.c_str()));
}

TEST(DllTest, SystemFolderOnly) {
  const Dll version = Dll::fromSystemFolder("version.dll");
  EXPECT_EQ(lower(SysInfo::getSystem32Dir() + "\\version.dll"),
            lower(modulePath(version.handle())));
  // A library beside the program is not found through the search path.
  EXPECT_THROW(Dll::fromSystemFolder("versioned_9_0_0_1.exe"), VexError<SysError>);

  // Capture starts after the failed load above, so the records checked below come from the
  // gdiplus.dll load alone.
  test_support::ScopedLogCapture log;
  HMODULE gdiplus = QPK_System_LoadLibrary();
  ASSERT_NE(nullptr, gdiplus);
  EXPECT_EQ(lower(SysInfo::getSystem32Dir() + "\\gdiplus.dll"), lower(modulePath(gdiplus)));
  EXPECT_TRUE(log.records().empty());
}

}  // namespace
