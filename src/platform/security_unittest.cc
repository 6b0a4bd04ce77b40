#include "platform/security.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/tstrings_win.h"
#include "support/file_security.h"
#include "support/temp_dir.h"

namespace {

using test_support::ScopedTempDir;

AutoHandle openForFacts(const std::string& path, bool folder = false) {
  AutoHandle handle(CreateFileW(tstrings::toUtf16(path).c_str(), READ_CONTROL, FILE_SHARE_READ,
                                nullptr, OPEN_EXISTING, folder ? FILE_FLAG_BACKUP_SEMANTICS : 0,
                                nullptr));
  EXPECT_TRUE(isValidHandle(handle.get())) << path;
  return handle;
}

void makeFolder(const std::string& path) {
  ASSERT_TRUE(CreateDirectoryW(tstrings::toUtf16(path).c_str(), nullptr)) << path;
}

// Test programs run elevated, as the launcher does: the running user's own
// files steer them no more than another user's.
TEST(SecurityTest, AnElevatedProcessTrustsNoUserAccount) {
  EXPECT_TRUE(processIsElevated());
  EXPECT_EQ("", trustedRunningUser());
}

// Wine names the running user as every file's owner: with its facts as they
// are, nothing this process made passes.
TEST(SecurityTest, WinesOwnFactsTrustNothing) {
  ScopedWineOwners wines(false);
  ScopedTempDir dir;
  const std::string path = dir.file("quor.settings.cfg");
  test_support::writeFile(path, "EULA=1\r\n");
  HeldFolders held;
  EXPECT_EQ("its owner " + processUserSidText() + " is not trusted",
            untrustedFileReason(openForFacts(path).get(), path, held));
  EXPECT_TRUE(held.empty());
}

TEST(SecurityTest, EachFolderAboveTheFileIsJudged) {
  ScopedTempDir dir;
  const std::string middle = dir.file("middle");
  const std::string inner = middle + "\\inner";
  makeFolder(middle);
  makeFolder(inner);
  const std::string path = inner + "\\deploy.dll";
  test_support::writeFile(path, "MZ");
  HeldFolders held;
  EXPECT_EQ("", untrustedFileReason(openForFacts(path).get(), path, held));
  EXPECT_LE(3u, held.size());  // inner, middle, the temporary folder...
  // (Windows refuses to rename a held folder; Wine does not, so that is not
  // checked here.)
  held.clear();

  // Everyone may change the folder two above the file.
  const std::string user = processUserSidText();  // the administrators, here
  ASSERT_TRUE(test_support::setFileSecurity(
      middle, "D:(A;OICI;FA;;;SY)(A;OICI;FA;;;" + user + ")(A;OICI;FA;;;WD)",
      DACL_SECURITY_INFORMATION));
  ASSERT_TRUE(test_support::setFileSecurity(path, "D:(A;;FA;;;SY)(A;;FA;;;" + user + ")",
                                            DACL_SECURITY_INFORMATION));
  ASSERT_TRUE(test_support::setFileSecurity(inner, "D:(A;;FA;;;SY)(A;;FA;;;" + user + ")",
                                            DACL_SECURITY_INFORMATION));
  const std::string reason = untrustedFileReason(openForFacts(path).get(), path, held);
  EXPECT_EQ(0u, reason.rfind(middle + ": S-1-1-0 may write it", 0)) << reason;
  EXPECT_TRUE(held.empty());
  EXPECT_EQ("", untrustedReason(openForFacts(inner, true).get(), inner,
                                file_trust::Role::kLibraryFolder));
  EXPECT_NE("", untrustedReason(openForFacts(middle, true).get(), middle,
                                file_trust::Role::kFolderAbove));
}

}  // namespace
