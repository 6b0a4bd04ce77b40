// showpage.exe LAUNCHER PAGE LANGID READYFILE
//
// Shows one native page of a launcher (welcome, update, folder, progress,
// complete, incomplete, plugin, restore)
// in the language LANGID (hexadecimal, e.g. 0407), as the launcher shows it,
// writes READYFILE once the page is on the screen, and keeps it there until
// it is closed (or 60 s have passed). For the screenshots of every page in
// every language (tools/screens).
#include <windows.h>

#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "core/base/build_constants.h"
#include "platform/dll.h"
#include "platform/message_pump.h"
#include "platform/tstrings_win.h"
#include "resource_ids.h"
#include "ui/completion_dialogs.h"
#include "ui/setup_progress_dialog.h"
#include "ui/wizard_dialogs.h"
#include "ui/wizard_look.h"

namespace {

class UpdatePage : public ui::NativeDialog {
 public:
  explicit UpdatePage(HINSTANCE instance)
      : NativeDialog(instance, IDD_WELCOME_UPDATE,
                     ui::templateLanguage(instance, IDD_WELCOME_UPDATE)) {}
};

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: showpage LAUNCHER PAGE LANGID READYFILE\n");
    return 2;
  }
  INITCOMMONCONTROLSEX controls{sizeof controls, 0xFF | ICC_LINK_CLASS};
  InitCommonControlsEx(&controls);
  Dll launcher = Dll::asDataFile(tstrings::toUtf8(argv[1]));
  const auto instance = reinterpret_cast<HINSTANCE>(launcher.handle());
  ui::setPageLanguage(static_cast<LANGID>(wcstoul(argv[3], nullptr, 16)));
  const std::wstring page = argv[2];
  std::unique_ptr<ui::NativeDialog> dialog;
  // The completion page with the restart offer and the security sentence.
  ui::SetupCompleteData complete;
  complete.hasPreviousPane = complete.showSecurityText = complete.offerBrowserRestart = true;
  ui::RestoreChoice restore;
  restore.hasPreviousPane = true;
  if (page == L"welcome") {
    dialog = std::make_unique<ui::CWelcomeDialog>(instance, false);
  } else if (page == L"update") {
    dialog = std::make_unique<UpdatePage>(instance);
  } else if (page == L"folder") {
    dialog = std::make_unique<ui::CChangeFolder>(instance,
                                                 std::string("C:\\Program Files (x86)\\Quor\\") +
                                                     build_constants::kPackageKind +
                                                     build_constants::kProductVersion + "\\",
                                                 false);
  } else if (page == L"progress") {
    dialog = std::make_unique<CSetupProgressDialog>(instance);
  } else if (page == L"complete") {
    dialog = std::make_unique<ui::CSetupComplete>(instance, complete);
  } else if (page == L"incomplete") {
    dialog = std::make_unique<ui::CSetupCompleteError>(instance, 1603);
  } else if (page == L"plugin") {
    dialog = std::make_unique<ui::CQuorPluginDialog>(instance);
  } else if (page == L"restore") {
    dialog = std::make_unique<ui::CRestoreSecurityDialog>(instance, restore);
  } else {
    std::fprintf(stderr, "unknown page\n");
    return 2;
  }
  if (!dialog->createModeless(nullptr)) return 1;
  ShowWindow(dialog->hwnd(), SW_SHOW);
  if (auto* progress = dynamic_cast<CSetupProgressDialog*>(dialog.get())) progress->setValue(400);
  const DWORD start = GetTickCount();
  bool ready = false;
  while (dialog->hwnd() != nullptr && GetTickCount() - start < 60000) {
    dispatchPendingMessages();
    if (!ready && GetTickCount() - start > 700) {
      HANDLE file = CreateFileW(argv[4], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
      CloseHandle(file);
      ready = true;
    }
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
  }
  return 0;
}
