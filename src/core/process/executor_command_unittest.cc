#include "core/process/executor_command.h"

#include <gtest/gtest.h>

#include "core/base/vex_error.h"
#include "support/log_capture.h"

namespace {

struct CommandCase {
  const char* application;
  const char* arguments;
  const char* applicationPath;
  const char* commandLine;
};

class ExecutorCommandTest : public testing::TestWithParam<CommandCase> {};

TEST_P(ExecutorCommandTest, ComposesTheCommandLine) {
  const CommandCase& c = GetParam();
  ExecutorCommand command(c.application);
  command.setArguments(c.arguments);
  EXPECT_EQ(c.applicationPath, command.applicationPath());
  EXPECT_EQ(c.commandLine, command.commandLine());
}

INSTANTIATE_TEST_SUITE_P(
    Table, ExecutorCommandTest,
    testing::Values(
        CommandCase{"C:\\Tools\\x.exe", "/a /b", "C:\\Tools\\x.exe", "\"C:\\Tools\\x.exe\" /a /b"},
        // Quotes around the application and blanks around both go.
        CommandCase{" \t\"C:\\Tools\\x.exe\" ", "  /a /b\t", "C:\\Tools\\x.exe",
                    "\"C:\\Tools\\x.exe\" /a /b"},
        CommandCase{"C:\\Program Files\\x.exe", "", "C:\\Program Files\\x.exe",
                    "\"C:\\Program Files\\x.exe\""},
        // The program repeated as the first word is not repeated.
        CommandCase{"C:\\Tools\\x.exe", "C:\\Tools\\x.exe /a", "C:\\Tools\\x.exe",
                    "\"C:\\Tools\\x.exe\" /a"},
        // A complete quoted command line is taken as it is.
        CommandCase{"C:\\Program Files\\x.exe", "\"C:\\Program Files\\x.exe\" -new-window \"u\"",
                    "C:\\Program Files\\x.exe", "\"C:\\Program Files\\x.exe\" -new-window \"u\""},
        // The path further in is an ordinary argument.
        CommandCase{"C:\\Tools\\x.exe", "/i C:\\Tools\\x.exe", "C:\\Tools\\x.exe",
                    "\"C:\\Tools\\x.exe\" /i C:\\Tools\\x.exe"},
        // A quote first but the path elsewhere than position 1.
        CommandCase{"C:\\Tools\\x.exe", "\"a\" C:\\Tools\\x.exe", "C:\\Tools\\x.exe",
                    "\"C:\\Tools\\x.exe\" \"a\" C:\\Tools\\x.exe"},
        CommandCase{"\\\\server\\share\\x.exe", "/q", "\\\\server\\share\\x.exe",
                    "\"\\\\server\\share\\x.exe\" /q"},
        CommandCase{"c:/tools/x.exe", "/q", "c:/tools/x.exe", "\"c:/tools/x.exe\" /q"}));

// Refused applications, with the reason the error carries: empty ones, and
// paths that Windows would look for in the current folder.
TEST(ExecutorCommand, RefusesUnusableApplications) {
  const struct {
    const char* application;
    const char* reason;
  } cases[] = {
      {"", "applicationPath is empty"},
      {"   ", "applicationPath is empty"},
      {" \t ", "applicationPath is empty"},
      {"msiexec.exe", "applicationPath is not a full path"},
      {"\"\"", "applicationPath is not a full path"},
      {"bin\\x.exe", "applicationPath is not a full path"},
      {"\\x.exe", "applicationPath is not a full path"},
      {"C:x.exe", "applicationPath is not a full path"},
      {"1:\\x.exe", "applicationPath is not a full path"},
  };
  test_support::ScopedLogCapture log;
  for (const auto& c : cases) {
    try {
      ExecutorCommand command(c.application);
      ADD_FAILURE() << "accepted '" << c.application << "'";
    } catch (const VexError<ExecutorError>& e) {
      EXPECT_NE(std::string::npos, std::string(e.what()).find(c.reason)) << e.what();
    }
  }
  EXPECT_TRUE(log.contains("Executor: applicationPath is empty"));
}

}  // namespace
