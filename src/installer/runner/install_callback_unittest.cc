#include "installer/runner/install_callback.h"

#include <gtest/gtest.h>

#include "core/progress/operation.h"
#include "platform/progress/operation_mailbox.h"

namespace {

constexpr unsigned kActionStart = 0x08000000;

TEST(InstallCallbackTest, ThreeActionStartsBecomeOperations) {
  struct Case {
    unsigned type;
    const char* text;
    int posted;  // 0: nothing
  } cases[] = {
      {kActionStart, "Action 14:05:09: CostInitialize. Computing space requirements", 1},
      {kActionStart, "Action 14:05:09: InstallInitialize. ", 2},
      {kActionStart, "Action 0:01:02: CreateFolders. Creating folders", 3},
      {kActionStart, "Action 14:05:09: InstallFiles. Copying new files", 0},
      {kActionStart, "Action 14:05:09: CreateFolders", 0},          // no full stop
      {kActionStart, "Action  14:05:09: InstallInitialize. x", 0},  // two blanks shift the tokens
      {kActionStart, "Action 14:05:09:", 0},                        // two tokens
      {kActionStart, "", 0},
      {0x04000000, "Action 14:05:09: InstallInitialize. x", 0},  // information, not an action start
      {0x0B000000, "Action 14:05:09: CostInitialize. x", 0},     // progress
  };
  for (const auto& c : cases) {
    std::vector<std::uint32_t> posted;
    InstallCallback callback([&](std::uint32_t id) { posted.push_back(id); });
    callback.onMessage(c.type, 0, c.text);
    if (c.posted == 0) {
      EXPECT_TRUE(posted.empty()) << c.text;
    } else {
      EXPECT_EQ(std::vector<std::uint32_t>{static_cast<std::uint32_t>(c.posted)}, posted) << c.text;
    }
  }
}

TEST(InstallCallbackTest, PostsIntoTheOperationMailbox) {
  // The reader holds the mailbox, as the progress dialog does.
  auto mailbox = progress::OperationMailbox::create(progress::kOperationMailboxName);
  mailbox.write(progress::Operation());
  InstallCallback callback;
  callback.onMessage(kActionStart, 0, "Action 14:05:09: InstallInitialize. Initializing");
  EXPECT_EQ(progress::Operation(2, progress::Operation::Started), mailbox.read());
  callback.onMessage(kActionStart, 0, "Action 14:05:10: InstallFiles. Copying");
  EXPECT_EQ(progress::Operation(2, progress::Operation::Started), mailbox.read());
}

}  // namespace
