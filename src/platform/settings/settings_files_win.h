// The Windows side of the settings library: its file system, the security
// of new settings files and the common application data folder.
#pragma once

#include <windows.h>

#include <string>

#include "core/settings/settings_files.h"

namespace settings_platform {

// Wide-character paths, folders, and files replaced in one step with the
// right security. Installed by the process's start-up.
settings_impl::FileSystem& windowsFileSystem();

// "D:(A;;FA;;;BA)(A;;FR;;;<domainUsersSid>)(A;;FR;;;WD)": full access for
// the built-in Administrators, read access for the domain users and for
// Everyone. Without the middle entry when `domainUsersSid` is empty.
std::string newFileSecurityDescriptorText(const std::string& domainUsersSid);

// The descriptor text a new settings file gets: the one above with the
// domain users of this process's user (processAccountDomainUsersSid).
std::string newFileSecurityDescriptorText();

// The string form of the domain users group of `user`'s account domain, or
// an empty text (logged) when the user has no account domain, as the
// system account and the service accounts. Throws settings::Exception 200
// when a security call fails otherwise.
std::string accountDomainUsersSid(PSID user);

// The same for the user of this process's token.
std::string processAccountDomainUsersSid();

// The common application data folder, created when missing; empty (and the
// failure logged) when the system cannot name it.
std::string commonAppDataDir();

}  // namespace settings_platform
