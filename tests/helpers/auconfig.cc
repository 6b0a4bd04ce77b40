// Reads or writes the updater's settings on this machine with the
// launcher's code, as the updater itself keeps them:
//   auconfig get <layout>        prints "frequency=<hex> hour=<n> minute=<n> notify=<n> ok=<0|1>"
//   auconfig set <layout> <frequency> <hour> <minute> <notify>
// Layout 0: updaters before 2.8; 1: from 2.8 on (protected schedule).
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "installer/runner/au_settings_store.h"
#include "platform/tstrings_win.h"

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: auconfig get|set <layout> ...\n");
    return 2;
  }
  const std::string command = tstrings::toUtf8(argv[1]);
  const int layout = std::wcstol(argv[2], nullptr, 0);
  try {
    au::Config config = au::MachineConfig(layout);
    if (command == "get") {
      bool ok = false;
      const au::Schedule schedule = config.getSchedule(&ok);
      const int notify = config.getNotifyType();
      std::printf("frequency=0x%04x hour=%u minute=%u notify=%d ok=%d\n",
                  static_cast<unsigned>(schedule.frequency), static_cast<unsigned>(schedule.hour),
                  static_cast<unsigned>(schedule.minute), notify, ok ? 1 : 0);
      return 0;
    }
    if (command == "set" && argc == 7) {
      au::Schedule schedule;
      schedule.frequency = static_cast<uint32_t>(std::wcstoul(argv[3], nullptr, 0));
      schedule.hour = static_cast<uint32_t>(std::wcstoul(argv[4], nullptr, 0));
      schedule.minute = static_cast<uint32_t>(std::wcstoul(argv[5], nullptr, 0));
      config.setSchedule(schedule);
      config.setNotifyType(std::wcstol(argv[6], nullptr, 0));
      return 0;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  std::fprintf(stderr, "usage: auconfig get|set <layout> ...\n");
  return 2;
}
