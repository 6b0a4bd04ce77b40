#include "installer/updater.h"

// Not built yet: the updater is not installed.
int ExtractAndInstallUpdater(HMODULE, bool, bool) { return -99; }
