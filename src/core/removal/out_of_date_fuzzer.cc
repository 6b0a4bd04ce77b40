// The latest-version document comes from the network. Whatever it says, the
// families read from it either come out or the version parser refuses a
// text; the classification never offers the launcher's own release, keeps
// only versions below their family's baseline, and sorts them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/base/fuzz_check.h"
#include "core/removal/out_of_date.h"

namespace {

InstalledVersion entry(const char* version, int bitness) {
  InstalledVersion v;
  v.version = QuorVersion(version);
  v.bitness = bitness;
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string document(reinterpret_cast<const char*>(data), size);
  FamilyMap families;
  try {
    families = readFamilies(document);
  } catch (const std::exception&) {
    return 0;
  }
  const QuorVersion own("1.8.0_20-b05");
  std::vector<InstalledVersion> installed = {entry("1.8.0_20-b04", 32), entry("1.8.0_20-b05", 64),
                                             entry("1.8.0_10-b01", 32), entry("1.7.0_80-b15", 64),
                                             entry("1.6.0_45-b06", 32), entry("1.9.0_01-b01", 64)};
  for (const auto& family : families) {
    for (const QuorVersion* v : {&family.second.id, &family.second.latest, &family.second.baseline,
                                 &family.second.min, &family.second.max}) {
      InstalledVersion extra;
      extra.version = *v;
      installed.push_back(extra);
    }
  }
  const std::vector<InstalledVersion> found = outOfDateVersions(families, own, installed);
  check(found.size() <= installed.size());
  for (std::size_t i = 0; i < found.size(); ++i) {
    const InstalledVersion& v = found[i];
    check(!(v.version[0] == 1 && v.version[1] == 8 && v.version[2] == 0 && v.version[3] == 20));
    const auto family = findFamily(families, v.version);
    check(family && v.version < family->baseline);
    check(v.preselected == isPreselected(families, v.version));
    if (i > 0) check(!(v.version < found[i - 1].version));
  }
  return 0;
}
