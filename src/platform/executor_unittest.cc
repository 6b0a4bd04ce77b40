#include "platform/executor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "platform/sys_error.h"
#include "support/child_process.h"
#include "support/child_roles.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace {

// Exits with the code given, after the milliseconds given; with a third
// argument, first writes its own command line to that file.
QUOR_CHILD_ROLE(exit_with) {
  // args[0] is the exit code, args[1] the delay and args[2] the record file; without a code, at(0)
  // throws.
  if (args.size() >= 2) Sleep(static_cast<DWORD>(std::atoi(args[1].c_str())));
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before the process exits and the waiting test reads it.
  if (args.size() >= 3) std::ofstream(args[2]) << GetCommandLineA();
  return std::atoi(args.at(0).c_str());
}

std::string childArguments(const std::string& code, const std::string& delay = "0",
                           const std::string& record = "") {
  // The arguments are positional, so the delay is written even when it is 0: code 7 alone gives
  // --child=exit_with 7 0.
  std::string text = "--child=exit_with " + code + " " + delay;
  if (!record.empty()) text += " " + test_support::quoteArgument(record);
  return text;
}

TEST(ExecutorTest, WaitForFinishAnswersTheExitCodeAndLogsIt) {
  test_support::ScopedLogCapture log;
  for (const char* code : {"0", "1605", "3010"}) {
    EXPECT_EQ(static_cast<DWORD>(std::atoi(code)),
              Executor::ExecProcessWaitForFinish(test_support::currentProgramPath(),
                                                 childArguments(code), true));
  }
  EXPECT_TRUE(log.contains("Executor.finishExecution(): ExitCode = 1605"));
  EXPECT_TRUE(log.contains("Executor.finishExecution(): WaitForSingleObject exited with code 0"));
}

TEST(ExecutorTest, TheProgramGetsTheComposedCommandLine) {
  test_support::ScopedTempDir dir;
  const std::string record = dir.path() + "\\args.txt";
  const std::string program = test_support::currentProgramPath();
  // The program repeated as the first argument is not repeated.
  EXPECT_EQ(0u,
            Executor::ExecProcessWaitForFinish(
                "  \"" + program + "\" ", program + " " + childArguments("0", "0", record), false));
  // The blanks and quotes passed around the program are gone and one new pair of quotes is put on,
  // whichever form the caller used.
  EXPECT_EQ("\"" + program + "\" " + childArguments("0", "0", record),
            test_support::readFile(record));
}

TEST(ExecutorTest, ExecProcessReturnsOnceStarted) {
  test_support::ScopedLogCapture log;
  // 0 means that the start succeeded. The child's own code, 7, is not reported, and a call that
  // waited would have logged it as in the first test.
  EXPECT_EQ(0u, Executor::ExecProcess(test_support::currentProgramPath(), childArguments("7")));
  EXPECT_FALSE(log.contains("Executor.finishExecution(): ExitCode = 7"));
}

TEST(ExecutorTest, FailuresAreCodesNeverExceptions) {
  test_support::ScopedLogCapture log;
  test_support::ScopedTempDir dir;
  EXPECT_EQ(ERROR_FILE_NOT_FOUND,
            Executor::ExecProcessWaitForFinish(dir.path() + "\\missing.exe", "/a", false));
  EXPECT_TRUE(log.contains("Executor.exec(): CreateProcess failed with " +
                           sysErrorText(ERROR_FILE_NOT_FOUND)))
      << log.text();
  // A path of blanks counts as empty. The answer is then a fixed 1627, not a code from
  // CreateProcess as above.
  EXPECT_EQ(1627u, Executor::ExecProcess("   ", "/a"));
  EXPECT_TRUE(log.contains("Executor: applicationPath is empty"));
  // Found through neither the search path nor the current folder.
  EXPECT_EQ(1627u, Executor::ExecProcessWaitForFinish("msiexec.exe", "/?", true));
  EXPECT_EQ(1627u, Executor::ExecProcessWithAtlMessageLoop("cmd.exe", "/c exit 0"));
  EXPECT_EQ(1627u, Executor::ExecProcessAsDesktopUser(" \t", "x"));
  EXPECT_TRUE(log.contains("ExecProcessAsDesktopUser: appPath is empty"));
  bool sawError = false;
  for (const auto& message : log.messages()) {
    // rfind with position 0 can match at the start of the message only, which makes this a prefix
    // test.
    sawError |= message.rfind("ExecutorError in Executor::ExecProcessWaitForFinish ", 0) == 0;
  }
  EXPECT_TRUE(sawError);
}

// A window of the calling thread that counts the messages it was sent.
class CountingWindow {
 public:
  static constexpr UINT kPing = WM_APP + 7;
  CountingWindow() {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = &CountingWindow::procedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"QuorExecutorTestWindow";
    RegisterClassW(&windowClass);
    window_ = CreateWindowW(L"QuorExecutorTestWindow", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                            windowClass.hInstance, nullptr);
  }
  ~CountingWindow() { DestroyWindow(window_); }
  HWND handle() const { return window_; }
  static int pings;
  // Each ping posts the next one: the queue is never empty.
  static bool flood;

 private:
  static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
    if (message == kPing) {
      ++pings;
      if (flood) PostMessageW(window, kPing, 0, 0);
      return 0;
    }
    return DefWindowProcW(window, message, w, l);
  }
  HWND window_;
};
int CountingWindow::pings = 0;
bool CountingWindow::flood = false;

TEST(ExecutorTest, TheMessageLoopWaitDispatchesTheCallersMessages) {
  CountingWindow window;
  ASSERT_NE(nullptr, window.handle());
  CountingWindow::pings = 0;
  // The test runs no loop of its own before the count is checked, so these two can be dispatched
  // only inside the call. The child's 500 ms delay keeps the wait going meanwhile.
  PostMessageW(window.handle(), CountingWindow::kPing, 0, 0);
  PostMessageW(window.handle(), CountingWindow::kPing, 0, 0);
  EXPECT_EQ(1605u, Executor::ExecProcessWithAtlMessageLoop(test_support::currentProgramPath(),
                                                           childArguments("1605", "500")));
  EXPECT_EQ(2, CountingWindow::pings);
}

TEST(ExecutorTest, AWaitEndsAtItsLimitWhateverTheMessagesDo) {
  CountingWindow window;
  test_support::ScopedLogCapture log;
  const std::string program = test_support::currentProgramPath();
  // The child would end with 5 after 5 s.
  EXPECT_EQ(static_cast<DWORD>(ERROR_TIMEOUT),
            Executor::ExecProcessWaitForFinish(program, childArguments("5", "5000"), true, 300));
  // Messages that keep coming neither end nor lengthen the wait, and are
  // dispatched while it lasts.
  CountingWindow::pings = 0;
  CountingWindow::flood = true;
  PostMessageW(window.handle(), CountingWindow::kPing, 0, 0);
  EXPECT_EQ(static_cast<DWORD>(ERROR_TIMEOUT),
            Executor::ExecProcessWithAtlMessageLoop(program, childArguments("5", "5000"), 300));
  CountingWindow::flood = false;
  EXPECT_GT(CountingWindow::pings, 1);
  // A quiet queue, and a quit message on the way.
  EXPECT_EQ(static_cast<DWORD>(ERROR_TIMEOUT),
            Executor::ExecProcessWithAtlMessageLoop(program, childArguments("5", "5000"), 300));
  PostQuitMessage(9);
  EXPECT_EQ(static_cast<DWORD>(ERROR_TIMEOUT),
            Executor::ExecProcessWithAtlMessageLoop(program, childArguments("5", "5000"), 300));
  MSG message{};
  bool quit = false;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) quit |= message.message == WM_QUIT;
  EXPECT_TRUE(quit);
  int timedOut = 0;
  for (const auto& logged : log.messages()) {
    timedOut +=
        logged.find("has not ended after 300 ms; it is no longer waited for") != std::string::npos;
  }
  EXPECT_EQ(4, timedOut) << log.text();
  // Within its limit, a wait answers the exit code.
  EXPECT_EQ(7u,
            Executor::ExecProcessWithAtlMessageLoop(program, childArguments("7", "100"), 20000));
}

TEST(ExecutorTest, TheMessageLoopWaitLeavesAQuitMessageForTheCallersLoop) {
  CountingWindow window;
  CountingWindow::pings = 0;
  // Windows hands out WM_QUIT after the other posted messages, so the ping posted next comes ahead
  // of it.
  PostQuitMessage(42);
  PostMessageW(window.handle(), CountingWindow::kPing, 0, 0);
  EXPECT_EQ(3u, Executor::ExecProcessWithAtlMessageLoop(test_support::currentProgramPath(),
                                                        childArguments("3", "300")));
  MSG message{};
  bool quit = false;
  // Empties the queue as the caller's loop would; the quit message must still be there, with its
  // exit code 42 in wParam.
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      quit = true;
      EXPECT_EQ(42u, message.wParam);
    }
  }
  EXPECT_TRUE(quit);
}

}  // namespace
