#include "ui/messages.h"

#include <gtest/gtest.h>

#include "resource_ids.h"

namespace ui {
namespace {

using roles::Message;
using roles::MessageId;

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
      {{MessageId::CommonControlsFailed, {}},
       "Could not initialize common controls!",
       "Failure",
       kBoxIconError},
      {{MessageId::InstallationInProgress, {}},
       tag(IDS_IN_PROGRESS_TEXT),
       tag(IDS_IN_PROGRESS_CAPTION),
       kBoxIconInformation},
      // Each "%s" takes the next argument; one without an argument stays.
      {{MessageId::UnsupportedSystem, {"3"}},
       "Quor 3 needs more, %s stays",
       tag(IDS_UNSUPPORTED_CAPTION),
       kBoxIconInformation | kBoxTaskModal},
      {{MessageId::NewerBuildInstalled, {}},
       tag(IDS_NEWER_BUILD_TEXT),
       tag(IDS_NEWER_BUILD_CAPTION),
       kBoxIconError},
      {{MessageId::ReinstallRefused, {}},
       tag(IDS_REINSTALL_STATIC_TEXT),
       tag(IDS_REINSTALL_CAPTION),
       kBoxIconError},
      {{MessageId::Usage, {}}, tag(IDS_USAGE_TEXT), tag(IDS_SETUP_CAPTION), kBoxIconInformation},
  };
  for (const auto& c : cases) {
    const auto box = boxFor(c.message, false, fakeString);
    ASSERT_TRUE(box.has_value()) << c.text;
    EXPECT_EQ(c.text, box->text);
    EXPECT_EQ(c.caption, box->caption);
    EXPECT_EQ(c.flags, box->flags) << c.text;
  }
}

TEST(MessagesTest, ASilentRunShowsOnlyTheBoxesEveryRunShows) {
  for (MessageId id :
       {MessageId::InstallationInProgress, MessageId::UnsupportedSystem,
        MessageId::NewerBuildInstalled, MessageId::ReinstallRefused, MessageId::Usage}) {
    EXPECT_FALSE(boxFor({id, {}}, true, fakeString).has_value()) << static_cast<int>(id);
  }
  // Shown before anyone knows whether the run is silent.
  EXPECT_TRUE(boxFor({MessageId::CommonControlsFailed, {}}, true, fakeString).has_value());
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

TEST(MessagesTest, ArgumentsAreTakenAsTheyAre) {
  // An argument with a "%s" of its own is not filled in turn.
  const auto box = boxFor({MessageId::UnsupportedSystem, {"%s", "x"}}, false, fakeString);
  ASSERT_TRUE(box.has_value());
  EXPECT_EQ("Quor %s needs more, x stays", box->text);
}

}  // namespace
}  // namespace ui
