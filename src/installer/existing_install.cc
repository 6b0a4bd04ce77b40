/*
 * Inspects and clears what earlier installations left in the registry, and removes an installed
 * copy of this version when this build may replace it. CheckReinstallCase drives that part: it
 * looks for the version's key, compares build numbers, applies the rule for static installations
 * and then runs msiexec. Product key values are accessed in the process's own view, runtimes in
 * the view of the launcher's architecture, and the updater in the 32-bit view. Functions here that
 * open keys catch RegError and answer with a code, a bool or an empty optional.
 * WindowsInstallState offers the same functions to the driver.
 */
#include "installer/existing_install.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "core/base/build_constants.h"
#include "core/base/exit_codes.h"
#include "core/base/log.h"
#include "core/removal/product_code.h"
#include "installer/install_flag.h"
#include "installer/installed_products.h"
#include "installer/msiexec.h"
#include "platform/reg_key.h"
#include "platform/sys_info.h"
#include "platform/tstrings_win.h"

namespace {

constexpr char kProductKey[] = "SOFTWARE\\QuorSoft";
constexpr char kRuntimesKey[] = "SOFTWARE\\QuorSoft\\Quor Runtime Environment";
constexpr char kSilentInstallKey[] = "SOFTWARE\\QuorSoft\\SilentInstall";
constexpr std::size_t kMaxAuVersion = 127;

// A registry failure's code; a value of the wrong type or size counts as
// invalid data.
int codeOf(const RegError& e) { return e.code() != 0 ? e.code() : ERROR_INVALID_DATA; }

// Deletes a status value when it is there; 0, or the error to report.
int clearStatusValue(const RegKey& key, const char* name, const char* failure) {
  // The value is looked up before it is deleted, so a missing one counts as cleared and logs no
  // failure. The lookup accepts any type: a text stored under a name that should hold a number is
  // deleted too.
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
    // When the query throws, nothing is assigned and `value` keeps what the caller put there.
    value = key.queryDword(name);
    return 0;
  } catch (const RegError& e) {
    logit(failure);
    return codeOf(e);
  }
}

// The launcher's own architecture: 64 when it runs as a 64-bit process.
int ownArch() { return SysInfo::use32BitView() ? 32 : 64; }
// The registry view of its own architecture, named explicitly.
const RegKey& ownView() { return SysInfo::use32BitView() ? HKLM32 : HKLM64; }

// The number atoi reads: blanks, a sign and the leading digits; no digits
// give 0, and a number beyond int's range is held at its end.
int leadingNumber(const std::string& text) {
  errno = 0;
  const long value = std::strtol(text.c_str(), nullptr, 10);
  // On Windows long is as wide as int, so strtol itself stops at the limit: "99999999999999999999"
  // gives 2147483647. The comparisons matter where long is wider.
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

}  // namespace

// Both versions are cut to their first two numbers before comparing. For a 9.3.0_17 build, an
// installed 9.2.0_05 becomes 9.2 and makes this an upgrade, while 9.3.0_16 becomes 9.3 and does
// not. Just the newest installation counts, so an old family next to a current one changes
// nothing.
bool IsThisAFamilyUpgrade() {
  const auto latest = latestOf(QuorEnvironment::installedQpk(ownArch()));
  if (!latest) return false;
  const QuorVersion installedFamily = latest->version.truncatedTo(2);
  const QuorVersion ownFamily = QuorVersion(build_constants::kProductVersion).truncatedTo(2);
  if (ownFamily > installedFamily) {
    QLOG(Info) << "This is a Family Upgrade install";
    return true;
  }
  return false;
}

// The order matters: the first check fills `version` for the others, and the build comparison must
// come before the uninstall, or a newer build would be removed. Of the uninstall's results 1 alone
// refuses the run; a failure such as 1603 still proceeds.
ReinstallCheck CheckReinstallCase(bool staticInstall, bool silent) {
  std::string version;
  if (!IsSameQPKVersionInstalled(version)) return ReinstallCheck::Proceed;
  if (!IsSameOrOlderBuildInstalled(version)) return ReinstallCheck::NewerBuildInstalled;
  if (UninstallSameVersion(version, staticInstall, silent, ownArch()) != 1) {
    return ReinstallCheck::Proceed;
  }
  return ReinstallCheck::Refused;
}

bool IsSameQPKVersionInstalled(std::string& version) {
  const std::string key = std::string(kRuntimesKey) + "\\" + build_constants::kProductVersion;
  try {
    // Opened just to learn whether the key exists; the temporary handle is closed at once.
    // `version` is set only after this succeeds.
    ownView().open(key);
  } catch (const RegError& e) {
    QLOGF(Error, "Error Opening registry key %s: %d", kRuntimesKey, static_cast<int>(e.code()));
    QLOG(Info) << "No same version QPK exists";
    return false;
  }
  version = build_constants::kProductVersion;
  QLOGF(Info, "QPK with same version %s exists on the system", version.c_str());
  return true;
}

bool IsSameOrOlderBuildInstalled(const std::string& version) {
  const std::string keyPath = std::string(kRuntimesKey) + "\\" + version;
  RegKey key;
  try {
    key = ownView().open(keyPath);
  } catch (const RegError& e) {
    QLOGF(Error, "Error Opening registry key %s: %d", keyPath.c_str(), static_cast<int>(e.code()));
    return false;
  }
  std::string text;
  try {
    // A build number that cannot be read gives false, which CheckReinstallCase reports as a newer
    // build, so in doubt nothing is uninstalled.
    text = key.queryString("BuildNumber");
  } catch (const RegError& e) {
    QLOGF(Error, "QuorKey.QueryValue(BuildNumber, Value); failed: %d", codeOf(e));
    return false;
  }
  const int existing = leadingNumber(text);
  const int own = build_constants::kBuildNumber;
  // With own build 21, "20" and "21" pass and "22" does not. "b22" has no leading digits, reads as
  // 0 and passes.
  if (existing <= own) {
    QLOGF(Info, "Existing build: %d is same/older than current build: %d", existing, own);
    return true;
  }
  QLOGF(Info, "Existing build: %d is newer than current build: %d", existing, own);
  return false;
}

// A version that is not found answers false, so UninstallSameVersion treats it as not static and
// goes on to the uninstall.
bool IsVersionStatic(const std::string& version, bool is64) {
  const auto found = findByVersion(QuorEnvironment::installedQpk(is64 ? 64 : 32), version);
  if (found) return found->isStatic;
  QLOG(Error) << "cannot find QPK: " << version;
  return false;
}

int UninstallSameVersion(const std::string& version, bool staticInstall, bool silent, int arch) {
  // A static installation may only be replaced by another static one.
  if (IsVersionStatic(version, arch == 64) && !staticInstall) return 1;
  return UninstallExistingQpk(version, arch, arch == 64, silent);
}

int UninstallExistingQpk(const std::string& version, int arch, bool is64, bool silent) {
  // The product code is computed from version and architecture, not looked up. For 9.3.0_17 the
  // codes of the two architectures differ in the digits 64 and 32 near the end.
  const std::string code = qscrub::QCleaner::getProductGUID(version, arch, false);
  // A version key without an installer registration leaves msiexec nothing to remove; 0 lets the
  // caller carry on.
  if (!IsProductRegistered(code, is64)) {
    QLOG(Error) << "GUID not found" << code << ":" << GetLastError();
    return 0;
  }
  const int result = RunMsiexecUninstall(code, version, silent);
  if (result != 0) {
    QLOG(Error) << "Uninstall existing QPK failed" << code << ":" << result;
  }
  return result;
}

int SetSilentInstallMarker() {
  try {
    // Opening for writing creates the key if needed, and the key's existence is the whole marker.
    // An existing marker is no error.
    HKLM.open(kSilentInstallKey, RegKey::Write);
    return 0;
  } catch (const RegError&) {
    return exit_code::kInstallFailure;
  }
}

void RemoveSilentInstallMarker() {
  if (!HKLM.exists(kSilentInstallKey)) return;
  try {
    // Keys are deleted by name through their parent, hence the open on the product key. That key
    // stays, even if it is now empty.
    HKLM.open(kProductKey, RegKey::Modify).deleteSubkey("SilentInstall");
  } catch (const RegError&) {
    // The package finds a marker of a silent run; the next run removes it.
  }
}

bool ClearInstallStatus() {
  RegKey software;
  RegKey product;
  try {
    // The parent is kept open because the product key may have to be deleted through it further
    // down.
    software = HKLM.open("Software");
    product = software.open("QuorSoft", RegKey::Modify);
  } catch (const RegError&) {
    return false;
  }
  try {
    // A missing value is no failure: the function returns true whenever the product key could be
    // opened.
    product.deleteValue("InstallStatus");
  } catch (const RegError&) {
    // Not there: nothing to clear.
  }
  try {
    if (product.isEmpty()) {
      // The handle is closed first, since Windows keeps a deleted key around until its last open
      // handle is closed. Subkeys count as content too, so a product key that still has a runtime
      // below it stays.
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
    data = HKLM.open(kProductKey).queryValue(name);
  } catch (const RegError&) {
    return false;
  }
  // Expandable texts are accepted but not expanded: "%TEMP%" comes back as written.
  if (data.type != REG_SZ && data.type != REG_EXPAND_SZ) return false;
  // The size is in bytes: "reinstall" with its zero takes 20 bytes and gives 10 characters. An
  // empty text is just its zero, gives 1 and is rejected below.
  std::wstring text(data.data.size() / sizeof(wchar_t), L'\0');
  if (!text.empty()) memcpy(&text[0], data.data.data(), text.size() * sizeof(wchar_t));
  // Only texts that end in their zero and hold no other are taken.
  if (text.size() < 2 || text.back() != L'\0') return false;
  // The closing zero has to go before the search for an inner one, which would otherwise find it
  // every time.
  text.pop_back();
  if (text.find(L'\0') != std::wstring::npos) return false;
  value = tstrings::toUtf8(text);
  return true;
}

int ClearMSIStatus() {
  RegKey product;
  try {
    product = HKLM.open(kProductKey, RegKey::Modify);
  } catch (const RegError& e) {
    // No product key means there is no status to clear, which counts as success. GetMSIStatus
    // reports the same situation as an error.
    if (e.code() == ERROR_FILE_NOT_FOUND) {
      logit("Could not find HKEY_LOCAL_MACHINE, SOFTWARE\\QuorSoft registry key.");
      return 0;
    }
    logit("Could not open HKEY_LOCAL_MACHINE, SOFTWARE\\QuorSoft registry key.");
    return codeOf(e);
  }
  const int r1 = clearStatusValue(product, "MSIStatusError",
                                  "Could not delete MSIStatusError registry value.");
  // The second value is cleared even when the first one failed; the first failure's code is the
  // one returned.
  const int r2 = clearStatusValue(product, "MSIStatusExtendedError",
                                  "Could not delete MSIStatusExtendedError registry value.");
  return r1 != 0 ? r1 : r2;
}

int GetMSIStatus(DWORD& error, DWORD& extendedError) {
  RegKey product;
  try {
    product = HKLM.open(kProductKey);
  } catch (const RegError& e) {
    logit("Could not open the registry key.");
    return codeOf(e);
  }
  const int r1 = readStatusValue(product, "MSIStatusError",
                                 "Could not get MSIStatusError registry value.", error);
  // Read even if the first value failed, so `extendedError` may be filled although the result is
  // not 0.
  const int r2 =
      readStatusValue(product, "MSIStatusExtendedError",
                      "Could not get MSIStatusExtendedError registry value.", extendedError);
  return r1 != 0 ? r1 : r2;
}

std::optional<std::string> InstalledUpdaterVersion() {
  // Catches std::exception and not just RegError, so a failure of another kind while reading also
  // counts as no updater. A version that is too long is cut, not rejected.
  try {
    std::string version = HKLM32.open("SOFTWARE\\QuorSoft\\Auto Update").queryString("AUVersion");
    if (version.size() > kMaxAuVersion) version.resize(kMaxAuVersion);
    return version;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<std::string> WindowsInstallState::latestOtherVersion() {
  std::string version;
  if (!GetLatestQpkKey(version)) return std::nullopt;
  return version;
}

std::optional<std::string> WindowsInstallState::installStatus() {
  std::string status;
  if (!GetProductValue("InstallStatus", status)) return std::nullopt;
  return status;
}

RegistryResult WindowsInstallState::clearMsiStatus() {
  const int code = ClearMSIStatus();
  // The code is taken first. The last error is whatever the thread holds after the call, so
  // success is to be judged by the code.
  return {code, static_cast<unsigned>(GetLastError())};
}

RegistryResult WindowsInstallState::readMsiStatus(MsiStatus& status) {
  // The locals start with the current status, so a value that cannot be read leaves its field as
  // it was.
  DWORD error = status.error;
  DWORD extendedError = status.extendedError;
  const int code = GetMSIStatus(error, extendedError);
  // Fetched directly after the read, before any other call can change the thread's last error.
  const unsigned lastError = GetLastError();
  status.error = error;
  status.extendedError = extendedError;
  return {code, lastError};
}
