// The user-interface role on Windows: message boxes with the texts of the
// launcher's string tables, the common controls, and the native pages.
#pragma once

#include <windows.h>

#include <memory>

#include "core/roles/user_interface.h"

class CSetupProgressDialog;

namespace ui {

class WindowsUserInterface : public roles::UserInterface {
 public:
  // `instance` holds the string tables and the dialogs.
  explicit WindowsUserInterface(HINSTANCE instance);
  ~WindowsUserInterface() override;

  std::string loadString(unsigned id) override;
  void showErrorBox(const std::string& text, const std::string& title) override;

  void setSilent(bool silent) override { silent_ = silent; }
  uint16_t languageId() override;
  bool initializeControls() override;
  int showMessage(const roles::Message& message) override;
  void showStepFailure(const std::string& step, unsigned code) override;

  int showWelcomeDialog(bool& changeFolder) override;
  int showChangeFolderDialog(bool hideBack, std::string& folder) override;
  void openProgressDialog(const std::vector<char>& banner) override;
  void showInstallationEnd(bool installed) override;
  void hideProgressDialog() override;
  void closeProgressDialog() override;
  void showIncompleteDialog(int exitCode) override;
  void finishUIInstallationWithSecurityPrompts(const roles::Completion& completion) override;
  void showCompletionDialogAlone(bool showVerifyPage,
                                 const roles::RestartRequests& restartRequests) override;
  void showProgressDialogForTest() override;

 private:
  void choosePageLanguage();

  HINSTANCE instance_;
  bool pageLanguageChosen_ = false;
  bool silent_ = false;
  std::unique_ptr<CSetupProgressDialog> progressDialog_;
};

}  // namespace ui
