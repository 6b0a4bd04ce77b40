// Installing the product's automatic updater after a successful run.
#pragma once

#include <windows.h>

// The updater installation's result; -99 when it was not attempted.
int ExtractAndInstallUpdater(HMODULE module, bool oemUpdate, bool autoUpdate);
