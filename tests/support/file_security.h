// Giving a file the security an administrator's tools would. Windows test
// code only.
#pragma once

#include <windows.h>

#include <sddl.h>

#include <string>

#include "platform/tstrings_win.h"

namespace test_support {

// Sets the parts `information` names (DACL_SECURITY_INFORMATION, with
// OWNER_SECURITY_INFORMATION...) of the security of `path` from `sddl`.
inline bool setFileSecurity(const std::string& path, const std::string& sddl,
                            SECURITY_INFORMATION information) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(
          tstrings::toUtf16(sddl).c_str(), SDDL_REVISION_1, &descriptor, nullptr)) {
    return false;
  }
  const bool set =
      SetFileSecurityW(tstrings::toUtf16(path).c_str(), information, descriptor) != FALSE;
  LocalFree(descriptor);
  return set;
}

}  // namespace test_support
