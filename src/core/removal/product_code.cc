/*
 * Builds the product code from a prefix picked by version range, then the version's digits and a
 * suffix. The branches run from the oldest versions up, so each may rely on the earlier ones
 * having failed.
 */
#include "core/removal/product_code.h"

#include <stdexcept>

#include "core/base/tstrings.h"
#include "core/base/vex_error.h"
#include "core/version/version_details.h"

namespace qscrub {

std::string QCleaner::getProductGUID(const std::string& version, int bitness, bool ffForm) {
  using namespace QuorVersionDetails;
  const QuorVersion v(version);
  if (v < QuorVersion("1.4.2")) {
    VEX_THROW(std::runtime_error, "Quor version less than 1.4.2 is not supported");
  }
  const int update = v[kUpdate];
  const std::string bits = std::to_string(bitness);
  const bool beforeSix10 = v < QuorVersion("1.6.0_10");
  std::string prefix;
  if (v < QuorVersion("1.5.0")) {
    prefix = "4D92E6B1-7A05-22C8-B39F-51C7E2";
  } else if (beforeSix10) {
    // The bitness takes the place of the first two digits: 64 gives 6492E6B1.
    prefix = bits + "92E6B1-7A05-22C8-B39F-51C7E2";
  } else if (update >= 100) {
    // A three-digit update takes the room of the digit that the prefixes below put before the
    // bitness.
    prefix = "7E3B91C5-62AD-4F08-9B1E-3A" + bits;
  } else if (v[kMinor] == 7 && update >= 60 && update <= 71) {
    prefix = "7E3B91C5-62AD-4F08-9B1E-3A0" + bits;
  } else {
    prefix = "7E3B91C5-62AD-4F08-9B1E-3A8" + bits;
  }
  const char* suffix = ffForm ? "FF" : beforeSix10 ? "0" : "F0";
  return tstrings::format("{%s%d%d%d%02d%s}", prefix.c_str(), v[kMajor], v[kMinor], v[kMicro],
                          update, suffix);
}

}  // namespace qscrub
