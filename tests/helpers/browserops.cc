// browserops.exe [--as-32-bit] COMMAND ARGS...: runs one of the launcher's
// process and browser operations, with the launcher's own code and log
// (qusched.log in the temporary folder), for scenario tests.
//
//   restart                    the restart requests of the product key carried out as
//                              after the completion pages (BrowserRestart, then the
//                              requests deleted): exit 1 when a browser was closed, else 0
//   chrome | firefox | ie      LaunchChrome (exit 1 when started), LaunchFirefox, LaunchIE
//   close NAME                 CloseProcessesByName
//   close-pid PID              CloseOrTerminateProcess: exit with its result
//   default-path               prints browsers::getDefaultBrowserPath; exit 1 when it threw
//   launch-default ADDRESS     browsers::launchDefault: exit 1 when started
//   installed ID 32|64         browsers::isInstalled: exit 1 when installed
//   regvalue NAME KEY          GetRegValueOfStringType: prints the value, exit 1 when read
//   desktop-user APP [ARGS]    Executor::ExecProcessAsDesktopUser: exit with its result
//
// --as-32-bit makes the operations see a 32-bit process on 64-bit Windows
// (the shipped launcher's case), as a test-only seam of the 64-bit build.
// Usage errors exit with 99.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "installer/install_state/product_key.h"
#include "platform/browsers.h"
#include "platform/executor.h"
#include "platform/process_startup.h"
#include "platform/sys_info.h"
#include "platform/tstrings_win.h"
#include "ui/browser_restart.h"

namespace {

int run(int argc, char** argv) {
  if (argc < 1) return 99;
  const std::string command = argv[0];
  auto arg = [&](int i) { return i < argc ? std::string(argv[i]) : std::string(); };
  if (command == "restart") {
    const roles::RestartRequests requests = ReadRestartRequests();
    const bool closed = BrowserRestart(requests);
    DeleteRestartRequests(requests);
    return closed ? 1 : 0;
  }
  if (command == "chrome") return LaunchChrome() ? 1 : 0;
  if (command == "firefox") {
    LaunchFirefox();
    return 0;
  }
  if (command == "ie") {
    LaunchIE();
    return 0;
  }
  if (command == "close" && argc == 2) {
    CloseProcessesByName(arg(1));
    return 0;
  }
  if (command == "close-pid" && argc == 2) {
    return CloseOrTerminateProcess(static_cast<DWORD>(std::strtoul(argv[1], nullptr, 10)));
  }
  if (command == "default-path") {
    try {
      std::printf("%s\n", browsers::getDefaultBrowserPath().c_str());
      return 0;
    } catch (const std::exception& e) {
      std::printf("threw: %s\n", e.what());
      return 1;
    }
  }
  if (command == "launch-default" && argc == 2) return browsers::launchDefault(arg(1)) ? 1 : 0;
  if (command == "installed" && argc == 3) {
    return browsers::isInstalled(std::atoi(argv[1]), arg(2) == "32") ? 1 : 0;
  }
  if (command == "regvalue" && argc == 3) {
    std::string value;
    if (!GetRegValueOfStringType(arg(1), arg(2), value)) return 0;
    std::printf("%s\n", value.c_str());
    return 1;
  }
  if (command == "desktop-user" && (argc == 2 || argc == 3)) {
    return static_cast<int>(Executor::ExecProcessAsDesktopUser(arg(1), arg(2)));
  }
  return 99;
}

}  // namespace

int wmain(int argc, wchar_t** wargv) {
  initializeProcessFacts();
  std::vector<std::string> texts;
  for (int i = 1; i < argc; ++i) texts.push_back(tstrings::toUtf8(wargv[i]));
  std::vector<char*> argv;
  for (std::string& text : texts) argv.push_back(&text[0]);
  SysInfo::BitnessFacts wow64(PROCESSOR_ARCHITECTURE_AMD64, TRUE);
  if (!argv.empty() && std::string(argv[0]) == "--as-32-bit") {
    static SysInfo::ScopedSystemFacts facts(wow64);
    argv.erase(argv.begin());
  }
  const int result = run(static_cast<int>(argv.size()), argv.data());
  std::fflush(stdout);
  return result;
}
