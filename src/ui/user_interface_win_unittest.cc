/*
 * Checks the texts the Windows user interface takes from the launcher's resources, and its silence
 * when told to be silent. The first test drives reportConfigError through a table of codes and
 * reads the result back from the captured log, while the second asks boxFor for each box's content
 * without showing it. Both load strings from the module the fixture provides. The last test needs
 * no module, since a silent run has to return before a box could appear.
 */
#include "ui/user_interface_win.h"

#include <gtest/gtest.h>

#include "core/base/build_constants.h"
#include "core/config/config_messages.h"
#include "resource_ids.h"
#include "support/launcher_module.h"
#include "support/log_capture.h"
#include "ui/messages.h"

namespace ui {
namespace {

using test_support::ScopedLogCapture;

using LauncherMessagesTest = test_support::LauncherModuleTest;

// Every row passes the same path, which turns up wherever the message has a place for it: as the
// file name for 304, but as the list of switches for 3090. Codes 300, 308 and 309 are expected to
// log a resource name instead of a sentence, and 4711 covers a code with no message of its own.
TEST_F(LauncherMessagesTest, EachConfigurationErrorLogsItsEnglishMessage) {
  WindowsUserInterface ui(module_);
  const char* path = "C:\\ProgramData\\Varkol\\Quor\\quor.settings.cfg";
  const struct {
    int code;
    const char* logged;
  } cases[] = {
      {200,
       "Unable to install Quor\n\nAn internal error occurred.\nCheck that configuration files are "
       "valid and that all settings are correct."},
      {300, "IDS_ERROR_INVALID_PARAMETER"},
      {304,
       "Unable to install Quor\n\nUnable to open file "
       "C:\\ProgramData\\Varkol\\Quor\\quor.settings.cfg.\nCheck that the configuration file "
       "exists and that the path to the file is correct."},
      {305,
       "Unable to install Quor\n\nCannot read configuration file "
       "C:\\ProgramData\\Varkol\\Quor\\quor.settings.cfg due to invalid permissions.\nCheck that "
       "you have sufficient permissions to read this file."},
      {306,
       "Unable to install Quor\n\nWriting to the runtime configuration file failed.\nCheck "
       "permissions and settings."},
      {307,
       "Unable to install Quor\n\nAn error occurred while reading file "
       "C:\\ProgramData\\Varkol\\Quor\\quor.settings.cfg.\nCheck that the file is valid and that "
       "all settings are correct."},
      {308, "IDS_ERROR_RENAME_MESSAGE"},
      {309, "IDS_ERROR_REMOVE_MESSAGE"},
      {310,
       "Unable to install Quor\n\nThe path to the install configuration file is too long.\nCheck "
       "that the path is correct."},
      {311,
       "Unable to install Quor\n\nThe path to the install configuration file is invalid.\nCheck "
       "that the path is correct."},
      {312,
       "Unable to install Quor\n\nThe path to the install configuration file is not in plain "
       "text.\nCheck that the path is correct."},
      {313,
       "Unable to install Quor\n\nConfiguration file "
       "C:\\ProgramData\\Varkol\\Quor\\quor.settings.cfg is malformed in line <line "
       "number>.\nCheck data and formatting of the file."},
      {314,
       "Unable to install Quor\n\nConfiguration file "
       "C:\\ProgramData\\Varkol\\Quor\\quor.settings.cfg is not in plain text.\nCheck formatting "
       "and try again."},
      {315,
       "Unable to install Quor\n\nConfiguration file "
       "C:\\ProgramData\\Varkol\\Quor\\quor.settings.cfg is too long.\nCheck that the file is "
       "correct."},
      {3090,
       "Unable to install Quor\n\nThere are errors in the following switches:\n"
       "C:\\ProgramData\\Varkol\\Quor\\quor.settings.cfg.\n\nCheck that the commands are valid and "
       "try again."},
      {4711, "Unknown Error code 4711"},
  };
  for (const auto& c : cases) {
    // A fresh capture for each row: the comparison below is with a list of exactly one record, so
    // one left over from the row before would fail it, as would a second record for the same code.
    ScopedLogCapture log;
    EXPECT_FALSE(install_config::reportConfigError(c.code, nullptr, ui, path, true));
    // The box's line breaks are written escaped, on the record's one line.
    EXPECT_EQ(std::vector<std::string>{escapeLogMessage(c.logged)}, log.messages()) << c.code;
  }
  // The title is not part of the logged text, so the loop above cannot cover it.
  EXPECT_EQ("Quor Installation Not Completed", ui.loadString(IDS_CONFIG_ERROR_TITLE));
}

TEST_F(LauncherMessagesTest, TheBoxesOfARunInEnglish) {
  WindowsUserInterface ui(module_);
  auto load = [&](unsigned id) { return ui.loadString(id); };
  const auto inProgress = boxFor({roles::MessageId::InstallationInProgress, {}}, false, load);
  // The result is dereferenced next, so an empty one has to end the test here.
  ASSERT_TRUE(inProgress);
  EXPECT_EQ(
      "Another Quor installation is in progress. \nYou must complete that installation before "
      "\nyou can run this installer.",
      inProgress->text);
  EXPECT_EQ("Quor Install in Progress", inProgress->caption);

  // Taken from the build constants, so the expected sentence follows the number the launcher is
  // built with.
  const std::string family = std::to_string(build_constants::kFamilyNumber);
  const auto unsupported = boxFor({roles::MessageId::UnsupportedSystem, {family}}, false, load);
  ASSERT_TRUE(unsupported);
  // Position 0 means the text starts with this sentence; whatever follows it is left open.
  EXPECT_EQ(0u, unsupported->text.find("Quor " + family + " requires a newer version of Windows."));
  EXPECT_EQ("Warning - Quor Installer", unsupported->caption);

  const auto newer = boxFor({roles::MessageId::NewerBuildInstalled, {}}, false, load);
  ASSERT_TRUE(newer);
  EXPECT_EQ("A Newer Version of this Product Already Exists", newer->caption);
  const auto refused = boxFor({roles::MessageId::ReinstallRefused, {}}, false, load);
  ASSERT_TRUE(refused);
  EXPECT_EQ("Unable to Reinstall", refused->caption);
}

TEST(WindowsUserInterfaceTest, ASilentRunShowsNoBoxOfTheRun) {
  // A shown box would wait for an answer that never comes.
  WindowsUserInterface ui(nullptr);
  ui.setSilent(true);
  using roles::MessageId;
  for (MessageId id : {MessageId::InstallationInProgress, MessageId::UnsupportedSystem,
                       MessageId::NewerBuildInstalled, MessageId::ReinstallRefused}) {
    // Button ids start at 1 (IDOK), so 0 cannot be mistaken for an answer.
    EXPECT_EQ(0, ui.showMessage({id, {}})) << static_cast<int>(id);
  }
}

}  // namespace
}  // namespace ui
