// What the launcher sets up before WinMain runs, first of all its static
// initialisers: the library search restricted to the system folder, then
// the OS level, the log's file name, the process log, and the module name
// its records carry.
#include "platform/process_startup.h"
#include "platform/library_search.h"

namespace {

struct ProcessStartup {
  ProcessStartup() {
    const LibrarySearchRestriction restriction = restrictLibrarySearch();
    initializeProcessFacts();
    logLibrarySearchRestriction(restriction);
  }
};

// Before the other static initialisers of the program, which may load
// libraries.
__attribute__((init_priority(101))) const ProcessStartup startup;

}  // namespace
