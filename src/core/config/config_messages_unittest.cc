#include "core/config/config_messages.h"

#include <gtest/gtest.h>

#include <memory>

#include "support/log_capture.h"

namespace {

using namespace install_config;

// Messages that show where their arguments went.
class FakeSink : public MessageSink {
 public:
  std::string loadString(unsigned id) override {
    if (id == kMessageTitle) return "Title";
    if (id == 3086 || id == 3083 || id == 3084) return "RAW_" + std::to_string(id) + " %s";
    return "[" + std::to_string(id) + "] %s|%s";
  }
  void showErrorBox(const std::string& text, const std::string& title) override {
    boxes.push_back(title + ": " + text);
  }
  std::vector<std::string> boxes;
};

TEST(MessageForCodeTest, Table) {
  const struct {
    int code;
    MessageKind kind;
    unsigned id;
  } cases[] = {
      {0, MessageKind::None, 0},         {200, MessageKind::Box, 3082},
      {300, MessageKind::LogOnly, 3086}, {304, MessageKind::Box, 3075},
      {305, MessageKind::Box, 3078},     {306, MessageKind::Box, 3080},
      {307, MessageKind::Box, 3081},     {308, MessageKind::LogOnly, 3083},
      {309, MessageKind::LogOnly, 3084}, {310, MessageKind::Box, 3074},
      {311, MessageKind::Box, 3077},     {312, MessageKind::Box, 3087},
      {313, MessageKind::Box, 3079},     {314, MessageKind::Box, 3076},
      {315, MessageKind::Box, 3088},     {3090, MessageKind::Box, 3089},
      {301, MessageKind::Unknown, 0},    {302, MessageKind::Unknown, 0},
      {303, MessageKind::Unknown, 0},    {1, MessageKind::Unknown, 0},
      {-80, MessageKind::Unknown, 0},    {4711, MessageKind::Unknown, 0},
  };
  for (const auto& c : cases) {
    const CodeMessage m = messageForCode(c.code);
    EXPECT_EQ(c.kind, m.kind) << c.code;
    EXPECT_EQ(c.id, m.id) << c.code;
  }
}

TEST(FillMessageTest, ArgumentsAreNeverFormats) {
  EXPECT_EQ("file a.cfg line 3", fillMessage("file %s line %s", "a.cfg", "3"));
  EXPECT_EQ("only a.cfg.", fillMessage("only %s.", "a.cfg", "ignored"));
  EXPECT_EQ("no argument", fillMessage("no argument", "x", "y"));
  EXPECT_EQ("%s %d %n and 100%", fillMessage("%s %d %n and 100%%", "%s", "%n"));
  EXPECT_EQ("a b ", fillMessage("%s %s %s", "a", "b"));
  EXPECT_EQ("trailing %", fillMessage("trailing %", "", ""));
}

TEST(FillMessageTest, CutToTheBufferWithoutSplittingACharacter) {
  const std::string longPath(2000, 'p');
  EXPECT_EQ(1023u, fillMessage("%s", longPath, "").size());
  // Two-byte characters: 1023 of them, never half of one.
  std::string umlauts;
  for (int i = 0; i < 1100; ++i) umlauts += "\xC3\xBC";
  EXPECT_EQ(2046u, fillMessage("%s", umlauts, "").size());
  EXPECT_EQ("ab", cutToCharacters("ab\xE2\x82\xAC", 2));
  EXPECT_EQ("ab\xE2\x82\xAC", cutToCharacters("ab\xE2\x82\xAC", 3));
}

TEST(ReportConfigErrorTest, EachCodeToItsMessageAndArguments) {
  const settings::SettingsApi& api = settings::settingsApi();
  std::unique_ptr<settings::Context, int (*)(settings::Context*)> context(api.createContext(),
                                                                          api.destroyContext);
  const struct {
    int code;
    const char* logged;  // null: nothing
    bool box;
  } cases[] = {
      {0, nullptr, false},
      {200, "[3082] C:\\a.cfg|", true},
      {300, "RAW_3086 %s", false},
      {304, "[3075] C:\\a.cfg|", true},
      {305, "[3078] C:\\a.cfg|", true},
      {306, "[3080] C:\\a.cfg|", true},
      {307, "[3081] C:\\a.cfg|", true},
      {308, "RAW_3083 %s", false},
      {309, "RAW_3084 %s", false},
      {310, "[3074] C:\\a.cfg|", true},
      {311, "[3077] C:\\a.cfg|", true},
      {312, "[3087] C:\\a.cfg|", true},
      {313, "[3079] C:\\a.cfg|<line number>", true},
      {314, "[3076] C:\\a.cfg|", true},
      {315, "[3088] C:\\a.cfg|", true},
      {3090, "[3089] C:\\a.cfg|", true},
      {4711, "Unknown Error code 4711", false},
  };
  for (bool silent : {false, true}) {
    for (const auto& c : cases) {
      test_support::ScopedLogCapture log;
      FakeSink sink;
      EXPECT_EQ(c.code == 0, reportConfigError(c.code, context.get(), sink, "C:\\a.cfg", silent))
          << c.code;
      const auto records = log.records();
      if (c.logged == nullptr) {
        EXPECT_TRUE(records.empty()) << c.code;
      } else {
        ASSERT_EQ(1u, records.size()) << c.code;
        EXPECT_EQ(c.logged, records[0].message) << c.code;
        EXPECT_EQ("INFO", records[0].level);
      }
      if (c.box && !silent) {
        EXPECT_EQ(std::vector<std::string>{std::string("Title: ") + c.logged}, sink.boxes)
            << c.code;
      } else {
        EXPECT_TRUE(sink.boxes.empty()) << c.code;
      }
    }
  }
}

TEST(ReportConfigErrorTest, MalformedNamesTheFirstRefusedLine) {
  const settings::SettingsApi& api = settings::settingsApi();
  std::unique_ptr<settings::Context, int (*)(settings::Context*)> context(api.createContext(),
                                                                          api.destroyContext);
  ASSERT_EQ(313, api.loadText(context.get(), "a=1\n# fine\n=bad\n=worse", nullptr, nullptr, false,
                              false));
  test_support::ScopedLogCapture log;
  FakeSink sink;
  EXPECT_FALSE(reportConfigError(313, context.get(), sink, "C:\\runtime.cfg", false));
  EXPECT_EQ(std::vector<std::string>{"Title: [3079] C:\\runtime.cfg|3"}, sink.boxes);
  EXPECT_TRUE(log.contains("[3079] C:\\runtime.cfg|3"));
  // Without a configuration to ask, the line is a placeholder.
  EXPECT_FALSE(reportConfigError(313, nullptr, sink, "x", true));
  EXPECT_TRUE(log.contains("[3079] x|<line number>"));
}

}  // namespace
