// What the launcher sets up before WinMain runs, in this order: the log's
// file name, the process log, and the module name its records carry.
#include "core/base/log.h"

namespace {

struct ProcessStartup {
  ProcessStartup() {
    logFileName();
    processLogSink();
    logModuleName();
  }
};

const ProcessStartup startup;

}  // namespace
