#include "support/child_process.h"

#include <cstdlib>
#include <stdexcept>

#include "support/temp_dir.h"

namespace test_support {

std::string quoteArgument(const std::string& argument) {
  // An empty argument goes on to be quoted as "", since it would otherwise vanish from the command
  // line.
  if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos) return argument;
  std::string quoted = "\"";
  std::size_t backslashes = 0;
  for (char c : argument) {
    // Backslashes are counted first because their number in the result depends on what follows
    // them: before an ordinary character they stay as they are.
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"')
      quoted.append(backslashes * 2 + 1, '\\');
    else
      quoted.append(backslashes, '\\');
    backslashes = 0;
    quoted += c;
  }
  // Trailing backslashes are doubled, or the last one would escape the closing quote.
  quoted.append(backslashes * 2, '\\');
  return quoted + "\"";
}

std::string currentProgramPath() {
  char buffer[MAX_PATH * 4];
  DWORD n = GetModuleFileNameA(nullptr, buffer, sizeof buffer);
  return std::string(buffer, n);
}

int endRecordedStarts(const std::string& program, int expected) {
  const std::string path = program + ".starts";
  std::string text;
  for (const DWORD start = GetTickCount(); GetTickCount() - start < 30000; Sleep(50)) {
    text = fileExists(path) ? readFile(path) : std::string();
    int recorded = 0;
    for (std::size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos; at += 2) {
      ++recorded;
    }
    if (recorded >= expected) break;
  }
  int ended = 0;
  for (std::size_t at = 0; (at = text.find("pid=", at)) != std::string::npos; ++at) {
    const DWORD pid = std::strtoul(text.c_str() + at + 4, nullptr, 10);
    const HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid);
    if (process == nullptr) continue;  // already gone
    if (TerminateProcess(process, 0)) ++ended;
    WaitForSingleObject(process, 10000);
    CloseHandle(process);
  }
  return ended;
}

std::vector<std::string> childRoleArguments(const std::string& role,
                                            const std::vector<std::string>& args) {
  // The role has to come first: the test main looks for it in argv[1] only and passes the rest on.
  std::vector<std::string> all{"--child=" + role};
  all.insert(all.end(), args.begin(), args.end());
  return all;
}

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& args) {
  std::string commandLine = quoteArgument(program);
  for (const auto& a : args) commandLine += " " + quoteArgument(a);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (!CreateProcessA(program.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr,
                      nullptr, &startup, &info)) {
    throw std::runtime_error("CreateProcess failed for " + commandLine + ": " +
                             std::to_string(GetLastError()));
  }
  CloseHandle(info.hThread);
  process_ = info.hProcess;
}

ChildProcess::~ChildProcess() {
  if (process_ != nullptr) {
    // A wait of zero only asks whether the child has ended.
    if (WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) TerminateProcess(process_, 1);
    CloseHandle(process_);
  }
}

DWORD ChildProcess::wait(DWORD timeoutMilliseconds) {
  // After a timeout the child is still running; it is the destructor that terminates it.
  if (WaitForSingleObject(process_, timeoutMilliseconds) != WAIT_OBJECT_0) {
    throw std::runtime_error("child process did not end in time");
  }
  DWORD code = 0;
  GetExitCodeProcess(process_, &code);
  return code;
}

}  // namespace test_support
