/*
 * Builds a program's command line in two steps: the constructor checks and quotes the path, then
 * setArguments joins the arguments to it. A failed check throws before a command line exists.
 * Without arguments the quoted path alone is the command line.
 */
#include "core/process/executor_command.h"

#include "core/base/log.h"
#include "core/base/tstrings.h"
#include "core/base/vex_error.h"

namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }

bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// C:\x or \\server\share\x (also \\?\C:\x).
bool isFullPath(const std::string& path) {
  // C:x.exe fails here: without the separator it is relative to the drive's current folder.
  if (path.size() >= 3 && isLetter(path[0]) && path[1] == ':' && isSeparator(path[2])) return true;
  return path.size() >= 3 && isSeparator(path[0]) && isSeparator(path[1]);
}

}  // namespace

ExecutorCommand::ExecutorCommand(const std::string& application)
    : applicationPath_(tstrings::trim(application)) {
  if (applicationPath_.empty()) {
    QLOG(Error) << "Executor: applicationPath is empty";
    VEX_THROW(ExecutorError, "applicationPath is empty");
  }
  // A pair of quotes around nothing passes the empty test above and is refused below as not a full
  // path.
  applicationPath_ = tstrings::unquote(applicationPath_);
  if (!isFullPath(applicationPath_)) {
    QLOG(Error) << "Executor: applicationPath is not a full path: " << applicationPath_;
    VEX_THROW(ExecutorError, "applicationPath is not a full path");
  }
  commandLine_ = "\"" + applicationPath_ + "\"";
}

void ExecutorCommand::setArguments(const std::string& arguments) {
  arguments_ = tstrings::trim(arguments);
  if (arguments_.empty()) return;
  const std::size_t found = arguments_.find(applicationPath_);
  if (found == 0) {
    // The rest keeps its own leading blank, so none is added: C:\Tools\x.exe /a contributes the
    // blank and /a.
    commandLine_ += arguments_.substr(applicationPath_.size());
  } else if (found == 1 && arguments_[0] == '"') {
    commandLine_ = arguments_;
  } else {
    commandLine_ += " " + arguments_;
  }
}
