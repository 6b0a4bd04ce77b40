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

// "O:BAD:P(A;;FA;;;BA)(A;;FA;;;SY)(A;;FR;;;<domainUsersSid>)(A;;FR;;;WD)":
// owned by the built-in Administrators, full access for them and the
// system, read access for the domain users and for Everyone, nothing
// inherited from the folder. Without the domain users' entry when
// `domainUsersSid` is empty. A run that may not name the Administrators as
// owner (one without administrator rights) leaves the owner out.
std::string newFileSecurityDescriptorText(const std::string& domainUsersSid);

// The descriptor text a new settings file gets: the one above with the
// domain users of this process's user (processAccountDomainUsersSid).
std::string newFileSecurityDescriptorText();

// The same for a new folder above a settings file, its entries inherited by
// what is made in it, the readers' with traversal: "O:BAD:P(A;OICI;FA;;;BA)
// (A;OICI;FA;;;SY)(A;OICI;FRFX;;;<domainUsersSid>)(A;OICI;FRFX;;;WD)".
std::string newFolderSecurityDescriptorText(const std::string& domainUsersSid);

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
