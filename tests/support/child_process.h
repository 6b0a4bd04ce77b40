// Starts this test executable again in a child role (see child_roles.h), or
// any other program, and waits for it.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace test_support {

// Quotes one argument for a Windows command line.
std::string quoteArgument(const std::string& argument);

class ChildProcess {
 public:
  // Starts `program` with `args`; throws std::runtime_error when it cannot.
  ChildProcess(const std::string& program, const std::vector<std::string>& args);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // The exit code, or throws when the child does not end in time.
  DWORD wait(DWORD timeoutMilliseconds = 60000);
  HANDLE handle() const { return process_; }

 private:
  HANDLE process_ = nullptr;
};

std::string currentProgramPath();

// Ends every process that a recording stand-in at `program` (recordargs.exe
// told to "hang") recorded in "<program>.starts", and waits for their end:
// a test that let one be no longer waited for ends it itself. First waits
// (at most 30 s) until `expected` starts are recorded: a start that was no
// longer waited for may not have written its record yet. The number of
// processes it ended.
int endRecordedStarts(const std::string& program, int expected = 1);

// Starts this executable with "--child=<role>".
std::vector<std::string> childRoleArguments(const std::string& role,
                                            const std::vector<std::string>& args);

}  // namespace test_support
