// Uninstalling one out-of-date runtime with msiexec.
#pragma once

#include <string>

namespace qscrub {

class QuorScrub {
 public:
  // Uninstalls the runtime of `version` (major.minor.micro_update, no build)
  // in the 64-bit (`is64`) or 32-bit view: by its plain product code, then,
  // from 1.6.0_10 on, by those product codes of its updates from its own
  // down to 0 that the system knows as installed (the installer's product
  // state, or an uninstall registration). A version whose runtime key is
  // missing fails with exit code 0 and runs nothing. `exitCode` is the
  // successful command's, else the first that failed for another reason than
  // an unknown product (1605), else the last one's.
  static bool uninstallQPKVersion(const std::string& version, bool is64, int& exitCode);
};

// The exit code when msiexec could not be started at all.
constexpr int kMsiexecNotStarted = -1;

// "<msiexec> REBOOT=Suppress /x <code> /qn", msiexec by its full path. True
// for the exit codes 0 and 3010. The product's uninstall registration is
// deleted only when msiexec answered 0, 3010 or 1605 (nothing left to
// remove): after any other answer the product is still installed. When
// msiexec cannot be started, "Cannot execute msiexec.exe" is appended to
// %TEMP%\QuorScrub.log and the result is false with kMsiexecNotStarted.
// `msiexecPath` empty: the system's msiexec.
bool uninstallProductCode(const std::string& productCode, int& exitCode,
                          const std::string& msiexecPath = std::string());

}  // namespace qscrub
