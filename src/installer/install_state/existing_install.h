// What earlier installations left behind: the runtime of this version
// already installed (in the view of the launcher's own architecture: 64 when
// it runs as a 64-bit process, else 32) and an older product family.
#pragma once

#include <string>

#include "core/roles/install_state.h"

// The newest installed runtime of the launcher's own architecture is of an
// older family (its first two numbers are smaller than this build's).
bool IsThisAFamilyUpgrade();

// Whether this build may be installed over the same version: Proceed when
// it is not installed, or once it was uninstalled (quietly when `silent`) or
// the uninstall failed; NewerBuildInstalled when the installed build number
// is greater or cannot be read; Refused when a static installation is in
// the way of a run that is not static. Without `uninstall` nothing is
// uninstalled: UninstallPending where the uninstall would run. The caller
// shows the boxes.
roles::ReinstallCheck CheckReinstallCase(bool staticInstall, bool silent, bool uninstall = true);
// This build's version is installed: true with it in `version`.
bool IsSameQPKVersionInstalled(std::string& version);
// The installed build number of `version` (read as atoi reads) is not
// greater than this build's; false also when it cannot be read.
bool IsSameOrOlderBuildInstalled(const std::string& version);
// The static flag of the installed `version` of that architecture; false
// when it is not installed.
bool IsVersionStatic(const std::string& version, bool is64);
// 1 when a static installation of `version` may not be replaced by this
// run, else UninstallExistingQpk's result. `arch` is 32 or 64.
int UninstallSameVersion(const std::string& version, bool staticInstall, bool silent, int arch);
// Uninstalls `version` of `arch` through msiexec when its product code is
// registered: 0 when there was nothing to do or it succeeded, else msiexec's
// code (1627 when it could not be started).
int UninstallExistingQpk(const std::string& version, int arch, bool is64, bool silent);
