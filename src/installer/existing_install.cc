#include "installer/existing_install.h"

#include "core/base/log.h"
#include "platform/dll.h"
#include "platform/win_handles.h"

namespace {

constexpr char kProductKey[] = "SOFTWARE\\QuorSoft";
constexpr REGSAM kReadCreateSet = KEY_READ | KEY_CREATE_SUB_KEY | KEY_SET_VALUE;

// Reads a 4-byte value; the result of RegQueryValueExA.
LONG queryDword(HKEY key, const char* name, DWORD& value) {
  DWORD data = 0;
  DWORD size = sizeof data;
  LONG result =
      RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&data), &size);
  if (result == ERROR_SUCCESS) value = data;
  return result;
}

// Deletes a status value when it is there; 0, or the error to report.
LONG clearStatusValue(HKEY key, const char* name, const char* failure) {
  DWORD ignored = 0;
  LONG query = queryDword(key, name, ignored);
  if (query == ERROR_FILE_NOT_FOUND) return 0;
  if (query != ERROR_SUCCESS && query != ERROR_MORE_DATA) return query;
  LONG deleted = RegDeleteValueA(key, name);
  if (deleted != ERROR_SUCCESS) logit(failure);
  return deleted;
}

LONG closeKey(HKEY key) { return RegCloseKey(key); }

}  // namespace

// Not built yet: the install flag and the reinstall checks report a machine
// without a running or earlier installation.
bool IsInstallFlagInUse() { return false; }
bool CreateInstallFlag() { return true; }
void ReleaseInstallFlag() {}
bool IsThisAFamilyUpgrade() { return false; }
int CheckReinstallCase(bool, bool) { return 1; }

int SetSilentInstallMarker() {
  HKEY key = nullptr;
  LONG result = RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\QuorSoft\\SilentInstall", 0,
                                nullptr, REG_OPTION_NON_VOLATILE, kReadCreateSet, nullptr, &key,
                                nullptr);
  if (result != ERROR_SUCCESS) return ERROR_INSTALL_FAILURE;
  closeRegHandle(key);
  return 0;
}

void RemoveSilentInstallMarker() {
  HKEY marker = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\QuorSoft\\SilentInstall", 0, KEY_READ,
                    &marker) != ERROR_SUCCESS) {
    return;
  }
  closeRegHandle(marker);
  HKEY product = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kProductKey, 0, kReadCreateSet, &product) !=
      ERROR_SUCCESS) {
    return;
  }
  AutoRegHandle holder(product);
  // RegDeleteKeyExA exists from XP x64 on; the 32-bit XP has only one view.
  using DeleteKeyExFn = LONG WINAPI(HKEY, LPCSTR, REGSAM, DWORD);
  Dll advapi32 = Dll::fromSystemFolder("advapi32.dll");
  DllFunction<DeleteKeyExFn> deleteKeyEx(advapi32, "RegDeleteKeyExA");
  if (deleteKeyEx) {
    deleteKeyEx()(product, "SilentInstall", 0, 0);
  } else {
    RegDeleteKeyA(product, "SilentInstall");
  }
}

bool ClearInstallStatus() {
  HKEY software = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software", 0, KEY_READ, &software) != ERROR_SUCCESS) {
    return false;
  }
  AutoRegHandle softwareHolder(software);
  HKEY product = nullptr;
  if (RegOpenKeyExA(software, "QuorSoft", 0, kReadCreateSet, &product) != ERROR_SUCCESS) {
    return false;
  }
  AutoRegHandle productHolder(product);
  RegDeleteValueA(product, "InstallStatus");
  DWORD subkeys = 0, values = 0;
  if (RegQueryInfoKeyA(product, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values,
                       nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS &&
      subkeys == 0 && values == 0) {
    productHolder.reset();
    RegDeleteKeyA(software, "QuorSoft");
  }
  return true;
}

bool GetProductValue(const std::string& name, std::string& value) {
  HKEY software = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software", 0, KEY_READ, &software) != ERROR_SUCCESS) {
    return false;
  }
  AutoRegHandle softwareHolder(software);
  HKEY product = nullptr;
  if (RegOpenKeyExA(software, "QuorSoft", 0, KEY_READ, &product) != ERROR_SUCCESS) return false;
  AutoRegHandle productHolder(product);
  DWORD type = 0;
  DWORD size = 0;
  if (RegQueryValueExA(product, name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
      (type != REG_SZ && type != REG_EXPAND_SZ) || size == 0) {
    return false;
  }
  std::string data(size, '\0');
  if (RegQueryValueExA(product, name.c_str(), nullptr, &type,
                       reinterpret_cast<BYTE*>(&data[0]), &size) != ERROR_SUCCESS ||
      size == 0 || size > data.size() || data[size - 1] != '\0') {
    // Only texts that end in a zero are taken.
    return false;
  }
  data.resize(size - 1);
  if (data.empty() || data.find('\0') != std::string::npos) return false;
  value = data;
  return true;
}

int ClearMSIStatus() {
  HKEY product = nullptr;
  LONG opened = RegOpenKeyExA(HKEY_LOCAL_MACHINE, kProductKey, 0, KEY_ALL_ACCESS, &product);
  if (opened == ERROR_FILE_NOT_FOUND) {
    logit("Could not find HKEY_LOCAL_MACHINE, SOFTWARE\\QuorSoft registry key.");
    return 0;
  }
  if (opened != ERROR_SUCCESS) {
    logit("Could not open HKEY_LOCAL_MACHINE, SOFTWARE\\QuorSoft registry key.");
    return opened;
  }
  LONG r1 = clearStatusValue(product, "MSIStatusError",
                             "Could not delete MSIStatusError registry value.");
  LONG r2 = clearStatusValue(product, "MSIStatusExtendedError",
                             "Could not delete MSIStatusExtendedError registry value.");
  LONG r3 = closeKey(product);
  return r1 != 0 ? r1 : r2 != 0 ? r2 : r3;
}

int GetMSIStatus(DWORD& error, DWORD& extendedError) {
  HKEY product = nullptr;
  LONG opened = RegOpenKeyExA(HKEY_LOCAL_MACHINE, kProductKey, 0, KEY_READ, &product);
  if (opened != ERROR_SUCCESS) {
    logit("Could not open the registry key.");
    return opened;
  }
  LONG r1 = queryDword(product, "MSIStatusError", error);
  if (r1 != ERROR_SUCCESS) logit("Could not get MSIStatusError registry value.");
  LONG r2 = queryDword(product, "MSIStatusExtendedError", extendedError);
  if (r2 != ERROR_SUCCESS) logit("Could not get MSIStatusExtendedError registry value.");
  LONG r3 = closeKey(product);
  return r1 != 0 ? r1 : r2 != 0 ? r2 : r3;
}
