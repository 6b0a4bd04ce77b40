#include "installer/updater.h"

#include "core/base/exit_codes.h"

// Not built yet: the updater is not installed.
int ExtractAndInstallUpdater(HMODULE, bool, bool) { return exit_code::kUpdaterNotAttempted; }
