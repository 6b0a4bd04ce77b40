// Whether a configuration file that an elevated installation reads can have
// been written by someone else than the machine's administrators and the
// user running the launcher. What the file's security says is gathered on
// Windows; the verdict is taken here.
#pragma once

#include <cstdint>
#include <string>

#include "core/base/file_security.h"

namespace install_config {

constexpr const char* kAdministratorsSid = well_known_sid::kAdministrators;
constexpr const char* kLocalSystemSid = well_known_sid::kLocalSystem;
constexpr const char* kTrustedInstallerSid = well_known_sid::kTrustedInstaller;
constexpr const char* kCreatorOwnerSid = well_known_sid::kCreatorOwner;
constexpr const char* kOwnerRightsSid = well_known_sid::kOwnerRights;

// Access rights that change a file's content or its access list.
constexpr uint32_t kWritingRights = 0x00000002u     // FILE_WRITE_DATA
                                    | 0x00000004u   // FILE_APPEND_DATA
                                    | 0x00040000u   // WRITE_DAC
                                    | 0x00080000u   // WRITE_OWNER
                                    | 0x10000000u   // GENERIC_ALL
                                    | 0x40000000u;  // GENERIC_WRITE

// Empty when only trusted accounts (the administrators, the system, the
// installer service, `currentUserSid`) own and can write the file; else why
// not, for the log.
std::string untrustedFileReason(const FileSecurityFacts& facts, const std::string& currentUserSid);

}  // namespace install_config
