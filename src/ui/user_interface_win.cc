/*
 * Implements the user-interface role with message boxes, the wizard and completion pages, and one
 * progress dialog held in progressDialog_. Each page or progress dialog is preceded by
 * choosePageLanguage, which sets the page language once per object. The progress dialog is opened
 * first, filled by showInstallationEnd on success, then hidden and finally closed; these later
 * calls do nothing when it could not be opened. Message boxes depend on silent_, which is read
 * when a message is reported, so setSilent has to come earlier.
 */
#include "ui/user_interface_win.h"

#include <commctrl.h>

#include "core/base/log.h"
#include "platform/locale_win.h"
#include "platform/resources.h"
#include "platform/sys_error.h"
#include "platform/tstrings_win.h"
#include "ui/completion_dialogs.h"
#include "ui/messages.h"
#include "ui/setup_progress_dialog.h"
#include "ui/wizard_dialogs.h"
#include "ui/wizard_look.h"

namespace ui {
namespace {

int show(const Box& box) {
  return MessageBoxW(nullptr, tstrings::toUtf16(box.text).c_str(),
                     tstrings::toUtf16(box.caption).c_str(), box.flags);
}

}  // namespace

WindowsUserInterface::WindowsUserInterface(HINSTANCE instance) : instance_(instance) {}

void WindowsUserInterface::choosePageLanguage() {
  // The pages come in the user's language (or the nearest the launcher
  // has), asked when the first page is made.
  if (!pageLanguageChosen_) setPageLanguage(languageId());
  // Set last, so that if choosing the language throws, the next page tries again.
  pageLanguageChosen_ = true;
}

// Defaulted here because the header only declares CSetupProgressDialog, and the unique_ptr needs
// the complete type to delete it.
WindowsUserInterface::~WindowsUserInterface() = default;

std::string WindowsUserInterface::loadString(unsigned id) {
  // The resource loader picks the table's language (the user's display
  // language with its fallbacks).
  return StringResource(id, instance_).string();
}

void WindowsUserInterface::showErrorBox(const std::string& text, const std::string& title) {
  show(Box{text, title, kBoxIconError});
}

uint16_t WindowsUserInterface::languageId() { return locale_win::preferredLocale().langId(); }

bool WindowsUserInterface::initializeControls() {
  INITCOMMONCONTROLSEX controls{};
  controls.dwSize = sizeof controls;
  // The classic control classes and the links of the pages.
  controls.dwICC = 0xFF | ICC_LINK_CLASS;
  return InitCommonControlsEx(&controls) != FALSE;
}

int WindowsUserInterface::showMessage(const roles::Message& message) {
  const auto box = boxFor(message, silent_, [this](unsigned id) { return loadString(id); });
  // A silenced message returns 0, which is no button's id.
  return box ? show(*box) : 0;
}

void WindowsUserInterface::showStepFailure(const std::string& step, unsigned code) {
  const Box box = stepFailureBox(step, code, systemMessageText(code));
  // The log entry is written even in a silent run, and before the box can block.
  QLOGF_AS(Error, "FailWithSystemMessage", "%s", box.text.c_str());
  if (showsStepFailure(silent_)) show(box);
}

int WindowsUserInterface::showWelcomeDialog(bool& changeFolder) {
  choosePageLanguage();
  return ShowWelcomeDialog(instance_, changeFolder);
}

int WindowsUserInterface::showChangeFolderDialog(bool hideBack, std::string& folder) {
  choosePageLanguage();
  return ShowChangeFolderDialog(instance_, hideBack, folder);
}

void WindowsUserInterface::openProgressDialog(const std::vector<char>& banner) {
  choosePageLanguage();
  try {
    // The language is already chosen at this point because the dialog's constructor looks up its
    // template's language. If construction throws, the exception ends here, so that a missing
    // progress window does not stop the installation.
    progressDialog_ = std::make_unique<CSetupProgressDialog>(instance_, banner);
  } catch (...) {
    LOG_CURRENT_EXCEPTION_AS("WindowsUserInterface::openProgressDialog");
    return;
  }
  if (!progressDialog_->createModeless(GetDesktopWindow())) {
    // The installer runs without the dialog; the failure stays the last error.
    const DWORD code = GetLastError();
    // The error code is read before this line because destroying the dialog makes system calls
    // that may overwrite it.
    progressDialog_.reset();
    SetLastError(code);
  }
}

void WindowsUserInterface::showInstallationEnd(bool installed) {
  // Filling also makes the dialog ignore later positions from its worker and keeps it visible when
  // the worker's reading ends. After a failed installation the bar stays where it was.
  if (installed && progressDialog_ && progressDialog_->hwnd() != nullptr) progressDialog_->fill();
}

void WindowsUserInterface::hideProgressDialog() {
  if (progressDialog_ && progressDialog_->hwnd() != nullptr) {
    // Waits only if the bar was filled, until 400 ms after that: filled at tick 1000 and hidden
    // from tick 1150, it stays for about 250 ms more. Messages are dispatched meanwhile, so the
    // window keeps painting.
    progressDialog_->awaitFullSeen();
    ShowWindow(progressDialog_->hwnd(), SW_HIDE);
  }
}

void WindowsUserInterface::closeProgressDialog() {
  // Belongs on the thread that opened the dialog: stopping the worker asserts the constructing
  // thread, then joins the worker.
  if (progressDialog_) progressDialog_->destroy();
  progressDialog_.reset();
}

void WindowsUserInterface::showIncompleteDialog(int exitCode) {
  choosePageLanguage();
  ShowIncompleteDialog(instance_, exitCode);
}

void WindowsUserInterface::finishUIInstallationWithSecurityPrompts(
    const roles::Completion& completion) {
  choosePageLanguage();
  FinishUIInstallationWithSecurityPrompts(
      instance_, completion.installDir, completion.showVerifyPage, completion.medToHigh,
      completion.method, completion.restartRequests, completion.windowsRestartRequired);
}

void WindowsUserInterface::showCompletionDialogAlone(
    bool showVerifyPage, const roles::RestartRequests& restartRequests) {
  choosePageLanguage();
  ShowCompletionDialogAlone(instance_, showVerifyPage, restartRequests);
}

void WindowsUserInterface::showProgressDialogForTest() {
  choosePageLanguage();
  // A separate temporary dialog, owned by the calling thread's active window if there is one, and
  // gone once the modal loop ends.
  CSetupProgressDialog(instance_).showModal(GetActiveWindow());
}

}  // namespace ui
