// Linked into the scripted launcher only (tools/quor-setup-scripted.exe): the
// launcher itself, with fake browsers in its page windows and a page user
// that plays the steps of the file QUOR_PAGE_SCRIPT names (one per line, as
// ui::PageScript::parse reads them). Every load and every script a page is
// asked to run is appended to "<that file>.journal", and at the end of the
// steps "failure <text>" for what went wrong, then "done". Without
// QUOR_PAGE_SCRIPT the launcher's pages are unchanged. QUOR_AS_32_BIT_PROCESS
// (below) gives it the system facts of the shipped launcher, and
// QUOR_PICKED_FOLDER the folder the destination page's browser picks.
#include <windows.h>

#include <mutex>
#include <string>
#include <thread>

#include "core/base/log.h"
#include "html/fake_browser_control.h"
#include "html/page_script.h"
#include "platform/file_utils.h"
#include "platform/sys_info.h"
#include "platform/tstrings_win.h"
#include "ui/wizard_dialogs.h"

namespace {

std::string& journalPath() {
  static std::string path;
  return path;
}

// Lines come from several threads; the file is opened without write
// sharing, so one append at a time.
void appendJournal(const std::string& line) {
  static std::mutex lock;
  std::lock_guard<std::mutex> hold(lock);
  (void)FileUtils::writeFile(journalPath(), line + "\n", true);
}

bool readText(const std::wstring& path, std::string& text) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  char buffer[4096];
  DWORD read = 0;
  while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0)
    text.append(buffer, read);
  CloseHandle(file);
  return true;
}

struct ScriptedPages {
  ScriptedPages() {
    wchar_t path[MAX_PATH];
    const DWORD length = GetEnvironmentVariableW(L"QUOR_PAGE_SCRIPT", path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return;
    std::string text;
    if (!readText(path, text)) return;
    journalPath() = tstrings::toUtf8(path) + ".journal";
    // Both live until the process ends: the launcher may end it from any
    // point (ExitProcess), and the pages' windows may outlive WinMain's
    // objects.
    new ui::FakeBrowserControl::Installer();
    ui::FakeBrowserControl::setAutoComplete(true);
    ui::FakeBrowserControl::setJournal(&appendJournal);
    // The first page comes after the installation: minutes under load.
    auto* script = new ui::PageScript(ui::PageScript::parse(text), 10 * 60 * 1000);
    std::thread([script] {
      for (const std::string& failure : script->finish()) appendJournal("failure " + failure);
      appendJournal("done");
    }).detach();
  }
};

const ScriptedPages scriptedPages;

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

}  // namespace
