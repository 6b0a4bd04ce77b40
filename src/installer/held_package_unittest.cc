/*
 * Runs the writing, checking and holding of packages against real files in temporary folders. A
 * test puts bytes at a path through ExtractResourceToFile or WriteHeldFile, or prepares the file
 * itself and calls HoldVerifiedFile, then tries from outside what the hold should allow or refuse.
 * Failures are checked by three things together: the returned code, the step text and the state of
 * the HeldFile. Order matters throughout, because a path that is still held cannot be written,
 * linked over or deleted until the HeldFile lets go of it. The last test goes through the real
 * Windows Installer and changes the machine until its uninstall has run.
 */
#include "installer/held_package.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <msi.h>

#include "platform/resources.h"
#include "platform/tstrings_win.h"
#include "resource_ids.h"
#include "support/child_process.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace {

using test_support::fileExists;
using test_support::readFile;
using test_support::ScopedLogCapture;
using test_support::ScopedTempDir;
using test_support::writeFile;

// The payloads of this test program's resources (testdata).
std::string resourceBytes(int id) {
  // The string is built from pointer and length, so zero bytes inside a package are kept and a
  // resource of size 0 gives an empty string.
  const Resource::Data data = Resource(static_cast<unsigned>(id), "QUOR_INSTALLER").getPtr();
  return std::string(static_cast<const char*>(data.data), data.size);
}

// Opens a file the way another program would; the system's error when it
// cannot.
DWORD openError(const std::string& path, DWORD access, DWORD share) {
  // Windows checks sharing both ways: the access asked for here must be allowed by the handles
  // already open, and their access must be allowed by `share`. OPEN_EXISTING keeps the probe from
  // creating a file that is missing.
  HANDLE file = CreateFileW(tstrings::toUtf16(path).c_str(), access, share, nullptr, OPEN_EXISTING,
                            0, nullptr);
  // The error is read before another system call can replace it.
  if (file == INVALID_HANDLE_VALUE) return GetLastError();
  CloseHandle(file);
  return ERROR_SUCCESS;
}

// The sizes sit on the edges of the 8 KiB write loop: 0 bytes needs no chunk, 8192 is exactly one,
// 8193 is one and a single byte, and 2097155 is 256 chunks and 3 bytes. The file put there first
// has 3145728 bytes, so a tail left over from it would show in the size check.
TEST(ExtractionTest, ResourcesAroundTheChunkSizeAreWrittenWholeAndHeld) {
  ScopedTempDir dir;
  const std::string path = dir.file("package.msi");
  // A longer file of the same name is replaced, not written over.
  writeFile(path, std::string(3 * 1024 * 1024, 'z'));
  for (int id : {1, 2, 3, 4, 5}) {
    SCOPED_TRACE(id);
    const std::string expected = resourceBytes(id);
    // Made anew for each id, so the package of the previous pass is let go before the same path is
    // written again.
    HeldFile held;
    ASSERT_EQ(Extraction::Written, ExtractResourceToFile(nullptr, id, path, held).result);
    EXPECT_TRUE(held.isHeld());
    EXPECT_EQ(path, held.path());
    EXPECT_EQ(expected.size(), readFile(path).size());
    // Compared inside EXPECT_TRUE, so a mismatch does not print megabytes of binary; the size
    // check before it already gives the two lengths.
    EXPECT_TRUE(readFile(path) == expected);
  }
  // These sizes belong to the test data. If a resource is replaced by one of another size, the
  // loop above no longer meets the chunk edges, and these lines tell so.
  EXPECT_EQ(0u, resourceBytes(1).size());
  EXPECT_EQ(8192u, resourceBytes(2).size());
  EXPECT_EQ(8193u, resourceBytes(3).size());
  EXPECT_EQ(2097155u, resourceBytes(4).size());
}

TEST(ExtractionTest, MissingResourceWritesNothing) {
  ScopedTempDir dir;
  HeldFile held;
  // Relies on this test program carrying no QUOR_INSTALLER resource with the id
  // IDR_PRODUCT_PACKAGE.
  EXPECT_EQ(
      Extraction::Missing,
      ExtractResourceToFile(nullptr, IDR_PRODUCT_PACKAGE, dir.file("package.msi"), held).result);
  EXPECT_FALSE(fileExists(dir.file("package.msi")));
  EXPECT_FALSE(held.isHeld());
}

TEST(ExtractionTest, HeldFileCanBeReadButNotChangedReplacedOrDeleted) {
  ScopedTempDir dir;
  const std::string path = dir.file("package.msi");
  HeldFile held;
  std::string step;
  // The length 7 leaves out the terminating zero of the literal, so the file holds just the seven
  // letters.
  ASSERT_EQ(0u, WriteHeldFile("payload", 7, path, std::string(), held, step));
  ASSERT_TRUE(held.isHeld());

  EXPECT_EQ(static_cast<DWORD>(ERROR_SUCCESS), openError(path, GENERIC_READ, FILE_SHARE_READ));
  // The caller shares everything here and in the next check, so the violation can only come from
  // the share mode of the holder, which allows reading and nothing else.
  EXPECT_EQ(static_cast<DWORD>(ERROR_SHARING_VIOLATION),
            openError(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE));
  EXPECT_EQ(static_cast<DWORD>(ERROR_SHARING_VIOLATION),
            openError(path, DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE));
  // Deleting and renaming by path both need delete access to the file, so they run into the same
  // share mode as the DELETE open above.
  EXPECT_FALSE(DeleteFileW(tstrings::toUtf16(path).c_str()));
  EXPECT_FALSE(
      MoveFileW(tstrings::toUtf16(path).c_str(), tstrings::toUtf16(dir.file("moved.msi")).c_str()));

  // Writing it again while it is held would be refused: the holder lets go
  // first.
  ASSERT_EQ(0u, WriteHeldFile("second", 6, path, std::string(), held, step));
  EXPECT_EQ("second", readFile(path));

  held.release();
  EXPECT_FALSE(held.isHeld());
  // The same call that failed above now works, which shows that the hold was the obstacle and not
  // the rights on the file or folder.
  EXPECT_TRUE(DeleteFileW(tstrings::toUtf16(path).c_str()));
}

TEST(ExtractionTest, TheFoldersOfThePathCannotBeRenamedWhileTheFileIsHeld) {
  ScopedTempDir dir;
  const std::string trusted = dir.file("data");
  const std::string working = trusted + "\\Mox\\Quor";
  // CreateDirectoryW makes one level at a time, so the folders are made from the outermost
  // inwards.
  ASSERT_TRUE(CreateDirectoryW(tstrings::toUtf16(trusted).c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryW(tstrings::toUtf16(trusted + "\\Mox").c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryW(tstrings::toUtf16(working).c_str(), nullptr));
  const std::string path = working + "\\package.msi";
  HeldFile held;
  std::string step;
  ASSERT_EQ(0u, WriteHeldFile("payload", 7, path, trusted, held, step));
  // The trusted folder counts too: data, Mox and Quor make three.
  EXPECT_EQ(3u, held.heldFolders());

  auto rename = [](const std::string& from) {
    return MoveFileW(tstrings::toUtf16(from).c_str(), tstrings::toUtf16(from + ".moved").c_str());
  };
  for (const std::string& folder : {working, trusted + "\\Mox", trusted}) {
    EXPECT_FALSE(rename(folder)) << folder;
    EXPECT_FALSE(RemoveDirectoryW(tstrings::toUtf16(folder).c_str())) << folder;
  }
  // Files can still be made beside the package; the folders stay.
  writeFile(working + "\\other.txt", "x");
  EXPECT_EQ("payload", readFile(path));

  held.release();
  EXPECT_EQ(0u, held.heldFolders());
  EXPECT_TRUE(rename(working));
}

TEST(ExtractionTest, ALinkAtThePathIsRemovedNotWrittenThrough) {
  ScopedTempDir dir;
  const std::string path = dir.file("package.msi");
  const std::string target = dir.file("someone else's file.dll");
  writeFile(target, "precious");
  // Both names now lead to one file. Opening `path` and truncating it would destroy the content of
  // `target`, while deleting `path` takes away just that name.
  ASSERT_TRUE(
      CreateHardLinkW(tstrings::toUtf16(path).c_str(), tstrings::toUtf16(target).c_str(), nullptr));
  HeldFile held;
  std::string step;
  ASSERT_EQ(0u, WriteHeldFile("payload", 7, path, std::string(), held, step));
  EXPECT_EQ("precious", readFile(target));
  EXPECT_EQ("payload", readFile(path));
  BY_HANDLE_FILE_INFORMATION information{};
  ASSERT_TRUE(GetFileInformationByHandle(held.handle(), &information));
  // One name proves that the package is a file of its own; the linked file had two, `path` and
  // `target`.
  EXPECT_EQ(1u, information.nNumberOfLinks);

  // A second name made for the file before it is held is refused.
  held.release();
  const std::string alias = dir.file("alias.msi");
  ASSERT_TRUE(
      CreateHardLinkW(tstrings::toUtf16(alias).c_str(), tstrings::toUtf16(path).c_str(), nullptr));
  ScopedLogCapture log;
  // The content is exactly what is expected, so the refusal rests on the number of names alone.
  EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_CORRUPT),
            HoldVerifiedFile(path, "payload", 7, held, step));
  EXPECT_EQ("Installer : Wrapper.VerifyFile ", step);
  EXPECT_TRUE(log.contains(path + " has 2 names, not one")) << log.text();
}

TEST(ExtractionTest, FileErrorsNameTheirStepAndCode) {
  ScopedTempDir dir;
  const std::string path = dir.file("package.msi");
  writeFile(path, "old");
  // Share mode 0 shuts out every other open, so the old file cannot be removed and the first case
  // ends in a sharing violation.
  HANDLE other = CreateFileW(tstrings::toUtf16(path).c_str(), GENERIC_READ, 0, nullptr,
                             OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, other);
  writeFile(dir.file("file"), "a file");
  ASSERT_TRUE(CreateDirectoryW(tstrings::toUtf16(dir.file("folder")).c_str(), nullptr));
  struct Case {
    std::string path;
    DWORD code;
    const char* step;
  } cases[] = {
      {path, ERROR_SHARING_VIOLATION, "Installer : Wrapper.CreateFile "},
      {dir.file("missing\\package.msi"), ERROR_PATH_NOT_FOUND, "Installer : Wrapper.CreateFile "},
      // A file where a folder of the path should be.
      {dir.file("file\\package.msi"), ERROR_PATH_NOT_FOUND, "Installer : Wrapper.CreateFile "},
      // A folder where the package should be.
      {dir.file("folder"), ERROR_ACCESS_DENIED, "Installer : Wrapper.CreateFile "},
      {"", ERROR_PATH_NOT_FOUND, "Installer : Wrapper.CreateFile "},
      {dir.path() + "\\" + std::string(300, 'n'), ERROR_FILENAME_EXCED_RANGE,
       "Installer : Wrapper.CreateFile "},
  };
  // Each case must stop at the CreateFile step with its own code. The 300-letter name, for one, is
  // longer than the 255 characters a single name may have, so it gives ERROR_FILENAME_EXCED_RANGE
  // and not a missing path.
  for (const Case& c : cases) {
    HeldFile held;
    std::string step;
    EXPECT_EQ(c.code, WriteHeldFile("new", 3, c.path, std::string(), held, step)) << c.path;
    EXPECT_EQ(c.step, step);
    EXPECT_FALSE(held.isHeld());
  }
  // Closed only after the loop, since the first case needs it open, and before the read below,
  // which its share mode would block.
  CloseHandle(other);
  // The refused removal came before any writing, so the old content is whole.
  EXPECT_EQ("old", readFile(path));
}

TEST(ExtractionTest, AFileThatDiffersFromWhatWasWrittenIsRefused) {
  ScopedTempDir dir;
  const std::string path = dir.file("package.msi");
  const char* abc = "abc";
  // The offset in the log is where the compared block starts, not the differing byte: "abd"
  // differs from "abc" at offset 2 but is reported at byte 0. A file of another length is reported
  // by its two sizes instead.
  struct Case {
    const char* content;  // someone changed the file after it was written
    const char* logged;
  } cases[] = {
      {"abd", " differs from what was written at byte 0"},
      {"abcd", " differs from what was written: 4 bytes instead of 3"},
      {"", " differs from what was written: 0 bytes instead of 3"},
  };
  for (const Case& c : cases) {
    writeFile(path, c.content);
    ScopedLogCapture log;
    HeldFile held;
    std::string step;
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_CORRUPT), HoldVerifiedFile(path, abc, 3, held, step));
    EXPECT_EQ("Installer : Wrapper.VerifyFile ", step);
    EXPECT_FALSE(held.isHeld());
    EXPECT_TRUE(log.text().find(path + c.logged) != std::string::npos) << log.text();
  }

  writeFile(path, "abc");
  HeldFile held;
  std::string step;
  EXPECT_EQ(0u, HoldVerifiedFile(path, abc, 3, held, step));
  EXPECT_TRUE(held.isHeld());
  held.release();

  // A file that cannot be opened is told apart from one that was opened and refused: the step is
  // OpenFile and the code is the system's own.
  EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND),
            HoldVerifiedFile(dir.file("gone.msi"), abc, 3, held, step));
  EXPECT_EQ("Installer : Wrapper.OpenFile ", step);
}

TEST(ExtractionTest, EveryByteIsCompared) {
  // A change past the first block of the comparison, in the last byte.
  ScopedTempDir dir;
  const std::string path = dir.file("package.msi");
  // 3145728 bytes and 17 more. The changed byte is the last, at offset 3145744, and the log names
  // 3145728, the start of the block that holds it.
  std::string expected(3 * 1024 * 1024 + 17, 'p');
  std::string changed = expected;
  changed.back() = 'q';
  writeFile(path, changed);
  ScopedLogCapture log;
  HeldFile held;
  std::string step;
  EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_CORRUPT),
            HoldVerifiedFile(path, expected.data(), expected.size(), held, step));
  EXPECT_FALSE(held.isHeld());
  EXPECT_TRUE(log.contains(path + " differs from what was written at byte 3145728")) << log.text();
  // Writing works here because the refused check left no handle open on the file; one with read
  // sharing only would block it.
  writeFile(path, expected);
  EXPECT_EQ(0u, HoldVerifiedFile(path, expected.data(), expected.size(), held, step));
  EXPECT_TRUE(held.isHeld());
}

// The Windows Installer reads a package that is held: installed and removed
// again, by the call the launcher makes and by msiexec.
TEST(ExtractionTest, WindowsInstallerInstallsAHeldPackage) {
  const char* productCode = "{6B0E2F4C-93A1-4D7E-8C52-1F3A9B7D0E64}";
  // Stops the test when the product is already there, before it could install over it or remove
  // it.
  ASSERT_EQ(INSTALLSTATE_UNKNOWN, MsiQueryProductStateA(productCode));
  ScopedTempDir dir;
  const std::string path = dir.file("held package.msi");
  HeldFile held;
  // Resource 5 has to be a real package whose product and component codes are the ones used in
  // this test.
  ASSERT_EQ(Extraction::Written, ExtractResourceToFile(nullptr, 5, path, held).result);
  ASSERT_TRUE(held.isHeld());

  // Without a user interface no dialog can wait for an answer during an unattended run. The
  // setting lasts for the rest of the process.
  MsiSetInternalUI(INSTALLUILEVEL_NONE, nullptr);
  ASSERT_EQ(static_cast<UINT>(ERROR_SUCCESS), MsiInstallProductA(path.c_str(), ""));
  EXPECT_EQ(INSTALLSTATE_DEFAULT, MsiQueryProductStateA(productCode));
  char installed[MAX_PATH] = {};
  // Goes in as the room in the buffer and comes back as the length of the path.
  DWORD size = sizeof installed;
  EXPECT_EQ(INSTALLSTATE_LOCAL,
            MsiGetComponentPathA(productCode, "{8E4A1C37-5B2D-4C90-9F6E-0A7B3D1C5E28}", installed,
                                 &size));
  EXPECT_TRUE(fileExists(installed)) << installed;
  // Still held while the installer had it.
  EXPECT_EQ(static_cast<DWORD>(ERROR_SHARING_VIOLATION),
            openError(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE));

  // A separate process opens the package by its path while this one still holds it, which read
  // sharing permits. The blank in the file name must reach msiexec within a single argument.
  test_support::ChildProcess msiexec("C:\\windows\\system32\\msiexec.exe", {"/x", path, "/qn"});
  // Waits up to two minutes; msiexec exits with 0 on success.
  EXPECT_EQ(0u, msiexec.wait(120000));
  EXPECT_EQ(INSTALLSTATE_UNKNOWN, MsiQueryProductStateA(productCode));
  EXPECT_FALSE(fileExists(installed));
  EXPECT_TRUE(held.isHeld());
}

}  // namespace
