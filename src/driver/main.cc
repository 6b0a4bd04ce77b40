// The launcher's entry point: one installation attempt, its outcome the exit
// code.
#include <windows.h>

#include "driver/driver.h"
#include "driver/system_environment.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int) {
  driver::RunOutcome outcome;
  {
    driver::SystemEnvironment environment(instance, commandLine);
    outcome = driver::runInstallation(environment);
    if (outcome.endProcessNow) ExitProcess(static_cast<UINT>(outcome.exitCode));
  }
  return outcome.exitCode;
}
