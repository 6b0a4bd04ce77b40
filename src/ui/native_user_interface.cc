/*
 * Carries out the launcher's user-interface calls with message boxes and native dialogs. Message
 * texts and the decision to stay silent come from boxFor and stepFailureBox, and show puts the
 * resulting box on the screen. The wizard and completion pages are free functions that receive
 * their values unpacked, while the progress dialog is an object kept in progressDialog_ from
 * opening to closing. The silent setting has to be in place before a message or step failure is
 * reported, since it is read at that moment.
 */
#include "ui/native_user_interface.h"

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

namespace ui {
namespace {

int show(const Box& box) {
  // The converted strings are temporaries that live until the call returns, which is after the
  // user has closed the box. The result is the button pressed, or 0 if the box could not be made.
  return MessageBoxW(nullptr, tstrings::toUtf16(box.text).c_str(),
                     tstrings::toUtf16(box.caption).c_str(), box.flags);
}

}  // namespace

NativeUserInterface::NativeUserInterface(HINSTANCE instance) : instance_(instance) {}

NativeUserInterface::~NativeUserInterface() = default;

std::string NativeUserInterface::loadString(unsigned id) {
  // The resource loader picks the table's language (the user's display
  // language with its fallbacks).
  return StringResource(id, instance_).string();
}

void NativeUserInterface::showErrorBox(const std::string& text, const std::string& title) {
  show(Box{text, title, kBoxIconError});
}

uint16_t NativeUserInterface::languageId() { return locale_win::preferredLocale().langId(); }

bool NativeUserInterface::initializeControls() {
  INITCOMMONCONTROLSEX controls{};
  // The structure's size has to be filled in before the call, which uses it to recognize the
  // structure.
  controls.dwSize = sizeof controls;
  controls.dwICC = 0xFF;  // all the classic control classes
  return InitCommonControlsEx(&controls) != FALSE;
}

int NativeUserInterface::showMessage(Message message) {
  const auto box = boxFor(message, silent_, [this](unsigned id) { return loadString(id); });
  // 0 stands for no box shown; it cannot be mistaken for a button, whose ids start at 1.
  return box ? show(*box) : 0;
}

void NativeUserInterface::showStepFailure(const std::string& step, unsigned code) {
  const Box box = stepFailureBox(step, code, systemMessageText(code));
  // Logged before the box, which blocks until it is answered, and also when no box follows. The
  // text goes in as an argument because a percent sign in it must not be read as a format.
  QLOGF_AS(Error, "FailWithSystemMessage", "%s", box.text.c_str());
  if (showsStepFailure(silent_)) show(box);
}

int NativeUserInterface::showWelcomeDialog(bool& changeFolder) {
  return ShowWelcomeDialog(changeFolder);
}

int NativeUserInterface::showChangeFolderDialog(bool hideBack, std::string& folder) {
  return ShowChangeFolderDialog(hideBack, folder);
}

void NativeUserInterface::openProgressDialog() {
  progressDialog_ = std::make_unique<CSetupProgressDialog>();
  progressDialog_->createModeless();
}

void NativeUserInterface::hideProgressDialog() {
  if (progressDialog_) progressDialog_->hide();
}

void NativeUserInterface::closeProgressDialog() {
  // The window goes first, while the object that handles its messages still exists. Without an
  // open dialog both steps do nothing.
  if (progressDialog_) progressDialog_->destroy();
  progressDialog_.reset();
}

void NativeUserInterface::showIncompleteDialog(int exitCode) { ShowIncompleteDialog(exitCode); }

void NativeUserInterface::finishWithSecurityPrompts(const Completion& completion) {
  FinishUIInstallationWithSecurityPrompts(completion.installDir, completion.showVerifyPage,
                                          completion.medToHigh, completion.method);
}

void NativeUserInterface::showCompletionDialogForTest(bool showVerifyPage) {
  ShowCompletionDialogAlone(showVerifyPage);
}

// A temporary that lives until the modal loop returns; progressDialog_ is not touched.
void NativeUserInterface::showProgressDialogForTest() { CSetupProgressDialog().showModal(); }

}  // namespace ui
