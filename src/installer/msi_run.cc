#include "installer/msi_run.h"

#include "core/base/log.h"

// Not built yet: the package is not run, which is reported as the failure it is.
int ExecCommand(msi::ActionData&) {
  constexpr int kInstallFailure = 1603;
  QLOG(Error) << "The installer run is not available in this build";
  return kInstallFailure;
}
