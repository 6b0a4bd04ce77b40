#include "platform/checksum.h"

#include <gtest/gtest.h>

#include <windows.h>

#include "platform/sys_error.h"
#include "platform/tstrings_win.h"
#include "platform/win_handles.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace {

using test_support::ScopedLogCapture;
using test_support::ScopedTempDir;
using test_support::writeFile;

// The pattern repeats every 251 bytes, which does not divide the 2048-byte block, so the blocks
// differ and a lost or repeated one would change the digest. The 5000 bytes also end in a partial
// block of 904.
std::string blocks() {
  std::string bytes;
  for (int i = 0; i < 5000; ++i) bytes += static_cast<char>(i % 251);  // more than two blocks
  return bytes;
}

TEST(CheckSumTest, DigestsOfKnownFiles) {
  ScopedTempDir dir;
  struct Case {
    std::string content;
    const char* digest;
  };
  const Case cases[] = {
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {blocks(), "69dbee893909fa17d1be397e0c07691336fe42049c29d403467d3d4a1fc3b5a1"},
  };
  for (const Case& c : cases) {
    const std::string path = dir.file("data.bin");
    writeFile(path, c.content);
    char digest[65];
    ASSERT_TRUE(getCheckSum(path.c_str(), digest));
    EXPECT_STREQ(c.digest, digest);
    EXPECT_TRUE(verifyCheckSum(path.c_str(), c.digest));
    // The same digest of the bytes in memory.
    char ofBytes[65];
    ASSERT_TRUE(getCheckSumOfBytes(c.content.data(), c.content.size(), ofBytes));
    EXPECT_STREQ(c.digest, ofBytes);
  }
}

TEST(CheckSumTest, OnlyTheExactLowerCaseDigestMatches) {
  ScopedTempDir dir;
  const std::string path = dir.file("abc.txt");
  writeFile(path, "abc");
  const std::string digest = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
  std::string upper = digest;
  for (char& c : upper) c = static_cast<char>(toupper(c));

  ScopedLogCapture log;
  // In turn: wrong letter case, one character short, one too many, and empty. The 65-character
  // text begins with the right digest, so it fails only because the terminating zero is compared
  // too.
  for (const std::string& expected : {upper, digest.substr(0, 63), digest + "0", std::string()}) {
    EXPECT_FALSE(verifyCheckSum(path.c_str(), expected.c_str())) << expected;
  }
  EXPECT_FALSE(verifyCheckSum(path.c_str(), nullptr));
  auto records = log.records();
  // One record for each mismatch, four from the loop and one for the null digest, which is
  // therefore record 4.
  ASSERT_EQ(5u, records.size());
  EXPECT_EQ("ERROR", records[0].level);
  EXPECT_EQ("verifyCheckSum", records[0].function);
  EXPECT_EQ("Checksum verification for \"" + path + "\" file failed: expected=[" + upper +
                "]; actual=[" + digest + "]; algorithm=32780.",
            records[0].message);
  EXPECT_EQ("Checksum verification for \"" + path + "\" file failed: expected=[(null)]; actual=[" +
                digest + "]; algorithm=32780.",
            records[4].message);
}

TEST(CheckSumTest, UnreadableFilesFail) {
  ScopedTempDir dir;
  const std::string missing = dir.file("missing.bin");
  const std::string locked = dir.file("locked.bin");
  writeFile(locked, "abc");
  // Share mode 0 shuts out every other open while the holder lives, so reading fails with a
  // sharing violation, code 32.
  AutoHandle holder(CreateFileW(tstrings::toUtf16(locked).c_str(), GENERIC_WRITE, 0, nullptr,
                                OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(isValidHandle(holder.get()));

  ScopedLogCapture log;
  char digest[65];
  EXPECT_FALSE(getCheckSum(missing.c_str(), digest));
  // Fails before any comparison, so it logs the open error alone and no mismatch; the list below
  // has one message per call, in call order.
  EXPECT_FALSE(verifyCheckSum(locked.c_str(),
                              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
  EXPECT_FALSE(getCheckSum(nullptr, digest));
  EXPECT_EQ((std::vector<std::string>{
                "Error opening file \"" + missing + "\" failed with " + sysErrorText(2),
                "Error opening file \"" + locked + "\" failed with " + sysErrorText(32),
                "Error opening file \"(null)\" failed with " + sysErrorText(87)}),
            log.messages());
}

}  // namespace
