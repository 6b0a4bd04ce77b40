#include "installer/install_state/existing_install.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "core/base/build_constants.h"
#include "core/base/log.h"
#include "core/removal/product_code.h"
#include "installer/shared/installed_products.h"
#include "installer/shared/msiexec.h"
#include "platform/reg_key.h"
#include "platform/sys_info.h"
#include "platform/tstrings_win.h"

namespace {

// A registry failure's code; a value of the wrong type or size counts as
// invalid data.
int codeOf(const RegError& e) { return e.code() != 0 ? e.code() : ERROR_INVALID_DATA; }

// The launcher's own architecture: 64 when it runs as a 64-bit process.
int ownArch() { return SysInfo::use32BitView() ? 32 : 64; }
// The registry view of its own architecture, named explicitly.
const RegKey& ownView() { return SysInfo::use32BitView() ? HKLM32 : HKLM64; }

// The number atoi reads: blanks, a sign and the leading digits; no digits
// give 0, and a number beyond int's range is held at its end.
int leadingNumber(const std::string& text) {
  errno = 0;
  const long value = std::strtol(text.c_str(), nullptr, 10);
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

}  // namespace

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

roles::ReinstallCheck CheckReinstallCase(bool staticInstall, bool silent, bool uninstall) {
  using roles::ReinstallCheck;
  std::string version;
  if (!IsSameQPKVersionInstalled(version)) return ReinstallCheck::Proceed;
  if (!IsSameOrOlderBuildInstalled(version)) return ReinstallCheck::NewerBuildInstalled;
  if (!uninstall) {
    // What the uninstall would answer without running it: only a static
    // installation in the way of a run that is not static refuses.
    if (IsVersionStatic(version, ownArch() == 64) && !staticInstall) return ReinstallCheck::Refused;
    return ReinstallCheck::UninstallPending;
  }
  if (UninstallSameVersion(version, staticInstall, silent, ownArch()) != 1) {
    return ReinstallCheck::Proceed;
  }
  return ReinstallCheck::Refused;
}

bool IsSameQPKVersionInstalled(std::string& version) {
  const std::string key = std::string(kRuntimesKeyPath) + "\\" + build_constants::kProductVersion;
  try {
    ownView().open(key);
  } catch (const RegError& e) {
    QLOGF(Error, "Error Opening registry key %s: %d", kRuntimesKeyPath, static_cast<int>(e.code()));
    QLOG(Info) << "No same version QPK exists";
    return false;
  }
  version = build_constants::kProductVersion;
  QLOGF(Info, "QPK with same version %s exists on the system", version.c_str());
  return true;
}

bool IsSameOrOlderBuildInstalled(const std::string& version) {
  const std::string keyPath = std::string(kRuntimesKeyPath) + "\\" + version;
  RegKey key;
  try {
    key = ownView().open(keyPath);
  } catch (const RegError& e) {
    QLOGF(Error, "Error Opening registry key %s: %d", keyPath.c_str(), static_cast<int>(e.code()));
    return false;
  }
  std::string text;
  try {
    text = key.queryString("BuildNumber");
  } catch (const RegError& e) {
    QLOGF(Error, "QuorKey.QueryValue(BuildNumber, Value); failed: %d", codeOf(e));
    return false;
  }
  const int existing = leadingNumber(text);
  const int own = build_constants::kBuildNumber;
  if (existing <= own) {
    QLOGF(Info, "Existing build: %d is same/older than current build: %d", existing, own);
    return true;
  }
  QLOGF(Info, "Existing build: %d is newer than current build: %d", existing, own);
  return false;
}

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
  const std::string code = qscrub::QCleaner::getProductGUID(version, arch, false);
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
