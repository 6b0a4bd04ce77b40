// Everything a run shows to the user: message boxes, the wizard pages, the
// progress dialog and the pages after the installer run. A silent run
// shows no box (but for the few that every run shows); the driver shows no
// dialog in a silent run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/config/config_messages.h"
#include "core/roles/install_state.h"

namespace roles {

// The boxes of a run, each with its text, caption and icon (ui/messages.cc).
enum class MessageId {
  CommonControlsFailed,    // shown in silent runs too
  InstallationInProgress,  // another launcher holds the install flag
  UnsupportedSystem,       // older than Windows Vista; names the product family
  NewerBuildInstalled,     // a newer build of this version is installed
  ReinstallRefused,        // a static installation of this version is in the way
  Usage,                   // "/?": the switches and where the guide is
};

// A box as a value: which one, and the values its text names, one for each
// "%s" of the text in order.
struct Message {
  MessageId id;
  std::vector<std::string> arguments;

  bool operator==(const Message& other) const {
    return id == other.id && arguments == other.arguments;
  }
};

// Results of the native pages.
constexpr int kDialogOk = 1;
constexpr int kDialogCancel = 2;
constexpr int kDialogBack = 1029;
// The box's OK button.
constexpr int kButtonOk = 1;

// What the completion pages need of the run.
struct Completion {
  std::string installDir;
  bool showVerifyPage = true;
  bool medToHigh = false;  // the security level was raised from medium to high
  std::string method;
  // The browser restarts the product's package asked for.
  RestartRequests restartRequests;
  // The package was installed and Windows must restart to finish (3010, 1641).
  bool windowsRestartRequired = false;
};

// The configuration's error boxes (install_config::MessageSink) are shown
// through the user interface too; the configuration decides itself whether
// its run is silent, before the user interface knows.
class UserInterface : public install_config::MessageSink {
 public:
  // From the configuration on: whether the run is silent.
  virtual void setSilent(bool silent) = 0;
  // The language of the user interface (a Windows language identifier).
  virtual uint16_t languageId() = 0;
  // The common controls; false when they cannot be initialised.
  [[nodiscard]] virtual bool initializeControls() = 0;

  // The message's box, unless the run is silent and the box is not one that
  // every run shows: the button that closed it, or 0 when none was shown.
  virtual int showMessage(const Message& message) = 0;
  // A step that ends the run: logs "<step> failed with error <code>:
  // <system text>" and shows it, unless the run is silent.
  virtual void showStepFailure(const std::string& step, unsigned code) = 0;

  // The wizard: kDialogOk, kDialogCancel (confirmed), or -1 when the page
  // cannot be made. `changeFolder` is the welcome page's check box, in and
  // out.
  virtual int showWelcomeDialog(bool& changeFolder) = 0;
  // kDialogOk with the chosen folder, kDialogCancel, kDialogBack, or -1.
  // `folder` comes in as the configuration's INSTALLDIR (empty: the default
  // folder under Program Files).
  virtual int showChangeFolderDialog(bool hideBack, std::string& folder) = 0;

  // The progress dialog while the package runs: modeless, owned by the
  // desktop, showing `banner` (checked bytes; the launcher's own picture
  // when empty). At the installation's end its bar shows full when the
  // package `installed`; it is hidden before the pages after the run (once
  // the full bar has been seen), destroyed after them.
  virtual void openProgressDialog(const std::vector<char>& banner) = 0;
  virtual void showInstallationEnd(bool installed) = 0;
  virtual void hideProgressDialog() = 0;
  virtual void closeProgressDialog() = 0;

  // The pages after the run. The completion pages offer the restart of the
  // browsers the package asked for and carry it out when the user agrees;
  // the requests themselves are the install state's.
  virtual void showIncompleteDialog(int exitCode) = 0;
  virtual void finishUIInstallationWithSecurityPrompts(const Completion& completion) = 0;

  // The test switches' pages, each shown modally on its own.
  virtual void showCompletionDialogAlone(bool showVerifyPage,
                                         const RestartRequests& restartRequests) = 0;
  virtual void showProgressDialogForTest() = 0;
};

}  // namespace roles
