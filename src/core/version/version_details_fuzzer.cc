// Version texts reach the launcher from the registry and from network
// documents. Any text either parses or is refused with std::runtime_error;
// what parses is written back to a text that parses to the same value.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/base/fuzz_check.h"
#include "core/version/version_details.h"

namespace {

void fuzzProductVersion(const std::string& text) {
  QuorVersion version;
  try {
    version.init(text);
  } catch (const std::runtime_error&) {
    return;
  }
  check(version.text() == text);
  check(version[0] > 0 && version[1] > 0 && version[2] >= 0 && version[3] >= 0 && version[4] >= 0);
  const QuorVersion again(toString(version));  // must not throw
  check(again == version);
  check(!(version < again) && !(again < version));
  for (std::size_t k = 2; k <= 4; ++k) {
    const QuorVersion cut = version.truncatedTo(k);
    check(cut < version);
    check(cut.text() == text);
    check(!toString(cut).empty());
  }
  check(!productDisplayName(version, 32).empty());
  check(productDisplayName(version, 64).size() > productDisplayName(version, 32).size());
}

void fuzzDottedVersion(const std::string& text) {
  VersionDetails::Dotted version;
  try {
    version.init(text);
  } catch (const std::runtime_error&) {
    return;
  }
  std::string written;
  for (std::size_t i = 0; i < 4; ++i) {
    check(version[i] >= 0);
    written += (i ? "." : "") + std::to_string(version[i]);
  }
  check(VersionDetails::Dotted(written) == version);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  fuzzProductVersion(text);
  fuzzDottedVersion(text);
  return 0;
}
