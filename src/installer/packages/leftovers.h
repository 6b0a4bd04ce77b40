// What older installations leave behind and each run removes: stale base
// images in the patch cache and launcher copies in the system folders.
#pragma once

// Deletes "baseimage<family number>" in the 32-bit and then the 64-bit patch
// cache. A base image that exists but cannot be deleted throws
// VexError<SysError> "DeleteFile failed" (logged).
void RemoveBaseImageCache();

// Deletes the launcher copies "quor.exe", "quorw.exe" and "quorws.exe" of
// version 9 and later, or 8 with a third number of 20 or more, from the
// system folder and, on x64 Windows, from the 32-bit system folder (at the
// next restart when they are in use). Older copies stay; so does a copy
// whose version cannot be read (logged). Never throws for a single file. A
// 32-bit launcher on x64 Windows reaches the real system folder through
// "Sysnative" (its name for the system folder is the 32-bit one).
void RemoveLegacySystemLaunchers();
