#include "removal/quor_scrub.h"

#include <windows.h>

#include <msi.h>

#include "core/base/log.h"
#include "core/base/tstrings.h"
#include "core/removal/product_code.h"
#include "core/version/version_details.h"
#include "installer/shared/installed_products.h"
#include "installer/shared/msiexec.h"
#include "installer/shared/time_limits.h"
#include "platform/dll.h"
#include "platform/executor.h"
#include "platform/file_utils.h"
#include "platform/reg_key.h"
#include "platform/sys_error.h"
#include "platform/sys_info.h"
#include "platform/tstrings_win.h"

namespace qscrub {

namespace {

constexpr char kUninstallKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

// Appends the note to QuorScrub.log in the temporary folder.
void noteNotStarted() {
  std::string folder = SysInfo::getTempDir();
  if (folder.empty()) folder = "%TEMP%";
  // A failure is logged by the writing.
  (void)FileUtils::writeFile(folder + "\\QuorScrub.log", "Cannot execute msiexec.exe", true);
}

// Whether the system knows the product as installed: the installer's own
// answer, or its uninstall registration in either view.
bool isProductInstalled(const std::string& productCode) {
  if (HKLM64.exists(kUninstallKey + productCode) || HKLM32.exists(kUninstallKey + productCode)) {
    return true;
  }
  try {
    using QueryProductStateWFn = INSTALLSTATE WINAPI(LPCWSTR);
    static const Dll msi = Dll::fromSystemFolder("msi.dll");
    static const DllFunction<QueryProductStateWFn> queryProductState(msi, "MsiQueryProductStateW");
    return queryProductState()(tstrings::toUtf16(productCode).c_str()) == INSTALLSTATE_DEFAULT;
  } catch (...) {
    LOG_CURRENT_EXCEPTION();
    return false;
  }
}

// The installer's answer for a product it does not know.
constexpr int kUnknownProduct = ERROR_UNKNOWN_PRODUCT;

}  // namespace

bool uninstallProductCode(const std::string& productCode, int& exitCode,
                          const std::string& msiexecPath) {
  std::string msiexec = msiexecPath;
  bool started = false;
  if (!msiexec.empty() || GetMsiexecPath(msiexec)) {
    Executor executor(msiexec);
    executor.setArguments("REBOOT=Suppress /x " + productCode + " /qn");
    executor.setWait(true);
    // An uninstall that never ends holds no one up: the version stays.
    executor.setWaitLimit(time_limits::waitMs(time_limits::uninstall()));
    const DWORD code = executor.exec();
    started = executor.started();
    if (started) exitCode = static_cast<int>(code);
  }
  if (!started) {
    // The run goes on without this removal: the launcher's own exit code
    // must still tell what the installation did.
    QLOG(Error) << "Cannot execute msiexec.exe";
    noteNotStarted();
    exitCode = kMsiexecNotStarted;
    return false;
  }
  if (exitCode == 0 || exitCode == 3010 || exitCode == 1605) {
    try {
      HKLM.open(kUninstallKey, RegKey::Modify).deleteSubkey(productCode);
    } catch (const RegError&) {
      // Gone already, or not ours to delete: nothing depends on it.
    }
  }
  return exitCode == 0 || exitCode == 3010;
}

bool QuorScrub::uninstallQPKVersion(const std::string& version, bool is64, int& exitCode) {
  exitCode = 0;
  const int bitness = is64 ? 64 : 32;
  bool success = false;
  if ((is64 ? HKLM64 : HKLM32).exists(std::string(kRuntimesKeyPath) + "\\" + version)) {
    const QuorVersion parsed(version);
    const QuorVersion first("1.4.2");
    const QuorVersion ffFrom("1.6.0_10");
    success = uninstallProductCode(QCleaner::getProductGUID(version, bitness, false), exitCode);
    if (!success && !(first <= parsed && parsed < ffFrom)) {
      // The version's first real answer is what the report carries: a later
      // code's "unknown product" says nothing about it.
      int answer = exitCode;
      const std::string base = toString(parsed.truncatedTo(3));
      // Not after a time-out: that uninstall may still run. Only codes the
      // system has installed are handed to msiexec.
      for (int n = parsed[QuorVersionDetails::kUpdate];
           n >= 0 && !success && exitCode != ERROR_TIMEOUT; --n) {
        const std::string code =
            QCleaner::getProductGUID(base + "_" + std::to_string(n), bitness, true);
        if (!isProductInstalled(code)) continue;
        success = uninstallProductCode(code, exitCode);
        if (success || answer == kUnknownProduct) answer = exitCode;
      }
      exitCode = answer;
    }
  }
  if (success) {
    QLOGF(Info, "%s %dbit successfully uninstalled", version.c_str(), bitness);
  } else {
    LOG_FAILED_CALL(tstrings::format("Failed to uninstall %s %dbit", version.c_str(), bitness),
                    sysErrorText(static_cast<DWORD>(exitCode)));
  }
  return success;
}

}  // namespace qscrub
