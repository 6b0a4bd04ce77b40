// The Windows Installer product code of an installed runtime version,
// derived from its version and bitness by the fixed rules of each family.
#pragma once

#include <string>

namespace qscrub {

class QCleaner {
 public:
  // `version` is major.minor.micro[_update] (no build); `bitness` 32 or 64.
  // `ffForm` gives the code ending in "FF" that some packages of a version
  // were registered with. Throws VexError<std::runtime_error> "Quor version
  // less than 1.4.2 is not supported", and the version parser's error for a
  // text that is not a version.
  static std::string getProductGUID(const std::string& version, int bitness, bool ffForm);
};

}  // namespace qscrub
