// The launcher's entry point: one installation attempt, its outcome the exit
// code.
#include <windows.h>

#include "driver/driver.h"
#include "driver/system_environment.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int) {
  // Before anything loads a library: never from the current folder.
  SetDllDirectoryA("");
  driver::RunOutcome outcome;
  {
    driver::SystemEnvironment environment(instance, commandLine);
    outcome = driver::runInstallation(environment.facts(), environment.roles());
    if (outcome.endProcessNow) ExitProcess(static_cast<UINT>(outcome.exitCode));
  }
  return outcome.exitCode;
}
