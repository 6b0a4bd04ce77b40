// Starting other programs: installers, browsers, and programs that must run
// as the logged-on desktop user rather than with the launcher's (usually
// elevated) rights. The four static operations never throw; each answers
// with a Windows error code (0 for success) and logs what failed.
#pragma once

#include <windows.h>

#include <string>

#include "core/process/executor_command.h"

class Executor {
 public:
  using ExecutorError = ::ExecutorError;

  // See ExecutorCommand: throws VexError<ExecutorError> for an empty or
  // relative application path.
  explicit Executor(const std::string& application);
  ~Executor();
  Executor(const Executor&) = delete;
  Executor& operator=(const Executor&) = delete;

  void setArguments(const std::string& arguments) { command_.setArguments(arguments); }
  // Without a window (SW_HIDE, CREATE_NO_WINDOW).
  void setHidden(bool hidden) { hidden_ = hidden; }
  // Wait for the process, without time limit unless one is set.
  void setWait(bool wait) { wait_ = wait; }
  // The longest wait, with or without the message loop, counted from the
  // start of the wait: a program still running then is no longer waited for
  // (logged) and exec() answers ERROR_TIMEOUT (1460); it goes on running.
  void setWaitLimit(DWORD ms) { waitLimitMs_ = ms; }
  // Wait while dispatching the calling thread's window messages.
  void setMessageLoop(bool messageLoop) { messageLoop_ = messageLoop; }

  const std::string& applicationPath() const { return command_.applicationPath(); }
  const std::string& commandLine() const { return command_.commandLine(); }
  bool started() const { return started_; }

  // Starts the program and waits as the flags say. The exit code after a
  // wait, 0 without one, the system's code when it could not be started.
  DWORD exec();

  // Starts the program and returns: 0 when it started, else the system's
  // code; 1627 (ERROR_FUNCTION_FAILED) for an unusable application path.
  static DWORD ExecProcess(const std::string& application, const std::string& arguments);
  // Starts it and waits for its end, at most `waitLimitMs` (setWaitLimit):
  // its exit code (e.g. 1605 from an msiexec that found nothing to remove),
  // else as ExecProcess.
  static DWORD ExecProcessWaitForFinish(const std::string& application,
                                        const std::string& arguments, bool hidden,
                                        DWORD waitLimitMs = INFINITE);
  // As ExecProcessWaitForFinish, dispatching the calling thread's messages
  // meanwhile, so its windows stay responsive (their procedures run inside
  // this call). A WM_QUIT met on the way is posted again before returning.
  static DWORD ExecProcessWithAtlMessageLoop(const std::string& application,
                                             const std::string& arguments,
                                             DWORD waitLimitMs = INFINITE);
  // Starts the program through the desktop shell, with the rights of the
  // user logged on to the desktop: a shortcut to it, written to a work
  // folder under the common application data folder that only
  // administrators may change, is handed to Windows Explorer. Waits only
  // for Explorer. 0 on success, else a system error code; 1627 for an
  // unusable application path.
  static DWORD ExecProcessAsDesktopUser(const std::string& application,
                                        const std::string& arguments);

 private:
  // One of the static operations: ExecutorError becomes 1627, logged with
  // the operation's name.
  static DWORD run(const char* operation, const std::string& application,
                   const std::string& arguments, bool hidden, bool wait, bool messageLoop,
                   DWORD waitLimitMs = INFINITE);
  bool startExecution();
  DWORD finishExecution();
  // WAIT_OBJECT_0 once the process ended, WAIT_TIMEOUT after the limit,
  // WAIT_FAILED.
  // The time left of the wait that began at `start`: INFINITE without a limit.

  ExecutorCommand command_;
  bool hidden_ = false;
  bool wait_ = false;
  bool messageLoop_ = false;
  bool started_ = false;
  DWORD waitLimitMs_ = INFINITE;
  STARTUPINFOW startupInfo_{};
  PROCESS_INFORMATION processInfo_{};
};
