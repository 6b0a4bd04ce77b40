// The pages after the installer run: the incomplete page after a failure;
// after a success the browser plug-in disabled page, the restore security
// prompts page and the completion page in sequence, and then what the user
// chose there (restore or reset the remembered security decisions, restart
// browsers, open the verification page).
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "core/roles/install_state.h"
#include "ui/window/dialog.h"
#include "ui/wizard_look.h"

namespace ui {

// A pane of the sequence: shown modally over the active window, it answers
// 1 (Next), 1029 (Back), 2 (Close), or -1 when it could not be made.
class IDialog {
 public:
  virtual ~IDialog() = default;
  virtual int show() = 0;
};

struct SetupCompleteData {
  // What the package asked for: "FIREFOXRESTART" and "IERESTART".
  roles::RestartRequests restartRequests;
  bool hasPreviousPane = false;      // the completion page offers Back
  bool showVerifyText = false;       // the verification page opens after Close
  bool showSecurityText = false;     // the security level sentence and link
  bool offerBrowserRestart = false;  // the restart box and its note
  bool restartBrowser = true;        // the user's restart choice
  // Windows must restart to finish: the page says so where the verification
  // sentence would be; neither the verification page nor a browser restart
  // is offered (the system's restart comes first).
  bool showWindowsRestartText = false;
};

struct RestoreChoice {
  bool restore = true;  // the box's state on return
  bool hasPreviousPane = false;
};

// A page of this sequence: the shared look of the native pages.
class CompletionPage : public NativeDialog, public IDialog {
 public:
  CompletionPage(HINSTANCE instance, int templateId);
  int show() override { return static_cast<int>(showModal(GetActiveWindow())); }

 protected:
  // Makes the brush and fonts (normal 10 points, title bold `titlePoints`).
  void makeGraphics(int titlePoints);
  void releaseGraphics();
  void removeMaximizeAndClose();
  void onDestroy() override { releaseGraphics(); }
  bool onNotify(const NMHDR& header, LRESULT& result) override;
  // The header band, the white body, or null for the page's own colours.
  HBRUSH sharedColor(HDC dc, HWND control, int id);
  // The title: the title font, drawn on the page's background.
  HBRUSH titleColor(HDC dc);
  // The colours of a page whose one control of its own is its title.
  HBRUSH titledPageColor(UINT message, HDC dc, HWND control, int titleId);
  HBRUSH backgroundBrush() const { return static_cast<HBRUSH>(background_.get()); }

  AutoBrush background_;
  AutoFont normalFont_;
  AutoFont titleFont_;
  HeaderBand header_;
};

class CQuorPluginDialog : public CompletionPage {
 public:
  explicit CQuorPluginDialog(HINSTANCE instance);

 protected:
  INT_PTR onInitDialog() override;
  bool onCommand(int id, int code, HWND control) override;
  HBRUSH onColor(UINT message, HDC dc, HWND control) override;
};

class CRestoreSecurityDialog : public CompletionPage {
 public:
  CRestoreSecurityDialog(HINSTANCE instance, RestoreChoice& choice);

 protected:
  INT_PTR onInitDialog() override;
  bool onCommand(int id, int code, HWND control) override;
  HBRUSH onColor(UINT message, HDC dc, HWND control) override;

 private:
  RestoreChoice& choice_;
};

class CSetupComplete : public CompletionPage {
 public:
  CSetupComplete(HINSTANCE instance, SetupCompleteData& data);

 protected:
  INT_PTR onInitDialog() override;
  bool onCommand(int id, int code, HWND control) override;
  HBRUSH onColor(UINT message, HDC dc, HWND control) override;
  void onDestroy() override;

 private:
  SetupCompleteData& data_;
  MemoryBitmap mark_;
};

class CSetupCompleteError : public CompletionPage {
 public:
  CSetupCompleteError(HINSTANCE instance, int resultCode);

 protected:
  INT_PTR onInitDialog() override;
  bool onCommand(int id, int code, HWND control) override;
  HBRUSH onColor(UINT message, HDC dc, HWND control) override;
  void onDestroy() override;

 private:
  int resultCode_;
  MemoryBitmap mark_;
};

// The sequence after a successful installation (see the header comment),
// offering the restart of the browsers in `requests`.
void FinishUIInstallationWithSecurityPrompts(HINSTANCE instance, const std::string& installDir,
                                             bool verifyWish, bool showSecurityText,
                                             const std::string& browserId,
                                             const roles::RestartRequests& requests,
                                             bool windowsRestartRequired = false);
void InitSetupCompleteData(SetupCompleteData& data, bool hasPreviousPane, bool verify,
                           bool showSecurityText, const roles::RestartRequests& requests,
                           bool windowsRestartRequired = false);
// Shows the panes in order, Back going to the previous one, until one is
// closed or the sequence runs out. A pane that cannot be made ends it.
void ShowDialogs(const std::vector<IDialog*>& panes);
void ProcessRestoreSecurityData(const std::string& installDir, const RestoreChoice& choice);
// Restarts the browsers when the user agreed, then opens the verification
// page when the page said so.
void ProcessSetupCompleteData(const SetupCompleteData& data, const std::string& browserId);
// The installed product's home folder, or empty.
std::string GetDefaultQPKInstallLocation();

void ShowIncompleteDialog(HINSTANCE instance, int resultCode);
void ShowCompletionDialogAlone(HINSTANCE instance, bool verifyWish,
                               const roles::RestartRequests& requests);

}  // namespace ui
