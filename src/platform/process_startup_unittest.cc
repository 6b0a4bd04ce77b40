/*
 * Runs initializeProcessFacts against a made-up machine and checks what it leaves in the process
 * log's sink and module name. StartFacts answers the system queries, and ScopedSystemFacts puts it
 * in place for one test. Both tests change process-wide state, so SavedProcessLog is created first
 * and restores the log last.
 */
#include "platform/process_startup.h"

#include <gtest/gtest.h>

#include "core/base/log.h"
#include "platform/sys_info.h"

namespace {

// The facts of another start: its temporary folder and program path.
class StartFacts : public SysInfo::WindowsFacts {
 public:
  std::wstring temp;
  std::wstring module;
  DWORD major = 6, minor = 1;

  bool rtlGetVersion(OSVERSIONINFOEXW& info, LONG& status) override {
    info.dwMajorVersion = major;
    info.dwMinorVersion = minor;
    status = 0;
    return true;
  }
  DWORD getTempPath(DWORD size, wchar_t* buffer) override {
    // As with GetTempPathW, 0 means failure, and a short buffer gets the size needed, including
    // the NUL.
    if (temp.empty() || temp.size() + 1 > size) return temp.empty() ? 0 : temp.size() + 1;
    wcscpy(buffer, temp.c_str());
    return static_cast<DWORD>(temp.size());
  }
  DWORD getModuleFileName(wchar_t* buffer, DWORD size) override {
    if (module.empty() || module.size() + 1 > size) return 0;
    wcscpy(buffer, module.c_str());
    return static_cast<DWORD>(module.size());
  }
};

// Keeps the process log as the test program's own start left it.
class SavedProcessLog {
 public:
  SavedProcessLog() : sink_(processLogSink()), module_(logModuleName()) {}
  ~SavedProcessLog() {
    processLogSink() = sink_;
    setLogModuleName(module_);
  }

 private:
  LogSink sink_;
  std::string module_;
};

TEST(ProcessStartupTest, LogGoesToTheTemporaryFolderWithTheProgramsName) {
  SavedProcessLog saved;
  StartFacts facts;
  // This path ends in two backslashes, yet the log path expected below has a single separator.
  facts.temp = L"C:\\users\\me\\Temp\\\\";
  facts.module = L"C:\\Program Files\\setup\\quor-setup.exe";
  SysInfo::ScopedSystemFacts machine(facts);
  initializeProcessFacts();
  // Version 6.1, the default in StartFacts, is level 3.
  EXPECT_EQ(3, SysInfo::startupOsLevel());
  EXPECT_EQ("C:\\users\\me\\Temp\\qusched.log", processLogSink().path);
  EXPECT_EQ(0, processLogSink().threshold);
  EXPECT_EQ("quor-setup.exe", logModuleName());
}

TEST(ProcessStartupTest, WithoutTemporaryFolderOrProgramPath) {
  SavedProcessLog saved;
  StartFacts facts;  // neither is known
  SysInfo::ScopedSystemFacts machine(facts);
  initializeProcessFacts();
  EXPECT_EQ("", processLogSink().path);
  EXPECT_EQ("Unknown", logModuleName());
  logit("nowhere");  // writes nothing, fails nothing
}

}  // namespace
