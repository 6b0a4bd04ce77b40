/*
 * Shows the closing pages of an installation and then carries out what the user chose on them.
 * FinishUIInstallationWithSecurityPrompts asks the deploy library which pages apply, fills a
 * RestoreChoice and a SetupCompleteData, and hands them by reference to the pages, which write the
 * answers back before they end. ShowDialogs moves between the pages by their result codes.
 * Restoring prompts, restarting browsers and opening the verification page wait until the last
 * page is closed. A failed installation gets a single page of its own, outside that sequence.
 */
#include "ui/completion_dialogs.h"

#include <commctrl.h>

#include "core/base/build_constants.h"
#include "core/base/log.h"
#include "core/base/tstrings.h"
#include "installer/shared/installed_products.h"
#include "installer/shared/service_addresses.h"
#include "installer/shared/time_limits.h"
#include "platform/browsers.h"
#include "platform/http_connection.h"
#include "platform/tstrings_win.h"
#include "resource_ids.h"
#include "ui/browser_restart.h"
#include "ui/deploy_lib_loader.h"

namespace ui {
namespace {

constexpr COLORREF kLinkColor = RGB(33, 79, 131);

// Stock objects belong to the system and need no deleting, so these brushes can be returned from
// every color message.
HBRUSH stockBrush(int which) { return static_cast<HBRUSH>(GetStockObject(which)); }

// The control keeps using the handle without owning it, so the font must live as long as the
// control does. TRUE redraws the control at once.
void setFont(HWND control, const AutoFont& font) {
  SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font.get()), TRUE);
}

// The connection check of the maker's web site.
bool internetConnected() {
  return NetUtils::isConnected(service_addresses::connectivityCheck(),
                               time_limits::waitMs(time_limits::connectivityCheck()));
}

// A page's mark: a bitmap drawn at its own size at the control's top left.
HBRUSH paintMark(HINSTANCE instance, int bitmapId, MemoryBitmap& mark, HDC dc) {
  // The bitmap is loaded at the first paint, when a device context is at hand, and stays in the
  // page's member for later paints until onDestroy releases it.
  if (!mark.held()) {
    mark.hold(static_cast<HBITMAP>(LoadImageW(instance, MAKEINTRESOURCEW(bitmapId), IMAGE_BITMAP, 0,
                                              0, LR_DEFAULTCOLOR)),
              dc);
  }
  if (mark.held()) mark.draw(dc, 0, 0, mark.size().cx, mark.size().cy);
  // The null brush keeps the control from filling its background over the picture just drawn.
  return stockBrush(NULL_BRUSH);
}

}  // namespace

// --- the shared page -------------------------------------------------------

CompletionPage::CompletionPage(HINSTANCE instance, int templateId)
    : NativeDialog(instance, templateId, templateLanguage(instance, templateId)) {}

// Has to run first in onInitDialog: the controls are given these fonts there, and the color
// handlers return the background brush. A page reached again through Back passes here again, and
// reset replaces the earlier objects.
void CompletionPage::makeGraphics(int titlePoints) {
  background_.reset(CreateSolidBrush(kPageBackground));
  normalFont_ = createDialogFont(false, 10);
  titleFont_ = createDialogFont(true, titlePoints);
}

void CompletionPage::releaseGraphics() {
  header_.release();
  titleFont_.reset();
  normalFont_.reset();
  background_.reset();
}

void CompletionPage::removeMaximizeAndClose() {
  SetWindowLongPtrW(hwnd(), GWL_STYLE, GetWindowLongPtrW(hwnd(), GWL_STYLE) & ~WS_MAXIMIZEBOX);
  // Graying the menu's close command also disables the close box in the title bar. Esc does not go
  // through this menu and still arrives in onCommand as IDCANCEL.
  EnableMenuItem(GetSystemMenu(hwnd(), FALSE), SC_CLOSE, MF_GRAYED);
}

bool CompletionPage::onNotify(const NMHDR& header, LRESULT& result) {
  return openClickedLink(header, result);
}

// A null result means the control is not one of the shared ones and the calling page must choose
// its color itself.
HBRUSH CompletionPage::sharedColor(HDC dc, HWND control, int id) {
  if (id == IDC_HEADER_BAND) return header_.paint(instance(), control, dc);
  if (id == IDC_WHITE_BODY) return stockBrush(WHITE_BRUSH);
  return nullptr;
}

HBRUSH CompletionPage::titleColor(HDC dc) {
  SelectObject(dc, titleFont_.get());
  SetBkMode(dc, TRANSPARENT);
  return backgroundBrush();
}

HBRUSH CompletionPage::titledPageColor(UINT message, HDC dc, HWND control, int titleId) {
  // For this message the window passed is the dialog itself and not a control, so it is answered
  // before any control id is looked at.
  if (message == WM_CTLCOLORDLG) return backgroundBrush();
  const int id = GetDlgCtrlID(control);
  if (HBRUSH shared = sharedColor(dc, control, id)) return shared;
  if (id == titleId) return titleColor(dc);
  return stockBrush(WHITE_BRUSH);
}

// --- plug-in disabled --------------------------------------------------------

CQuorPluginDialog::CQuorPluginDialog(HINSTANCE instance)
    : CompletionPage(instance, IDD_PLUGIN_DISABLED) {}

INT_PTR CQuorPluginDialog::onInitDialog() {
  makeGraphics(11);
  removeMaximizeAndClose();
  // Walks the direct children instead of a list of ids, so every control of the template gets a
  // font, also texts that share one id.
  for (HWND child = GetWindow(hwnd(), GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    setFont(child, GetDlgCtrlID(child) == IDC_PLUGIN_TITLE ? titleFont_ : normalFont_);
  }
  bringToFront(hwnd(), item(IDOK));
  // FALSE tells the dialog manager not to set the default focus itself.
  return FALSE;
}

bool CQuorPluginDialog::onCommand(int id, int, HWND) {
  if (id == IDOK) {
    end(IDOK);
    return true;
  }
  return id == IDCANCEL;  // Esc and the close box do nothing
}

HBRUSH CQuorPluginDialog::onColor(UINT message, HDC dc, HWND control) {
  return titledPageColor(message, dc, control, IDC_PLUGIN_TITLE);
}

// --- restore security prompts ----------------------------------------------------

CRestoreSecurityDialog::CRestoreSecurityDialog(HINSTANCE instance, RestoreChoice& choice)
    : CompletionPage(instance, IDD_RESTORE_SECURITY_PROMPTS), choice_(choice) {}

INT_PTR CRestoreSecurityDialog::onInitDialog() {
  makeGraphics(11);
  // Without a page before this one, Back would move ShowDialogs below its first index and end the
  // sequence.
  if (!choice_.hasPreviousPane) ShowWindow(item(IDC_BACK_BUTTON), SW_HIDE);
  // Taken from the shared choice and not from a fixed default, so a user who returns from the
  // completion page finds the box as it was left.
  CheckDlgButton(hwnd(), IDC_RESTORE_CHECK, choice_.restore ? BST_CHECKED : BST_UNCHECKED);
  removeMaximizeAndClose();
  for (HWND child = GetWindow(hwnd(), GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    setFont(child, GetDlgCtrlID(child) == IDC_RESTORE_TITLE ? titleFont_ : normalFont_);
  }
  MakeLink4SysLinkCtrl(item(IDC_RESTORE_LINK), loadText(instance(), IDS_RESTORE_PROMPTS_URL));
  bringToFront(hwnd(), item(IDOK));
  return FALSE;
}

bool CRestoreSecurityDialog::onCommand(int id, int, HWND) {
  if (id == IDOK || id == IDC_BACK_BUTTON) {
    // Stored for Next and Back alike, since the window and its check box are gone once the page
    // has ended.
    choice_.restore = IsDlgButtonChecked(hwnd(), IDC_RESTORE_CHECK) == BST_CHECKED;
    end(id);
    return true;
  }
  return id == IDCANCEL;
}

HBRUSH CRestoreSecurityDialog::onColor(UINT message, HDC dc, HWND control) {
  return titledPageColor(message, dc, control, IDC_RESTORE_TITLE);
}

// --- completion ----------------------------------------------------------------

CSetupComplete::CSetupComplete(HINSTANCE instance, SetupCompleteData& data)
    : CompletionPage(instance, IDD_SETUP_COMPLETE), data_(data) {}

INT_PTR CSetupComplete::onInitDialog() {
  makeGraphics(11);
  if (!data_.hasPreviousPane) ShowWindow(item(IDC_BACK_BUTTON), SW_HIDE);
  for (int id : {IDC_COMPLETE_EXTRA_TEXT, IDC_COMPLETE_EXTRA_MARK1, IDC_COMPLETE_EXTRA_TITLE,
                 IDC_COMPLETE_EXTRA_MARK2}) {
    ShowWindow(item(id), SW_HIDE);
  }
  // The Windows restart notice borrows the control of the verification text, so only one of the
  // two can show, and the notice wins.
  if (data_.showWindowsRestartText) {
    SetDlgItemTextW(hwnd(), IDC_VERIFY_TEXT,
                    tstrings::toUtf16(loadText(instance(), IDS_RESTART_WINDOWS_TEXT)).c_str());
  } else if (!data_.showVerifyText) {
    ShowWindow(item(IDC_VERIFY_TEXT), SW_HIDE);
  }
  if (!data_.showSecurityText) {
    ShowWindow(item(IDC_SECURITY_TEXT), SW_HIDE);
    ShowWindow(item(IDC_SECURITY_LINK), SW_HIDE);
  }
  if (!data_.offerBrowserRestart) {
    ShowWindow(item(IDC_RESTART_CHECK), SW_HIDE);
    ShowWindow(item(IDC_RESTART_NOTE), SW_HIDE);
  } else if (data_.restartBrowser) {
    // InitSetupCompleteData starts with a cleared structure; the box is ticked again here when the
    // user had ticked it and then gone Back.
    CheckDlgButton(hwnd(), IDC_RESTART_CHECK, BST_CHECKED);
  }
  // The body texts too: selecting a font while a control paints does not
  // change the font the control draws its text with.
  for (int id : {IDCANCEL, IDC_BACK_BUTTON, IDC_RESTART_CHECK, IDC_UPDATE_LINK, IDC_SECURITY_LINK,
                 IDC_COMPLETE_TEXT, IDC_VERIFY_TEXT, IDC_RESTART_NOTE, IDC_SECURITY_TEXT}) {
    setFont(item(id), normalFont_);
  }
  setFont(item(IDC_COMPLETE_TITLE), titleFont_);
  SetDlgItemTextW(hwnd(), IDC_COMPLETE_TITLE,
                  tstrings::toUtf16(loadText(instance(), IDS_COMPLETE_TITLE)).c_str());
  MakeLink4SysLinkCtrl(item(IDC_UPDATE_LINK), loadText(instance(), IDS_UPDATE_SETTINGS_URL));
  MakeLink4SysLinkCtrl(item(IDC_SECURITY_LINK), build_constants::kSecurityMinimumUrl);
  bringToFront(hwnd(), item(IDCANCEL));
  return FALSE;
}

// The finishing button of this page carries IDCANCEL, which is also the result that ends
// ShowDialogs. Esc therefore finishes the page just as the button does.
bool CSetupComplete::onCommand(int id, int, HWND) {
  if (id == IDCANCEL) {
    // The page is disabled first, so that further clicks cannot start this branch again while it
    // is closing.
    EnableWindow(hwnd(), FALSE);
    if (data_.offerBrowserRestart) {
      if (IsDlgButtonChecked(hwnd(), IDC_RESTART_CHECK) == BST_CHECKED) {
        data_.restartBrowser = true;
      } else {
        // An unticked box is questioned once more. OK means restart after all; Cancel is the
        // default button, so pressing Enter leaves the browsers alone. A message box that cannot
        // be shown returns 0 and also counts as no restart.
        data_.restartBrowser =
            MessageBoxW(hwnd(),
                        tstrings::toUtf16(loadText(instance(), IDS_RESTART_QUESTION)).c_str(),
                        tstrings::toUtf16(loadText(instance(), IDS_RESTART_CAPTION)).c_str(),
                        MB_OKCANCEL | MB_ICONWARNING | MB_DEFBUTTON2) == IDOK;
      }
    }
    end(IDCANCEL);
    return true;
  }
  if (id == IDC_BACK_BUTTON) {
    EnableWindow(hwnd(), FALSE);
    if (data_.offerBrowserRestart) {
      // Going Back only remembers the box and asks nothing; the question belongs to finishing.
      data_.restartBrowser = IsDlgButtonChecked(hwnd(), IDC_RESTART_CHECK) == BST_CHECKED;
    }
    end(IDC_BACK_BUTTON);
    return true;
  }
  return false;
}

HBRUSH CSetupComplete::onColor(UINT message, HDC dc, HWND control) {
  if (message == WM_CTLCOLORDLG) return backgroundBrush();
  const int id = GetDlgCtrlID(control);
  if (HBRUSH shared = sharedColor(dc, control, id)) return shared;
  // White brushes match the white body behind the plain texts. Links, the restart note and its
  // check box get the null brush and transparent text, so whatever lies beneath them stays
  // visible.
  switch (id) {
    case IDC_COMPLETE_TEXT:
    case IDC_SECURITY_TEXT:
    case IDC_VERIFY_TEXT:
      SelectObject(dc, normalFont_.get());
      SetBkMode(dc, TRANSPARENT);
      return stockBrush(WHITE_BRUSH);
    case IDC_COMPLETE_TITLE:
      return titleColor(dc);
    case IDC_UPDATE_LINK:
    case IDC_SECURITY_LINK:
      SelectObject(dc, normalFont_.get());
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, kLinkColor);
      return stockBrush(NULL_BRUSH);
    case IDC_RESTART_NOTE:
    case IDC_RESTART_CHECK:
      SetBkMode(dc, TRANSPARENT);
      return stockBrush(NULL_BRUSH);
    case IDC_COMPLETE_MARK:
      return paintMark(instance(), IDB_SUCCESS_MARK, mark_, dc);
    default:
      return backgroundBrush();
  }
}

void CSetupComplete::onDestroy() {
  // The page object can outlive its window when the user goes Back; the mark is then loaded again
  // at the next paint.
  mark_.release();
  releaseGraphics();
}

// --- incomplete ----------------------------------------------------------------

CSetupCompleteError::CSetupCompleteError(HINSTANCE instance, int resultCode)
    : CompletionPage(instance, IDD_SETUP_INCOMPLETE), resultCode_(resultCode) {}

INT_PTR CSetupCompleteError::onInitDialog() {
  makeGraphics(12);
  for (int id : {IDCANCEL, IDC_HELP_LINK, IDC_INCOMPLETE_TEXT, IDC_INCOMPLETE_CODE}) {
    setFont(item(id), normalFont_);
  }
  setFont(item(IDC_INCOMPLETE_TITLE), titleFont_);
  MakeLink4SysLinkCtrl(item(IDC_HELP_LINK), loadText(instance(), IDS_HELP_CENTER_URL));
  // The text from the string table is used as a format with the result code as its only argument,
  // so each translation must keep exactly one placeholder that fits an int.
  SetDlgItemTextW(
      hwnd(), IDC_INCOMPLETE_CODE,
      tstrings::toUtf16(tstrings::format(loadText(instance(), IDS_ERROR_CODE).c_str(), resultCode_))
          .c_str());
  bringToFront(hwnd(), item(IDCANCEL));
  return FALSE;
}

bool CSetupCompleteError::onCommand(int id, int, HWND) {
  if (id != IDCANCEL) return false;
  end(IDCANCEL);
  return true;
}

HBRUSH CSetupCompleteError::onColor(UINT message, HDC dc, HWND control) {
  if (message == WM_CTLCOLORDLG) return backgroundBrush();
  const int id = GetDlgCtrlID(control);
  if (HBRUSH shared = sharedColor(dc, control, id)) return shared;
  switch (id) {
    case IDC_INCOMPLETE_MARK:
      return paintMark(instance(), IDB_INCOMPLETE_MARK, mark_, dc);
    case IDC_INCOMPLETE_TITLE:
      return titleColor(dc);
    case IDC_INCOMPLETE_TEXT:
    case IDC_INCOMPLETE_CODE:
      SelectObject(dc, normalFont_.get());
      SetBkMode(dc, TRANSPARENT);
      return stockBrush(WHITE_BRUSH);
    default:
      return backgroundBrush();
  }
}

void CSetupCompleteError::onDestroy() {
  mark_.release();
  releaseGraphics();
}

// --- the sequence ----------------------------------------------------------------

std::string GetDefaultQPKInstallLocation() {
  std::string home;
  // Zero means that no home was found; the caller then receives an empty string and not an error.
  if (FindQuorHome(home) == 0) {
    QLOG(Error) << "Cannot determine QuorHome";
    return std::string();
  }
  return home;
}

// Decides what the completion page offers, strongest reason first: a Windows restart, then a
// browser restart, then the verification page. With verify true and a Firefox request,
// offerBrowserRestart becomes true and showVerifyText stays false.
void InitSetupCompleteData(SetupCompleteData& data, bool hasPreviousPane, bool verify,
                           bool showSecurityText, const roles::RestartRequests& requests,
                           bool windowsRestartRequired) {
  data = SetupCompleteData();
  data.hasPreviousPane = hasPreviousPane;
  data.showSecurityText = showSecurityText;
  data.restartRequests = requests;
  if (windowsRestartRequired) {
    QLOG(Info) << "Windows must be restarted to finish the installation";
    data.showWindowsRestartText = true;
    // Leaving here keeps offerBrowserRestart and showVerifyText false, so ProcessSetupCompleteData
    // will start no browser before Windows has been restarted.
    return;
  }
  if (requests.firefox) {
    QLOG(Info) << "The Firefox browser restart flag is set";
  }
  if (requests.internetExplorer) {
    QLOG(Info) << "The IE browser restart flag is set";
  }
  if (requests.any()) {
    data.offerBrowserRestart = true;
    // A restarted browser opens on the verification page anyway, so that page is not offered a
    // second time.
    verify = false;
    QLOG(Info) << "The browser restart flag is set for the final dialog";
  }
  // The connection is tested last and only when the page is still wanted, which spares the other
  // cases the wait for the network.
  if (verify && !internetConnected()) {
    verify = false;
    QLOG(Info) << "Internet Connection not available";
  }
  if (verify) {
    data.showVerifyText = true;
    QLOG(Info) << "Verify page will be displayed, so show text";
  }
}

// Walks the pages by result code. With three pages, the answers OK, OK, Back, OK, Cancel show the
// indexes 0, 1, 2, 1, 2 and then stop. A result that no branch handles leaves the index alone, so
// the same page is shown again.
void ShowDialogs(const std::vector<IDialog*>& panes) {
  std::size_t index = 0;
  while (index < panes.size()) {
    QLOGF(Info, "ShowDialogs: pane index is %d", static_cast<int>(index));
    const int result = panes[index]->show();
    if (result == IDOK) {
      ++index;
    } else if (result == IDC_BACK_BUTTON) {
      --index;  // below the start wraps past the end and stops
    } else if (result == IDCANCEL) {
      QLOG(Info) << "Cancel is pushed, exit ShowDialogs";
      return;
    } else if (result == -1) {
      // Shown again, it would fail again without end.
      QLOGF(Error, "ShowDialogs: pane %d cannot be shown, the sequence ends",
            static_cast<int>(index));
      return;
    }
  }
}

// Both answers lead to a call: an unticked box resets the earlier decisions' state through a
// different function and is not a case of doing nothing. An exception from loading or from either
// call is logged here, so the steps after this one still run.
void ProcessRestoreSecurityData(const std::string& installDir, const RestoreChoice& choice) {
  try {
    DeployLibLoader deploy(installDir);
    if (choice.restore) {
      QLOG_AS(Info, "ProcessRestoreSecurityData")
          << "Checkbox for restoreSecurityPrompts is selected. Calling deploy to "
             "doClearUserPreviousDecisions...";
      deploy.doClearUserPreviousDecisions();
    } else {
      QLOG_AS(Info, "ProcessRestoreSecurityData")
          << "Checkbox for restoreSecurityPrompts is NOT selected. Calling deploy to "
             "doResetUserPreviousDecisions...";
      deploy.doResetUserPreviousDecisions();
    }
  } catch (const std::exception& e) {
    QLOG_AS(Error, "ProcessRestoreSecurityData")
        << "DeployLibLoaderError in DeployLibLoader constructor " << e.what();
  }
}

void ProcessSetupCompleteData(const SetupCompleteData& data, const std::string& browserId) {
  // The offer is checked as well as the answer. When it was made, InitSetupCompleteData left
  // showVerifyText false, so at most one of the two browser starts in this function happens.
  if (data.offerBrowserRestart && data.restartBrowser) {
    QLOG_AS(Info, "ProcessSetupCompleteData") << "The installer will restart browser";
    BrowserRestart(data.restartRequests);
  }
  if (!data.showVerifyText) return;
  // Lower case makes the comparison independent of how the id was written. An empty or unknown id
  // ends in the default browser.
  const std::string id = tstrings::toLower(browserId);
  if (id == "qchrome") {
    LaunchChrome();
  } else if (id == "qxpi") {
    LaunchFirefox();
  } else if (id == "qcab") {
    LaunchIE();
  } else {
    browsers::launchDefault(build_constants::kVerifyPageUrl);
  }
}

void FinishUIInstallationWithSecurityPrompts(HINSTANCE instance, const std::string& installDir,
                                             bool verifyWish, bool showSecurityText,
                                             const std::string& browserId,
                                             const roles::RestartRequests& requests,
                                             bool windowsRestartRequired) {
  const std::string folder = installDir.empty() ? GetDefaultQPKInstallLocation() : installDir;
  bool pluginDisabled = false;
  bool restoreOffer = false;
  // When the library cannot be loaded both flags stay false, and the user gets the completion page
  // alone instead of an error.
  try {
    DeployLibLoader deploy(folder);
    pluginDisabled = deploy.isQuorPluginDisabled();
    restoreOffer = deploy.isPreviousSecurityDecisionsExist();
  } catch (const std::exception& e) {
    QLOG_AS(Error, "FinishUIInstallationWithSecurityPrompts")
        << "DeployLibLoaderError in DeployLibLoader constructor " << e.what();
  }
  RestoreChoice choice;
  choice.hasPreviousPane = pluginDisabled;
  SetupCompleteData data;
  // With the plug-in disabled the wish to verify is dropped. Either optional page in front gives
  // the completion page its Back button.
  InitSetupCompleteData(data, pluginDisabled || restoreOffer, pluginDisabled ? false : verifyWish,
                        showSecurityText, requests, windowsRestartRequired);

  // The pages refer to `choice` and `data`, and the vector holds plain pointers to the pages, so
  // all of them must stay alive until ShowDialogs returns.
  CQuorPluginDialog plugin(instance);
  CRestoreSecurityDialog restore(instance, choice);
  CSetupComplete complete(instance, data);
  std::vector<IDialog*> panes;
  if (pluginDisabled) {
    QLOG(Info) << "Adding QuorPlugin pane. It will be shown.";
    panes.push_back(&plugin);
  }
  if (restoreOffer) {
    QLOG(Info) << "Adding  RestoreSecurity pane. It will be shown.";
    panes.push_back(&restore);
  }
  // Always added and always last, so the sequence is never empty and ends on the page whose button
  // finishes it.
  panes.push_back(&complete);
  QLOG(Info) << "The installer will display the Setup Complete dialog";
  ShowDialogs(panes);
  QLOG(Info) << "The Setup Complete dialog is closed";

  // ShowDialogs returns no result, so both steps run however the sequence ended, with whatever the
  // structures hold by then.
  if (restoreOffer) ProcessRestoreSecurityData(folder, choice);
  ProcessSetupCompleteData(data, browserId);
}

void ShowIncompleteDialog(HINSTANCE instance, int resultCode) {
  CSetupCompleteError(instance, resultCode).show();
}

void ShowCompletionDialogAlone(HINSTANCE instance, bool verifyWish,
                               const roles::RestartRequests& requests) {
  SetupCompleteData data;
  InitSetupCompleteData(data, true, verifyWish, true, requests);
  CSetupComplete(instance, data).show();
  // No browser id is known here, so a wanted verification page opens in the default browser.
  ProcessSetupCompleteData(data, std::string());
}

}  // namespace ui
