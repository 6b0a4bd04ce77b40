// What the launcher sets up before WinMain runs: the OS level, the log's
// file name, the process log, and the module name its records carry.
#include "platform/process_startup.h"

namespace {

struct ProcessStartup {
  ProcessStartup() { initializeProcessFacts(); }
};

const ProcessStartup startup;

}  // namespace
