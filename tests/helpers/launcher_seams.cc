// Linked into the scripted launcher only (tools/quor-setup-scripted.exe): the
// launcher itself with two seams for what a scenario cannot arrange in a
// prefix. QUOR_AS_32_BIT_PROCESS gives it the system facts of the shipped
// launcher, and QUOR_PICKED_FOLDER the folder the destination page's
// browser picks (Wine's folder browser cannot be driven). Its pages are the
// launcher's own: the scenarios of the pages walk them in the browser
// stand-in (tests/browser_standin).
#include <windows.h>

#include <string>

#include "core/base/log.h"
#include "platform/security.h"
#include "platform/sys_info.h"
#include "platform/tstrings_win.h"
#include "ui/wizard_dialogs.h"

namespace {

// QUOR_AS_32_BIT_PROCESS=1: the launcher sees the system facts of the shipped
// 32-bit launcher on 64-bit Windows (WOW64), as the unit tests' seam does.
struct As32BitProcess {
  As32BitProcess() {
    wchar_t value[8];
    const DWORD length = GetEnvironmentVariableW(L"QUOR_AS_32_BIT_PROCESS", value, 8);
    if (length != 1 || value[0] != L'1') return;
    static SysInfo::BitnessFacts wow64(PROCESSOR_ARCHITECTURE_AMD64, TRUE);
    new SysInfo::ScopedSystemFacts(wow64);
  }
};

const As32BitProcess as32BitProcess;

// QUOR_PICKED_FOLDER=<folder>: the destination page's Change button gets
// that folder, as if picked in the system's folder browser, and the log
// says where the browser would have started.
struct PickedFolder {
  PickedFolder() {
    wchar_t value[MAX_PATH];
    const DWORD length = GetEnvironmentVariableW(L"QUOR_PICKED_FOLDER", value, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return;
    const std::string picked = tstrings::toUtf8(std::wstring(value, length));
    new ui::ScopedFolderPicker([picked](HWND, std::string& folder) {
      logit("Folder browser starts at " + folder);
      folder = picked;
      return true;
    });
  }
};

const PickedFolder pickedFolder;

// QUOR_WINE_OWNERS=1: files have the owners Windows would give them, where
// Wine names one account for all (ScopedWineOwners): what the launcher, the
// installers and the prefix's own Unix user made belongs to the
// Administrators group, a file of another Unix user to the running
// account, as one the user's unelevated session wrote.
struct WineOwners {
  WineOwners() {
    wchar_t value[8];
    const DWORD length = GetEnvironmentVariableW(L"QUOR_WINE_OWNERS", value, 8);
    if (length != 1 || value[0] != L'1') return;
    new ScopedWineOwners();
  }
};

const WineOwners wineOwners;

}  // namespace
