// The process log on Windows: its place, its share mode, and records from
// several processes at once.
#include <gtest/gtest.h>

#include <windows.h>

#include <map>

#include "core/base/log.h"
#include "platform/tstrings_win.h"
#include "support/child_process.h"
#include "support/child_roles.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace {

using test_support::ScopedLogCapture;

// Child role: write `count` records tagged `tag` to the log file `path`.
QUOR_CHILD_ROLE(logwriter) {
  // The arguments are the log path, the tag and the record count. Exit code 2 reports a wrong
  // number of them, which the parent sees as a failed wait check.
  if (args.size() != 3) return 2;
  processLogSink().path = args[0];
  const int count = std::stoi(args[2]);
  for (int i = 0; i < count; ++i) {
    // The fixed tail of 200 characters makes each record long and lets the parent notice one that
    // lost its end.
    QLOG(Info) << args[1] << " record " << i << " " << std::string(200, 'x');
  }
  return 0;
}

TEST(ProcessLogTest, LivesInTheTemporaryFolder) {
  wchar_t temp[MAX_PATH];
  DWORD n = GetTempPathW(MAX_PATH, temp);
  // GetTempPathW returns the length without the terminating NUL, so n characters are the whole
  // path. The path ends in a separator, which has to go before the file name is joined on with its
  // own.
  std::string folder = tstrings::toUtf8(std::wstring(temp, n));
  while (!folder.empty() && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
  EXPECT_EQ(folder + "\\qusched.log", processLogSink().path);
  EXPECT_EQ(0, processLogSink().threshold);
  EXPECT_EQ("platform_unittests.exe", logModuleName());
}

TEST(ProcessLogTest, ReadersDoNotBlockWriters) {
  ScopedLogCapture log;
  logit("first");
  // The reader must share writing as well. Without FILE_SHARE_WRITE the log's open for appending
  // would fail while this handle is open, and "second" would be missing.
  HANDLE reader =
      CreateFileW(tstrings::toUtf16(log.path()).c_str(), GENERIC_READ,
                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, reader);
  logit("second");
  CloseHandle(reader);
  EXPECT_EQ((std::vector<std::string>{"first", "second"}), log.messages());
}

TEST(ProcessLogTest, RecordIsDroppedWhileAnotherWriterHoldsTheFile) {
  ScopedLogCapture log;
  logit("before");
  // Opened with the same access and sharing as the log's own writer. OPEN_EXISTING suffices
  // because "before" has already created the file.
  HANDLE writer = CreateFileW(tstrings::toUtf16(log.path()).c_str(), FILE_APPEND_DATA,
                              FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, writer);
  logit("lost");  // returns after its retries
  CloseHandle(writer);
  logit("after");
  EXPECT_EQ((std::vector<std::string>{"before", "after"}), log.messages());
}

TEST(ProcessLogTest, TwoProcessesWriteWholeRecords) {
  ScopedLogCapture log;
  // With 200 records per child, the last checks need at least 101 from each.
  constexpr int kRecords = 200;
  const std::string self = test_support::currentProgramPath();
  test_support::ChildProcess first(
      self,
      test_support::childRoleArguments("logwriter", {log.path(), "one", std::to_string(kRecords)}));
  test_support::ChildProcess second(
      self,
      test_support::childRoleArguments("logwriter", {log.path(), "two", std::to_string(kRecords)}));
  // Both children are started before the first wait, so their writes can overlap and compete for
  // the file.
  EXPECT_EQ(0u, first.wait());
  EXPECT_EQ(0u, second.wait());

  auto records = log.records();  // throws on any torn or interleaved record
  std::map<std::string, int> perTag;
  std::map<std::string, unsigned long> processOfTag;
  for (const auto& r : records) {
    std::string tag = r.message.substr(0, 3);
    ASSERT_TRUE(tag == "one" || tag == "two") << r.message;
    EXPECT_EQ(std::string(200, 'x'), r.message.substr(r.message.size() - 200));
    ++perTag[tag];
    // The first record of a tag only stores its process id; each later one must carry the same id.
    if (processOfTag.count(tag)) {
      EXPECT_EQ(processOfTag[tag], r.processId);
    }
    processOfTag[tag] = r.processId;
  }
  EXPECT_NE(processOfTag["one"], processOfTag["two"]);
  // Contended records may be dropped after their retries, but most arrive.
  EXPECT_GT(perTag["one"], kRecords / 2);
  EXPECT_GT(perTag["two"], kRecords / 2);
  std::printf("records written: one %d, two %d of %d each\n", perTag["one"], perTag["two"],
              kRecords);
}

// A name at the log path that is not the log's own file: a second name of
// another file (a link to one is the scenarios', made as the system's own
// links are). Records never reach that file; the name is given to a new
// log file.
TEST(ProcessLogTest, ALinkAtTheLogPathIsReplacedNotWrittenThrough) {
  const struct {
    const char* kind;
    bool (*make)(const std::wstring& link, const std::wstring& target);
  } links[] = {
      {"second name",
       [](const std::wstring& link, const std::wstring& target) {
         return CreateHardLinkW(link.c_str(), target.c_str(), nullptr) != FALSE;
       }},
  };
  for (const auto& link : links) {
    SCOPED_TRACE(link.kind);
    ScopedLogCapture log;
    test_support::ScopedTempDir elsewhere;
    const std::string precious = elsewhere.file("precious.txt");
    test_support::writeFile(precious, "precious");
    ASSERT_TRUE(link.make(tstrings::toUtf16(log.path()), tstrings::toUtf16(precious)));
    ASSERT_EQ("precious", test_support::readFile(log.path()));

    logit("first");
    logit("second");
    EXPECT_EQ("precious", test_support::readFile(precious));
    EXPECT_EQ((std::vector<std::string>{"first", "second"}), log.messages());
    BY_HANDLE_FILE_INFORMATION information{};
    HANDLE file = CreateFileW(tstrings::toUtf16(log.path()).c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    EXPECT_TRUE(GetFileInformationByHandle(file, &information));
    CloseHandle(file);
    EXPECT_EQ(1u, information.nNumberOfLinks);
    EXPECT_FALSE(GetFileAttributesW(tstrings::toUtf16(log.path()).c_str()) &
                 FILE_ATTRIBUTE_REPARSE_POINT);
  }
}

}  // namespace
