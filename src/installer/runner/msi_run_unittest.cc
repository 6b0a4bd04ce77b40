#include "installer/runner/msi_run.h"

#include <gtest/gtest.h>
#include <msi.h>

#include <algorithm>
#include <string>
#include <vector>

#include "installer/runner/install_callback.h"
#include "platform/reg_key.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace {

constexpr unsigned kActionStart = 0x08000000;

// Records every message and the operations the launcher's handler posts.
class RecordingCallback : public msi::Callback {
 public:
  RecordingCallback() : handler_([this](std::uint32_t id) { operations.push_back(id); }) {}
  void onMessage(unsigned type, unsigned flags, const std::string& text) override {
    types.push_back(type);
    if (type == kActionStart) actionStarts.push_back(text);
    handler_.onMessage(type, flags, text);
  }
  std::vector<unsigned> types;
  std::vector<std::string> actionStarts;
  std::vector<std::uint32_t> operations;

 private:
  InstallCallback handler_;
};

class MsiRunTest : public testing::Test {
 protected:
  msi::ActionData action(const std::string& commandLine, msi::Callback* callback = nullptr) {
    msi::ActionData data;
    data.packagePath = QUOR_MSIRUN_PACKAGE;
    data.baseCommandLine = commandLine;
    data.callback = callback;
    return data;
  }
  void TearDown() override {
    // Leave the shared prefix as it was.
    msi::ActionData remove = action("REMOVE=ALL");
    (void)ExecCommand(remove);  // whatever the test left installed
  }
};

TEST_F(MsiRunTest, InstallsReportsActionsAndRestoresTheInstallerSettings) {
  RecordingCallback callback;
  msi::ActionData data = action("", &callback);
  data.setProperty("VALUE", "from the launcher");
  EXPECT_EQ(0, ExecCommand(data));

  EXPECT_EQ("from the launcher",
            HKLM64.open("SOFTWARE\\QuorTestDouble\\MsiRun", RegKey::Read).queryString("VALUE"));
  // The installer may announce an action twice (while it writes its script and
  // while it runs it); the operations come in order.
  std::vector<std::uint32_t> operations = callback.operations;
  operations.erase(std::unique(operations.begin(), operations.end()), operations.end());
  EXPECT_EQ((std::vector<std::uint32_t>{1, 2, 3}), operations);
  EXPECT_FALSE(callback.actionStarts.empty());
  EXPECT_EQ(0u, callback.actionStarts[0].find("Action ")) << callback.actionStarts[0];

  // The run put back the installer's process-wide settings.
  EXPECT_EQ(nullptr, MsiSetExternalUIW(nullptr, 0, nullptr));
  INSTALLUILEVEL level = MsiSetInternalUI(INSTALLUILEVEL_NOCHANGE, nullptr);
  EXPECT_NE(INSTALLUILEVEL_NONE, level);
}

TEST_F(MsiRunTest, WithoutCallbackNoHandlerIsInstalled) {
  msi::ActionData data = action("");
  EXPECT_EQ(0, ExecCommand(data));
  EXPECT_EQ(nullptr, MsiSetExternalUIW(nullptr, 0, nullptr));
}

TEST_F(MsiRunTest, FailedRunGivesTheInstallersCodeAndLogsTheCall) {
  test_support::ScopedLogCapture log;
  msi::ActionData data = action(" FAILMODE=launch ");
  EXPECT_EQ(1603, ExecCommand(data));
  bool found = false;
  for (const auto& r : log.records()) {
    if (r.function != "ExecCommand") continue;
    found = true;
    EXPECT_EQ("ERROR", r.level);
    EXPECT_NE(std::string::npos,
              r.message.find(") at msi::action<class msi::install>::execute(): MsiInstallProduct(" +
                             std::string(QUOR_MSIRUN_PACKAGE) +
                             ", FAILMODE=launch) failed. MSI error [1603]"))
        << r.message;
    EXPECT_EQ(0u, r.message.find("Exception with message '")) << r.message;
  }
  EXPECT_TRUE(found);
}

TEST_F(MsiRunTest, RestartRequestIsAResultOfItsOwn) {
  msi::ActionData data = action("REBOOTTEST=1 REBOOT=ReallySuppress");
  EXPECT_EQ(3010, ExecCommand(data));
}

TEST_F(MsiRunTest, VerboseLogOnlyWhenAPathIsGiven) {
  test_support::ScopedTempDir dir;
  msi::ActionData data = action("");
  data.logFilePath = dir.file("install.log");
  EXPECT_EQ(0, ExecCommand(data));
  ASSERT_TRUE(test_support::fileExists(data.logFilePath));
  EXPECT_GT(test_support::readFile(data.logFilePath).size(), 1000u);

  // The next run without a path writes no log anywhere near it.
  msi::ActionData second = action("REMOVE=ALL");
  second.logFilePath.clear();
  EXPECT_EQ(0, ExecCommand(second));
  EXPECT_FALSE(test_support::fileExists(dir.file("install2.log")));
}

TEST(MsiMessageTest, CodeAndTextOfTheInstallersTable) {
  test_support::ScopedLogCapture log;
  std::string message = msi::makeInstallerMessage("MsiInstallProduct(p, l) failed", 1603);
  const std::string prefix = "MsiInstallProduct(p, l) failed. MSI error [1603]";
  ASSERT_EQ(0u, message.find(prefix)) << message;
  if (message.size() == prefix.size()) {
    // The system has no message table for the code: the reader's failure is logged.
    ASSERT_FALSE(log.records().empty());
    EXPECT_EQ("msi::`anonymous-namespace'::makeMessage", log.records()[0].function);
  } else {
    EXPECT_EQ('(', message[prefix.size()]);
    EXPECT_EQ(')', message.back());
  }
}

TEST(CallbackTriggerTest, HandsOnEveryMessageAndAlwaysAnswersNotHandled) {
  struct Capture : msi::Callback {
    unsigned type = 0, flags = 0;
    std::string text;
    void onMessage(unsigned t, unsigned f, const std::string& s) override {
      type = t;
      flags = f;
      text = s;
    }
  } capture;
  EXPECT_EQ(0, msi::CallbackTrigger::adapter(&capture, 0x05000134u, L"Gr\u00FC\u00DFe"));
  EXPECT_EQ(0x05000000u, capture.type);
  EXPECT_EQ(0x134u, capture.flags);
  EXPECT_EQ(
      "Gr\xC3\xBC\xC3\x9F"
      "e",
      capture.text);
  EXPECT_EQ(0, msi::CallbackTrigger::adapter(nullptr, 0x05000000u, L"x"));
  EXPECT_EQ(0, msi::CallbackTrigger::adapter(&capture, 0x05000000u, nullptr));
}

TEST(CallbackTriggerTest, HandlerExceptionsStopThere) {
  test_support::ScopedLogCapture log;
  struct Throwing : msi::Callback {
    void onMessage(unsigned, unsigned, const std::string&) override {
      throw std::runtime_error("handler broke");
    }
  } throwing;
  EXPECT_EQ(0, msi::CallbackTrigger::adapter(&throwing, kActionStart, L"Action"));
  auto records = log.records();
  ASSERT_EQ(1u, records.size());
  EXPECT_EQ("Exception with message 'handler broke' caught", records[0].message);
  EXPECT_EQ("msi::`anonymous-namespace'::CallbackTrigger::adapter", records[0].function);
}

}  // namespace
