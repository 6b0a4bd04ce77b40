// The command line of a program the launcher starts: the program's path as
// the application name, and the text handed to it as its command line.
// Portable: the process itself is started by platform/executor.h.
#pragma once

#include <exception>
#include <string>

// A command that cannot be run; thrown as VexError<ExecutorError>.
class ExecutorError : public std::exception {
 public:
  explicit ExecutorError(std::string message) : message_(std::move(message)) {}
  ~ExecutorError() override = default;
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

class ExecutorCommand {
 public:
  // `application` without blanks and tabs at both ends and without one pair
  // of surrounding double quotes. Throws VexError<ExecutorError>
  // "applicationPath is empty" (after logging "Executor: applicationPath is
  // empty") and "applicationPath is not a full path" for a path that does
  // not begin with a drive and a separator or with two separators: Windows
  // would look for a relative one in the current folder, which for a
  // downloaded launcher is its download folder.
  explicit ExecutorCommand(const std::string& application);

  // Stores the trimmed arguments and completes the command line: arguments
  // that begin with the application path only add what follows it; ones
  // that begin with the quoted path are the whole command line; others
  // follow the quoted path after one blank.
  void setArguments(const std::string& arguments);

  const std::string& applicationPath() const { return applicationPath_; }
  const std::string& arguments() const { return arguments_; }
  const std::string& commandLine() const { return commandLine_; }

 private:
  std::string applicationPath_;
  std::string arguments_;
  std::string commandLine_;
};
