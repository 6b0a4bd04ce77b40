// The install flag: the file "QUOR_INSTALL_FLAG" in <user data>\Mox\Quor that
// a launcher holds, exclusively and deleted when closed, for as long as its
// installation runs. Another launcher that cannot delete the file knows that
// an installation is in progress; one that can has removed a flag a crashed
// launcher left behind.
//
// The launcher often runs elevated while the folders lie in the user's own
// profile: "Mox" or "Quor" as a reparse point (a junction or link another
// program of the user planted) is refused before anything is deleted or
// created through it, and the folders are held while the flag is deleted or
// created, so that they cannot be swapped meanwhile.
#pragma once

#include <string>

// The flag's path, creating "Mox" and "Quor" when missing. False (logged)
// when there is no user data folder, a folder cannot be made, is a reparse
// point, or the path exceeds the path limit; `path` is then untouched.
[[nodiscard]] bool GetInstallFlagPath(std::string& path);

// True when another process holds the flag (deleting it fails with access
// denied, a sharing or a lock violation). A flag nobody holds is deleted.
bool IsInstallFlagInUse();

// True when this process now holds the flag: created new, without sharing,
// deleted when closed. False (logged) when it exists or cannot be made.
[[nodiscard]] bool CreateInstallFlag();

// Closes the held flag, which deletes it; does nothing when none is held.
void ReleaseInstallFlag();

// This process holds the flag.
bool IsInstallFlagHeld();
