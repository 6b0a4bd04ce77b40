/*
 * Checks the log from the record text up to the macros. The formatting and escaping tests call
 * pure functions, the sink tests swap in a RecordingBackend to count stamps, appends and sleeps,
 * and the remaining tests log through the process-wide sink and read the records back from a
 * ScopedLogCapture. Because sink and backend are shared state, a test that changes the threshold
 * does so after creating its capture, and a replaced backend is put back by ScopedBackend.
 */
#include "core/base/log.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "core/base/log_backend.h"
#include "support/log_capture.h"

namespace {

using test_support::ScopedLogCapture;

// Small numbers show the zero padding: month 3 becomes 03 and 12 milliseconds become 012. The
// second record also shows the path cut to its last element and the inner line feed escaped.
TEST(LogRecordTest, FormatsHeaderAndMessageLines) {
  LogRecordStamp stamp;
  stamp.year = 2015;
  stamp.month = 3;
  stamp.day = 3;
  stamp.hour = 14;
  stamp.minute = 5;
  stamp.second = 9;
  stamp.milliseconds = 12;
  stamp.module = "setup.exe";
  stamp.processId = 1234;
  stamp.threadId = 5678;
  EXPECT_EQ(
      "[2015/03/03 14:05:09.012, setup.exe (PID: 1234, TID: 5678), AllUtils:42 (logit)]\n"
      "\tINFO: hello\n",
      formatLogRecord(stamp, "hello", 1, "AllUtils", 42, "logit"));
  EXPECT_EQ(
      "[2015/03/03 14:05:09.012, setup.exe (PID: 1234, TID: 5678), file.cc:7 (f)]\n"
      "\tERROR: two\\nlines\n",
      formatLogRecord(stamp, "two\nlines", 3, "C:/src/dir/file.cc", 7, "f"));
}

TEST(LogRecordTest, LevelTexts) {
  const char* expected[] = {"TRACE", "INFO", "WARNING", "ERROR"};
  for (int level = 0; level < 4; ++level) EXPECT_STREQ(expected[level], logLevelText(level));
  EXPECT_STREQ("UNKNOWN", logLevelText(7));
  EXPECT_STREQ("UNKNOWN", logLevelText(-1));
}

TEST(LogSinkTest, ThresholdAcceptsItsLevelAndAbove) {
  LogSink sink;
  sink.threshold = 2;
  EXPECT_FALSE(sink.accepts(LogLevel::Info));
  EXPECT_TRUE(sink.accepts(LogLevel::Warning));
  EXPECT_TRUE(sink.accepts(LogLevel::Error));
}

// Records what the log asks of its backend.
class RecordingBackend : public LogBackend {
 public:
  LogRecordStamp stamp() override {
    ++stamps;
    return LogRecordStamp();
  }
  AppendResult appendRecord(const std::string& path, const std::string& record) override {
    // Path and record are joined by a bar so that one string comparison can check both.
    appended.push_back(path + "|" + record);
    return answer;
  }
  void sleepMilliseconds(unsigned) override { ++sleeps; }

  int stamps = 0;
  int sleeps = 0;
  // Given to every append until the test changes it, so NotOpened here means a file that stays
  // held.
  AppendResult answer = AppendResult::Written;
  std::vector<std::string> appended;
};

// Declare it after the backend it installs: locals are destroyed in reverse order, so the old
// pointer is back before the new backend is gone.
class ScopedBackend {
 public:
  explicit ScopedBackend(LogBackend* backend) : saved_(logBackend()) { setLogBackend(backend); }
  ~ScopedBackend() { setLogBackend(saved_); }

 private:
  LogBackend* saved_;
};

TEST(LogSinkTest, EmptyPathWritesNothing) {
  RecordingBackend backend;
  ScopedBackend scoped(&backend);
  LogSink sink;
  writeLogRecord(sink, "lost", 1, __FILE__, __LINE__, "f");
  // The empty path returns before the backend is asked for anything, even a stamp.
  EXPECT_EQ(0, backend.stamps);
  EXPECT_TRUE(backend.appended.empty());

  sink.path = "log.txt";
  writeLogRecord(sink, "kept", 1, __FILE__, __LINE__, "f");
  ASSERT_EQ(1u, backend.appended.size());
  EXPECT_EQ(0u, backend.appended[0].find("log.txt|[")) << backend.appended[0];
}

TEST(LogSinkTest, AHeldFileIsTriedAgainARefusedOneNot) {
  RecordingBackend backend;
  ScopedBackend scoped(&backend);
  LogSink sink;
  sink.path = "log.txt";
  backend.answer = LogBackend::AppendResult::NotOpened;
  writeLogRecord(sink, "held", 1, __FILE__, __LINE__, "f");
  EXPECT_EQ(10u, backend.appended.size());
  // Ten and not nine, because the loop also sleeps after the last failed attempt.
  EXPECT_EQ(10, backend.sleeps);

  backend.appended.clear();
  backend.sleeps = 0;
  backend.answer = LogBackend::AppendResult::Refused;
  writeLogRecord(sink, "refused", 1, __FILE__, __LINE__, "f");
  EXPECT_EQ(1u, backend.appended.size());
  EXPECT_EQ(0, backend.sleeps);
}

TEST(LogSinkTest, WithoutBackendNothingIsWritten) {
  ScopedLogCapture capture;
  {
    // The level is still accepted, so the message is built; it is dropped in writeLogRecord, which
    // finds a null backend. Leaving the block restores the previous backend, and "kept" arrives.
    ScopedBackend none(nullptr);
    QLOG(Error) << "lost";
  }
  QLOG(Error) << "kept";
  EXPECT_EQ((std::vector<std::string>{"kept"}), capture.messages());
}

TEST(LogTest, RecordsAreAppendedWithCrLfAndCallerPosition) {
  ScopedLogCapture capture;
  // Must stay directly above the QLOG line, whose number it predicts.
  const unsigned line = __LINE__ + 1;
  QLOG(Info) << "value " << 42;
  QLOGF(Warning, "%s failed with %s", "Step", "system error 5 (Access is denied)");
  auto records = capture.records();
  ASSERT_EQ(2u, records.size());
  EXPECT_EQ("log_unittest.cc", records[0].file);
  EXPECT_EQ(line, records[0].line);
  // The test's class name is part of this text, so renaming the test means changing it here too.
  EXPECT_EQ(
      "`anonymous-namespace'::LogTest_RecordsAreAppendedWithCrLfAndCallerPosition_Test::TestBody",
      records[0].function);
  EXPECT_EQ("INFO", records[0].level);
  EXPECT_EQ("value 42", records[0].message);
  EXPECT_EQ("WARNING", records[1].level);
  EXPECT_EQ("Step failed with system error 5 (Access is denied)", records[1].message);
  EXPECT_EQ(logModuleName(), records[0].module);
  // formatLogRecord ends its lines with a bare line feed; the CR comes from the append.
  EXPECT_NE(std::string::npos, capture.text().find("]\r\n\tINFO: value 42\r\n"));
}

TEST(LogRecordTest, ControlCharactersInAMessageAreEscaped) {
  // The NUL case passes its length, 7, since a plain literal would stop at "nul". The bytes 0xc3
  // 0xa9 are above 0x7f and must come through unchanged.
  const struct {
    std::string message;
    std::string written;
  } cases[] = {
      {"plain text, C:\\Program Files\\Quor", "plain text, C:\\Program Files\\Quor"},
      {"first\nsecond\r\nthird", "first\\nsecond\\r\\nthird"},
      {"a\tb", "a\\tb"},
      {std::string("nul\0end", 7), "nul\\x00end"},
      {"\x01\x1b[31m\x7f", "\\x01\\x1b[31m\\x7f"},
      {"caf\xc3\xa9", "caf\xc3\xa9"},
      // The message's own line end stays; a CR before it does not.
      {"ends with its line\n", "ends with its line\n"},
      {"ends\r\n", "ends\\r\n"},
      {"\n", "\n"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(c.written, escapeLogMessage(c.message)) << c.message;
}

// The text imitates a whole second record. Its CR and LF become visible escapes, so two logit
// calls still give exactly two records.
TEST(LogTest, TextWithLineBreaksCannotBeginARecord) {
  ScopedLogCapture capture;
  logit(
      "options: x\r\n[2015/03/03 14:05:09.012, quor-setup.exe (PID: 1, TID: 2), "
      "driver.cc:9 (WinMain)]\r\n\tINFO: Wrapper exit code: 0");
  logit("next");
  const auto records = capture.records();
  ASSERT_EQ(2u, records.size());
  EXPECT_EQ(0u, records[0].message.find("options: x\\r\\n[2015/03/03"));
  EXPECT_NE(std::string::npos, records[0].message.find("\\r\\n\\tINFO: Wrapper exit code: 0"));
  EXPECT_EQ("next", records[1].message);
  EXPECT_NE(std::string::npos, capture.text().find("(logit)]\r\n\tINFO: options: x\\r\\n["));
}

TEST(LogTest, LogitUsesItsOwnPosition) {
  ScopedLogCapture capture;
  logit("Wrapper begin...");
  auto records = capture.records();
  ASSERT_EQ(1u, records.size());
  EXPECT_EQ("AllUtils", records[0].file);
  EXPECT_EQ("logit", records[0].function);
  EXPECT_EQ("INFO", records[0].level);
  EXPECT_EQ("Wrapper begin...", records[0].message);
}

TEST(LogTest, NothingIsBuiltBelowTheThreshold) {
  ScopedLogCapture capture;
  processLogSink().threshold = 2;
  int evaluated = 0;
  // The counter proves that the macros leave their arguments unevaluated below the threshold, not
  // merely that no record appears.
  auto sideEffect = [&] { return ++evaluated; };
  QLOG(Info) << sideEffect();
  QLOGF(Trace, "%d", sideEffect());
  logit("not written");
  EXPECT_EQ(0, evaluated);
  QLOG(Error) << sideEffect();
  EXPECT_EQ(1, evaluated);
  EXPECT_EQ(1u, capture.records().size());
}

TEST(LogTest, TraceScopeWritesEntryAndExit) {
  ScopedLogCapture capture;
  unsigned line = 0;
  {
    line = __LINE__ + 1;
    QTRACE_SCOPE("ExtractResourceToFile");
    logit("inside");
  }
  auto records = capture.records();
  ASSERT_EQ(3u, records.size());
  EXPECT_EQ("TRACE", records[0].level);
  EXPECT_EQ("Entering ExtractResourceToFile", records[0].message);
  EXPECT_EQ(line, records[0].line);
  EXPECT_EQ(
      "Exiting ExtractResourceToFile (entered at log_unittest.cc:" + std::to_string(line) + ")",
      records[2].message);
  EXPECT_EQ(0u, records[2].line);
}

TEST(LogTest, TraceScopeDecidesOnceAtConstruction) {
  ScopedLogCapture capture;
  {
    QTRACE_SCOPE("step");
    // Raised above TRACE after the entry was written: the exit must still follow. The second block
    // does the reverse, and lowering the threshold must not produce a lone exit.
    processLogSink().threshold = 3;
  }
  processLogSink().threshold = 0;
  {
    processLogSink().threshold = 1;
    QTRACE_SCOPE("silent step");
    processLogSink().threshold = 0;
  }
  auto messages = capture.messages();
  ASSERT_EQ(2u, messages.size());
  EXPECT_EQ("Entering step", messages[0]);
  // 41 is the length of the expected text up to the colon, which leaves out the line number.
  EXPECT_EQ("Exiting step (entered at log_unittest.cc:", messages[1].substr(0, 41));
}

TEST(LogTest, CaughtExceptionsAreLoggedWhateverTheThreshold) {
  ScopedLogCapture capture;
  // Higher than ERROR, which is 3, so a QLOG(Error) would be dropped here while the exception
  // helpers still write.
  processLogSink().threshold = 5;
  logCaughtException(std::runtime_error("boom"), SourceLocation{"dir/wrapper.cpp", "WinMain", 12});
  logUnknownException(SourceLocation{"dir\\wrapper.cpp", "WinMain", 13});
  try {
    // An int is not a std::exception, so logCurrentException takes its catch-all branch.
    throw 42;
  } catch (...) {
    LOG_CURRENT_EXCEPTION_AS("ExecCommand");
  }
  auto records = capture.records();
  ASSERT_EQ(3u, records.size());
  EXPECT_EQ("Exception with message 'boom' caught", records[0].message);
  EXPECT_EQ("ERROR", records[0].level);
  EXPECT_EQ("wrapper.cpp", records[0].file);
  EXPECT_EQ(12u, records[0].line);
  EXPECT_EQ("WinMain", records[0].function);
  EXPECT_EQ("Unknown exception caught", records[1].message);
  EXPECT_EQ("ExecCommand", records[2].function);
}

TEST(LogTest, ThreadsWriteWholeRecords) {
  ScopedLogCapture capture;
  constexpr int kPerThread = 50;
  auto writer = [](const char* tag) {
    for (int i = 0; i < kPerThread; ++i) QLOG(Info) << tag << " record " << i;
  };
  std::thread a(writer, "alpha"), b(writer, "beta");
  a.join();
  b.join();
  auto records = capture.records();  // throws on any torn record
  int alpha = 0, beta = 0;
  for (const auto& r : records) {
    if (r.message.rfind("alpha record ", 0) == 0) ++alpha;
    if (r.message.rfind("beta record ", 0) == 0) ++beta;
  }
  // The total is not compared with 100, because a record is dropped when the file stays held
  // through all its attempts. Whatever was written must be whole and belong to one of the two
  // writers.
  EXPECT_EQ(static_cast<int>(records.size()), alpha + beta);
  EXPECT_GT(alpha, 0);
  EXPECT_GT(beta, 0);
}

}  // namespace
