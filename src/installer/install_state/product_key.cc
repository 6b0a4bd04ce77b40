#include "installer/install_state/product_key.h"

#include "core/base/exit_codes.h"
#include "core/base/log.h"
#include "platform/browsers.h"
#include "platform/reg_key.h"
#include "platform/tstrings_win.h"

const char kProductKeyPath[] = "SOFTWARE\\QuorSoft";

namespace {

constexpr char kSilentInstallSubkey[] = "SilentInstall";
constexpr std::size_t kMaxInstallStatus = 511;

std::string silentInstallKey() {
  return std::string(kProductKeyPath) + "\\" + kSilentInstallSubkey;
}

// A registry failure's code; a value of the wrong type or size counts as
// invalid data.
int codeOf(const RegError& e) { return e.code() != 0 ? e.code() : ERROR_INVALID_DATA; }

// Deletes a status value when it is there; 0, or the error to report.
int clearStatusValue(const RegKey& key, const char* name, const char* failure) {
  try {
    (void)key.queryValue(name);
  } catch (const RegError& e) {
    return e.code() == ERROR_FILE_NOT_FOUND ? 0 : codeOf(e);
  }
  try {
    key.deleteValue(name);
  } catch (const RegError& e) {
    logit(failure);
    return codeOf(e);
  }
  return 0;
}

// Reads a status value; 0, or the error (logged).
int readStatusValue(const RegKey& key, const char* name, const char* failure, DWORD& value) {
  try {
    value = key.queryDword(name);
    return 0;
  } catch (const RegError& e) {
    logit(failure);
    return codeOf(e);
  }
}

// A restart request of the package: true with the view it was found in.
bool restartRequested(const char* name, uint32_t& view) {
  std::string value;
  REGSAM found = 0;
  if (!GetRegValueOfStringType(name, kProductKeyPath, value, &found)) return false;
  view = static_cast<uint32_t>(found);
  return true;
}

}  // namespace

int SetSilentInstallMarker() {
  try {
    HKLM.open(silentInstallKey(), RegKey::Write);
    return 0;
  } catch (const RegError&) {
    return exit_code::kInstallFailure;
  }
}

void RemoveSilentInstallMarker() {
  if (!HKLM.exists(silentInstallKey())) return;
  try {
    HKLM.open(kProductKeyPath, RegKey::Modify).deleteSubkey(kSilentInstallSubkey);
  } catch (const RegError&) {
    // The package finds a marker of a silent run; the next run removes it.
  }
}

bool ClearInstallStatus() {
  RegKey software;
  RegKey product;
  try {
    software = HKLM.open("Software");
    product = software.open("QuorSoft", RegKey::Modify);
  } catch (const RegError&) {
    return false;
  }
  try {
    product.deleteValue("InstallStatus");
  } catch (const RegError&) {
    // Not there: nothing to clear.
  }
  try {
    if (product.isEmpty()) {
      product.close();
      software.deleteSubkey("QuorSoft");
    }
  } catch (const RegError&) {
    // An empty product key left behind does no harm.
  }
  return true;
}

bool GetProductValue(const std::string& name, std::string& value) {
  RegKey::Value data;
  try {
    data = HKLM.open(kProductKeyPath).queryValue(name);
  } catch (const RegError&) {
    return false;
  }
  if (data.type != REG_SZ && data.type != REG_EXPAND_SZ) return false;
  std::wstring text(data.data.size() / sizeof(wchar_t), L'\0');
  if (!text.empty()) memcpy(&text[0], data.data.data(), text.size() * sizeof(wchar_t));
  // Only texts that end in their zero and hold no other are taken.
  if (text.size() < 2 || text.back() != L'\0') return false;
  text.pop_back();
  if (text.find(L'\0') != std::wstring::npos) return false;
  value = tstrings::toUtf8(text);
  return true;
}

int ClearMSIStatus() {
  RegKey product;
  try {
    product = HKLM.open(kProductKeyPath, RegKey::Modify);
  } catch (const RegError& e) {
    if (e.code() == ERROR_FILE_NOT_FOUND) {
      logit("Could not find HKEY_LOCAL_MACHINE, SOFTWARE\\QuorSoft registry key.");
      return 0;
    }
    logit("Could not open HKEY_LOCAL_MACHINE, SOFTWARE\\QuorSoft registry key.");
    return codeOf(e);
  }
  const int r1 = clearStatusValue(product, "MSIStatusError",
                                  "Could not delete MSIStatusError registry value.");
  const int r2 = clearStatusValue(product, "MSIStatusExtendedError",
                                  "Could not delete MSIStatusExtendedError registry value.");
  return r1 != 0 ? r1 : r2;
}

int GetMSIStatus(DWORD& error, DWORD& extendedError) {
  RegKey product;
  try {
    product = HKLM.open(kProductKeyPath);
  } catch (const RegError& e) {
    logit("Could not open the registry key.");
    return codeOf(e);
  }
  const int r1 = readStatusValue(product, "MSIStatusError",
                                 "Could not get MSIStatusError registry value.", error);
  const int r2 =
      readStatusValue(product, "MSIStatusExtendedError",
                      "Could not get MSIStatusExtendedError registry value.", extendedError);
  return r1 != 0 ? r1 : r2;
}

std::optional<std::string> ReadInstallStatus() {
  std::string status;
  if (!GetProductValue("InstallStatus", status)) return std::nullopt;
  if (status.size() > kMaxInstallStatus) status.resize(kMaxInstallStatus);
  return status;
}

void RecordDecline() {
  try {
    // The 32-bit view, as the shipped launcher sees the product key.
    HKLM32.open(kProductKeyPath, RegKey::Write).setString("InstallStatus", "decline");
  } catch (const std::exception& e) {
    QLOG(Error) << "Cannot record the decline: " << e.what();
  }
}

roles::RestartRequests ReadRestartRequests() {
  roles::RestartRequests requests;
  requests.firefox = restartRequested("FIREFOXRESTART", requests.firefoxView);
  requests.internetExplorer = restartRequested("IERESTART", requests.internetExplorerView);
  return requests;
}

void DeleteProductValue(const std::string& valueName, REGSAM view) {
  const RegKey& root = view == KEY_WOW64_32KEY ? HKLM32 : view == KEY_WOW64_64KEY ? HKLM64 : HKLM;
  try {
    root.open(kProductKeyPath, RegKey::Modify).deleteValue(valueName);
  } catch (const RegError&) {
    // Nothing to delete, or not allowed to: the request stays.
  }
}

void DeleteRestartRequests(const roles::RestartRequests& requests) {
  if (requests.internetExplorer) DeleteProductValue("IERESTART", requests.internetExplorerView);
  if (requests.firefox) DeleteProductValue("FIREFOXRESTART", requests.firefoxView);
}
