/*
 * Follows result codes from their table entry to the log and the error box. FakeSink stands in for
 * the string table and the screen: its texts carry the id they were asked for, and its boxes are
 * collected in a list instead of being shown. Two tests pin down the filling and cutting of
 * messages on their own. The report tests use a real settings context and compare the captured log
 * with the boxes, for silent and normal runs.
 */
#include "core/config/config_messages.h"

#include <gtest/gtest.h>

#include "resource_ids.h"

#include <memory>

#include "support/log_capture.h"

namespace {

using namespace install_config;

// How the fake message sinks show a message of the string table.
std::string tag(unsigned id) { return "[" + std::to_string(id) + "]"; }

// Messages that show where their arguments went.
class FakeSink : public MessageSink {
 public:
  std::string loadString(unsigned id) override {
    if (id == IDS_CONFIG_ERROR_TITLE) return "Title";
    // These ids belong to the log-only codes. Their "%s" must show up unfilled in the log, which
    // proves that the raw entry was written.
    if (id == IDS_ERROR_INVALID_PARAMETER || id == IDS_ERROR_RENAME_MESSAGE ||
        id == IDS_ERROR_REMOVE_MESSAGE) {
      return "RAW_" + std::to_string(id) + " %s";
    }
    // The bar separates the two arguments, so an empty second one is visible as "[id] path|".
    return "[" + std::to_string(id) + "] %s|%s";
  }
  void showErrorBox(const std::string& text, const std::string& title) override {
    // Title and text are joined, so one comparison checks both.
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
      {0, MessageKind::None, 0},
      {200, MessageKind::Box, IDS_CONFIG_INTERNAL_ERROR},
      {300, MessageKind::LogOnly, IDS_ERROR_INVALID_PARAMETER},
      {304, MessageKind::Box, IDS_CONFIG_CANNOT_OPEN},
      {305, MessageKind::Box, IDS_CONFIG_PERMISSIONS},
      {306, MessageKind::Box, IDS_CONFIG_WRITE_FAILED},
      {307, MessageKind::Box, IDS_CONFIG_READ_ERROR},
      {308, MessageKind::LogOnly, IDS_ERROR_RENAME_MESSAGE},
      {309, MessageKind::LogOnly, IDS_ERROR_REMOVE_MESSAGE},
      {310, MessageKind::Box, IDS_CONFIG_PATH_TOO_LONG},
      {311, MessageKind::Box, IDS_CONFIG_INVALID_PATH},
      {312, MessageKind::Box, IDS_CONFIG_PATH_NOT_PLAIN_TEXT},
      {313, MessageKind::Box, IDS_CONFIG_MALFORMED},
      {314, MessageKind::Box, IDS_CONFIG_NOT_PLAIN_TEXT},
      {315, MessageKind::Box, IDS_CONFIG_TOO_LONG},
      {3090, MessageKind::Box, IDS_CONFIG_SWITCH_ERRORS},
      {301, MessageKind::Unknown, 0},
      {302, MessageKind::Unknown, 0},
      {303, MessageKind::Unknown, 0},
      {1, MessageKind::Unknown, 0},
      {-80, MessageKind::Unknown, 0},
      {4711, MessageKind::Unknown, 0},
  };
  // The table holds every code that has a case, plus neighbours and a negative value that must
  // come out as unknown.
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
  // The first "%s" is replaced by an argument that itself reads "%s" and is not expanded again.
  // "%d" and "%n" are no places to fill, so they stay, and "%%" shrinks to one sign.
  EXPECT_EQ("%s %d %n and 100%", fillMessage("%s %d %n and 100%%", "%s", "%n"));
  // Two arguments for three places: the last place becomes empty and the blank before it remains.
  EXPECT_EQ("a b ", fillMessage("%s %s %s", "a", "b"));
  EXPECT_EQ("trailing %", fillMessage("trailing %", "", ""));
}

TEST(FillMessageTest, CutToTheBufferWithoutSplittingACharacter) {
  const std::string longPath(2000, 'p');
  // 1023 is the buffer size of 1024 less the NUL.
  EXPECT_EQ(1023u, fillMessage("%s", longPath, "").size());
  // Two-byte characters: 1023 of them, never half of one.
  std::string umlauts;
  for (int i = 0; i < 1100; ++i) umlauts += "\xC3\xBC";
  // The limit counts characters and not bytes: 1023 characters of 2 bytes each make 2046.
  EXPECT_EQ(2046u, fillMessage("%s", umlauts, "").size());
  // The three-byte character is dropped as a whole at limit 2 and kept as a whole at limit 3.
  EXPECT_EQ("ab", cutToCharacters("ab\xE2\x82\xAC", 2));
  EXPECT_EQ("ab\xE2\x82\xAC", cutToCharacters("ab\xE2\x82\xAC", 3));
}

TEST(ReportConfigErrorTest, EachCodeToItsMessageAndArguments) {
  const settings::SettingsApi& api = settings::settingsApi();
  // The pointer hands the context back through the interface's own function, even when a failed
  // ASSERT leaves the test early. Nothing is loaded into it, which is why the 313 row expects the
  // placeholder for the line.
  std::unique_ptr<settings::Context, int (*)(settings::Context*)> context(api.createContext(),
                                                                          api.destroyContext);
  const struct {
    int code;
    std::string logged;  // empty: nothing
    bool box;
  } cases[] = {
      {0, "", false},
      {200, tag(IDS_CONFIG_INTERNAL_ERROR) + " C:\\a.cfg|", true},
      {300, "RAW_" + std::to_string(IDS_ERROR_INVALID_PARAMETER) + " %s", false},
      {304, tag(IDS_CONFIG_CANNOT_OPEN) + " C:\\a.cfg|", true},
      {305, tag(IDS_CONFIG_PERMISSIONS) + " C:\\a.cfg|", true},
      {306, tag(IDS_CONFIG_WRITE_FAILED) + " C:\\a.cfg|", true},
      {307, tag(IDS_CONFIG_READ_ERROR) + " C:\\a.cfg|", true},
      {308, "RAW_" + std::to_string(IDS_ERROR_RENAME_MESSAGE) + " %s", false},
      {309, "RAW_" + std::to_string(IDS_ERROR_REMOVE_MESSAGE) + " %s", false},
      {310, tag(IDS_CONFIG_PATH_TOO_LONG) + " C:\\a.cfg|", true},
      {311, tag(IDS_CONFIG_INVALID_PATH) + " C:\\a.cfg|", true},
      {312, tag(IDS_CONFIG_PATH_NOT_PLAIN_TEXT) + " C:\\a.cfg|", true},
      {313, tag(IDS_CONFIG_MALFORMED) + " C:\\a.cfg|<line number>", true},
      {314, tag(IDS_CONFIG_NOT_PLAIN_TEXT) + " C:\\a.cfg|", true},
      {315, tag(IDS_CONFIG_TOO_LONG) + " C:\\a.cfg|", true},
      {3090, tag(IDS_CONFIG_SWITCH_ERRORS) + " C:\\a.cfg|", true},
      {4711, "Unknown Error code 4711", false},
  };
  // Every code runs twice, since silence may suppress the box but must not change the log or the
  // result.
  for (bool silent : {false, true}) {
    for (const auto& c : cases) {
      // Log capture and sink are new for each case, so the counts below cover a single report.
      test_support::ScopedLogCapture log;
      FakeSink sink;
      EXPECT_EQ(c.code == 0, reportConfigError(c.code, context.get(), sink, "C:\\a.cfg", silent))
          << c.code;
      const auto records = log.records();
      if (c.logged.empty()) {
        EXPECT_TRUE(records.empty()) << c.code;
      } else {
        // ASSERT and not EXPECT, because records[0] is read next and must exist.
        ASSERT_EQ(1u, records.size()) << c.code;
        EXPECT_EQ(c.logged, records[0].message) << c.code;
        EXPECT_EQ("INFO", records[0].level);
      }
      if (c.box && !silent) {
        // The box must show the very text that was logged, under the title.
        EXPECT_EQ(std::vector<std::string>{"Title: " + c.logged}, sink.boxes) << c.code;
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
  // Counted from 0 the refused lines are 2 and 3, as the comment line counts too. The report must
  // name the first of them, shown as 3.
  ASSERT_EQ(313, api.loadText(context.get(), "a=1\n# fine\n=bad\n=worse", nullptr, nullptr, false,
                              false));
  test_support::ScopedLogCapture log;
  FakeSink sink;
  EXPECT_FALSE(reportConfigError(313, context.get(), sink, "C:\\runtime.cfg", false));
  EXPECT_EQ(std::vector<std::string>{"Title: " + tag(IDS_CONFIG_MALFORMED) + " C:\\runtime.cfg|3"},
            sink.boxes);
  EXPECT_TRUE(log.contains(tag(IDS_CONFIG_MALFORMED) + " C:\\runtime.cfg|3"));
  // Without a configuration to ask, the line is a placeholder.
  EXPECT_FALSE(reportConfigError(313, nullptr, sink, "x", true));
  // This call is silent, so the placeholder can be seen in the log alone.
  EXPECT_TRUE(log.contains(tag(IDS_CONFIG_MALFORMED) + " x|<line number>"));
}

}  // namespace
