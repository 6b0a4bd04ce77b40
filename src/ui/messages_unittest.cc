/*
 * Checks the choice and wording of boxes without opening one. A fake string loader returns the id
 * in brackets, so each expected text shows which string table entry was asked for. The tests cover
 * the table in a normal run, the same messages in a silent run, and the sentence built for a
 * failed step.
 */
#include "ui/messages.h"

#include <gtest/gtest.h>

#include "core/base/build_constants.h"
#include "resource_ids.h"

namespace ui {
namespace {

// The unsupported-system text carries two placeholders, so that the test can see the first one
// filled and the second left alone.
std::string fakeString(unsigned id) {
  if (id == IDS_UNSUPPORTED_TEXT) return "Quor %s needs more, %s stays";
  return "[" + std::to_string(id) + "]";
}

std::string tag(unsigned id) { return fakeString(id); }

TEST(MessagesTest, EachBoxWithItsTextsAndIcon) {
  const struct {
    Message message;
    std::string text;
    std::string caption;
    unsigned flags;
  } cases[] = {
      {Message::CommonControlsFailed, "Could not initialize common controls!", "Failure",
       kBoxIconError},
      {Message::InstallationInProgress, tag(IDS_IN_PROGRESS_TEXT), tag(IDS_IN_PROGRESS_CAPTION),
       kBoxIconInformation},
      {Message::UnsupportedSystem,
       "Quor " + std::to_string(build_constants::kFamilyNumber) + " needs more, %s stays",
       tag(IDS_UNSUPPORTED_CAPTION), kBoxIconInformation | kBoxTaskModal},
      {Message::NewerBuildInstalled, tag(IDS_NEWER_BUILD_TEXT), tag(IDS_NEWER_BUILD_CAPTION),
       kBoxIconError},
      {Message::ReinstallRefused, tag(IDS_REINSTALL_STATIC_TEXT), tag(IDS_REINSTALL_CAPTION),
       kBoxIconError},
  };
  for (const auto& c : cases) {
    // Not silent, so each message must give a box; the assertion stops the test before an empty
    // result is dereferenced.
    const auto box = boxFor(c.message, false, fakeString);
    ASSERT_TRUE(box.has_value()) << c.text;
    EXPECT_EQ(c.text, box->text);
    EXPECT_EQ(c.caption, box->caption);
    EXPECT_EQ(c.flags, box->flags) << c.text;
  }
}

TEST(MessagesTest, ASilentRunShowsOnlyTheBoxesEveryRunShows) {
  // These are the messages whose rows are not marked as shown when silent. A new message of that
  // kind has to be added to this list by hand.
  for (Message message : {Message::InstallationInProgress, Message::UnsupportedSystem,
                          Message::NewerBuildInstalled, Message::ReinstallRefused}) {
    EXPECT_FALSE(boxFor(message, true, fakeString).has_value()) << static_cast<int>(message);
  }
  // Shown before anyone knows whether the run is silent.
  EXPECT_TRUE(boxFor(Message::CommonControlsFailed, true, fakeString).has_value());
  // A failed step ends a silent run with its code, never waiting on a box.
  EXPECT_FALSE(showsStepFailure(true));
  EXPECT_TRUE(showsStepFailure(false));
}

TEST(MessagesTest, AStepFailureNamesStepCodeAndSystemText) {
  // The step name ends in a space and is used as it is, which is why the expected text has two
  // spaces before "failed".
  const Box box =
      stepFailureBox("Installer : Wrapper.CreateFile ", 32, "The process cannot access the file.");
  EXPECT_EQ(
      "Installer : Wrapper.CreateFile  failed with error 32: The process cannot access the file.",
      box.text);
  EXPECT_EQ("Error", box.caption);
  EXPECT_EQ(kBoxOk, box.flags);
  // Texts are never read as formats.
  EXPECT_EQ("%s%n failed with error 5: %d", stepFailureBox("%s%n", 5, "%d").text);
}

}  // namespace
}  // namespace ui
