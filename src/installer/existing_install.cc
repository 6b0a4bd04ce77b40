#include "installer/existing_install.h"

// Not built yet. Until then every check reports a machine without earlier
// installations: no flag in use, nothing to clear, nothing to repeat.

bool IsInstallFlagInUse() { return false; }
bool CreateInstallFlag() { return true; }
void ReleaseInstallFlag() {}
int SetSilentInstallMarker() { return 0; }
void RemoveSilentInstallMarker() {}
bool ClearInstallStatus() { return false; }
bool GetProductValue(const std::string&, std::string&) { return false; }
int ClearMSIStatus() { return 0; }
int GetMSIStatus(DWORD& error, DWORD& extendedError) {
  error = 0;
  extendedError = 0;
  return 0;
}
bool IsThisAFamilyUpgrade() { return false; }
int CheckReinstallCase(bool, bool) { return 1; }
