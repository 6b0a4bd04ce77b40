// What earlier installations left behind: the install flag, the silent-run
// marker and the status values the package writes under the product key.
#pragma once

#include <windows.h>

#include <string>

bool IsInstallFlagInUse();
bool CreateInstallFlag();
void ReleaseInstallFlag();
int SetSilentInstallMarker();
void RemoveSilentInstallMarker();
bool ClearInstallStatus();
bool GetProductValue(const std::string& name, std::string& value);
int ClearMSIStatus();
int GetMSIStatus(DWORD& error, DWORD& extendedError);
bool IsThisAFamilyUpgrade();
// 1 go on, 0 a newer build is installed, -1 refuse; may end the process.
int CheckReinstallCase(bool staticInstall, bool silent);
