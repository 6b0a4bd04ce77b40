#include "installer/shared/services_key.h"

#include "platform/reg_key.h"

namespace services_key {

const char kPath[] = "SOFTWARE\\QuorSoft\\Quor Setup\\Services";

std::optional<std::string> text(const std::string& name) {
  try {
    std::string value = HKLM32.open(kPath).queryString(name, "");
    if (!value.empty()) return value;
  } catch (const RegError&) {
  }
  return std::nullopt;
}

std::optional<unsigned long> positiveNumber(const std::string& name) {
  try {
    const DWORD value = HKLM32.open(kPath).queryDword(name);
    if (value > 0) return value;
  } catch (const RegError&) {
  }
  return std::nullopt;
}

}  // namespace services_key
