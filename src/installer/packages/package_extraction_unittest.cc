#include "installer/packages/package_extraction.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <msi.h>

#include "platform/resources.h"
#include "platform/tstrings_win.h"
#include "resource_ids.h"
#include "support/child_process.h"
#include "support/file_sharing.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace {

using test_support::fileExists;
using test_support::openError;
using test_support::readFile;
using test_support::ScopedTempDir;
using test_support::writeFile;

// The payloads of this test program's resources (testdata).
std::string resourceBytes(int id) {
  const Resource::Data data = Resource(static_cast<unsigned>(id), "QUOR_INSTALLER").getPtr();
  return std::string(static_cast<const char*>(data.data), data.size);
}

TEST(ExtractionTest, ResourcesAroundTheChunkSizeAreWrittenWholeAndHeld) {
  ScopedTempDir dir;
  const std::string path = dir.file("package.msi");
  // A longer file of the same name is replaced, not written over.
  writeFile(path, std::string(3 * 1024 * 1024, 'z'));
  for (int id : {1, 2, 3, 4, 5}) {
    SCOPED_TRACE(id);
    const std::string expected = resourceBytes(id);
    HeldFile held;
    ASSERT_EQ(roles::Extraction::Written, ExtractResourceToFile(nullptr, id, path, held).result);
    EXPECT_TRUE(held.isHeld());
    EXPECT_EQ(path, held.path());
    EXPECT_EQ(expected.size(), readFile(path).size());
    EXPECT_TRUE(readFile(path) == expected);
  }
  EXPECT_EQ(0u, resourceBytes(1).size());
  EXPECT_EQ(8192u, resourceBytes(2).size());
  EXPECT_EQ(8193u, resourceBytes(3).size());
  EXPECT_EQ(2097155u, resourceBytes(4).size());
}

TEST(ExtractionTest, MissingResourceWritesNothing) {
  ScopedTempDir dir;
  HeldFile held;
  EXPECT_EQ(
      roles::Extraction::Missing,
      ExtractResourceToFile(nullptr, IDR_PRODUCT_PACKAGE, dir.file("package.msi"), held).result);
  EXPECT_FALSE(fileExists(dir.file("package.msi")));
  EXPECT_FALSE(held.isHeld());
}

// The Windows Installer reads a package that is held: installed and removed
// again, by the call the launcher makes and by msiexec.
TEST(ExtractionTest, WindowsInstallerInstallsAHeldPackage) {
  const char* productCode = "{6B0E2F4C-93A1-4D7E-8C52-1F3A9B7D0E64}";
  ASSERT_EQ(INSTALLSTATE_UNKNOWN, MsiQueryProductStateA(productCode));
  ScopedTempDir dir;
  const std::string path = dir.file("held package.msi");
  HeldFile held;
  ASSERT_EQ(roles::Extraction::Written, ExtractResourceToFile(nullptr, 5, path, held).result);
  ASSERT_TRUE(held.isHeld());

  MsiSetInternalUI(INSTALLUILEVEL_NONE, nullptr);
  ASSERT_EQ(static_cast<UINT>(ERROR_SUCCESS), MsiInstallProductA(path.c_str(), ""));
  EXPECT_EQ(INSTALLSTATE_DEFAULT, MsiQueryProductStateA(productCode));
  char installed[MAX_PATH] = {};
  DWORD size = sizeof installed;
  EXPECT_EQ(INSTALLSTATE_LOCAL,
            MsiGetComponentPathA(productCode, "{8E4A1C37-5B2D-4C90-9F6E-0A7B3D1C5E28}", installed,
                                 &size));
  EXPECT_TRUE(fileExists(installed)) << installed;
  // Still held while the installer had it.
  EXPECT_EQ(static_cast<DWORD>(ERROR_SHARING_VIOLATION),
            openError(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE));

  test_support::ChildProcess msiexec("C:\\windows\\system32\\msiexec.exe", {"/x", path, "/qn"});
  EXPECT_EQ(0u, msiexec.wait(120000));
  EXPECT_EQ(INSTALLSTATE_UNKNOWN, MsiQueryProductStateA(productCode));
  EXPECT_FALSE(fileExists(installed));
  EXPECT_TRUE(held.isHeld());
}

}  // namespace
