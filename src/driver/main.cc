// The launcher's entry point: one installation attempt, its outcome the exit
// code.
#include <windows.h>

#include "driver/driver.h"
#include "driver/system_environment.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  // The process start-up has restricted the library search to the system
  // folder before any of the launcher's code ran (process_startup.cc).
  driver::SystemEnvironment environment(instance);
  return driver::runInstallation(environment.facts(), environment.roles()).exitCode;
}
