/*
 * Checks saving on Windows against real files, folders and access lists, and the descriptor texts
 * and SIDs behind them. In the save tests, writeFile and setDacl prepare a target where one is
 * needed, contextWith loads the settings, api.saveFile writes them, and readFile, daclText and
 * filesIn show the outcome. The captured log shows why a save failed. The account matters: its SID
 * must start with S-1-5-21-, and it must be allowed to name the Administrators as owner.
 */
#include "platform/settings/settings_files_win.h"

#include <aclapi.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/settings/settings_api.h"
#include "platform/security.h"
#include "platform/tstrings_win.h"
#include "platform/win_handles.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using test_support::readFile;
using test_support::ScopedTempDir;
using test_support::writeFile;

const settings::SettingsApi& api = settings::settingsApi();

std::string processUserText() {
  std::vector<BYTE> user = processUserSid();
  return sidText(user.data());
}

// A failure gives "?", which is no SID text, so a comparison built on it fails visibly.
std::string wellKnownSidText(WELL_KNOWN_SID_TYPE type) {
  BYTE sid[SECURITY_MAX_SID_SIZE];
  DWORD size = sizeof sid;
  if (!CreateWellKnownSid(type, nullptr, sid, &size)) return "?";
  return sidText(sid);
}

// The DACL of a file as the system reports it, in its text form.
std::string daclText(const std::string& path) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetNamedSecurityInfoW(tstrings::toUtf16(path).c_str(), SE_FILE_OBJECT,
                            DACL_SECURITY_INFORMATION, nullptr, nullptr, nullptr, nullptr,
                            &descriptor) != ERROR_SUCCESS) {
    return "no descriptor";
  }
  LPWSTR text = nullptr;
  ConvertSecurityDescriptorToStringSecurityDescriptorW(descriptor, SDDL_REVISION_1,
                                                       DACL_SECURITY_INFORMATION, &text, nullptr);
  // Copied before both system allocations are freed; after a failed conversion `text` is still
  // null, which LocalFree accepts.
  std::string result = text != nullptr ? tstrings::toUtf8(text) : "no text";
  LocalFree(text);
  LocalFree(descriptor);
  return result;
}

// Applies only the DACL of the SDDL text, so the owner stays as it is. False means that either the
// parsing or the setting failed.
bool setDacl(const std::string& path, const std::string& sddl) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(
          tstrings::toUtf16(sddl).c_str(), SDDL_REVISION_1, &descriptor, nullptr)) {
    return false;
  }
  const BOOL set =
      SetFileSecurityW(tstrings::toUtf16(path).c_str(), DACL_SECURITY_INFORMATION, descriptor);
  LocalFree(descriptor);
  return set != FALSE;
}

// Gives bare UTF-8 names, subfolders included. The iteration order is unspecified, so comparing
// with a fixed list is reliable only for at most one entry; a missing folder throws.
std::vector<std::string> filesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(fs::u8path(folder))) {
    names.push_back(entry.path().filename().u8string());
  }
  return names;
}

// Returns the context through the API that made it, also when an ASSERT leaves the test early.
struct ContextDeleter {
  void operator()(settings::Context* context) const { api.destroyContext(context); }
};
using ContextPtr = std::unique_ptr<settings::Context, ContextDeleter>;

// A failed load is reported with EXPECT because ASSERT cannot be used in a function that returns a
// value; the context is returned either way.
ContextPtr contextWith(const char* text) {
  ContextPtr context(api.createContext());
  EXPECT_EQ(0, api.loadText(context.get(), text, nullptr, nullptr, true, true));
  return context;
}

TEST(NewFileSecurityTest, DescriptorText) {
  EXPECT_EQ("O:BAD:P(A;;FA;;;BA)(A;;FA;;;SY)(A;;FR;;;S-1-5-21-1-2-3-513)(A;;FR;;;WD)",
            settings_platform::newFileSecurityDescriptorText("S-1-5-21-1-2-3-513"));
  EXPECT_EQ("O:BAD:P(A;;FA;;;BA)(A;;FA;;;SY)(A;;FR;;;WD)",
            settings_platform::newFileSecurityDescriptorText(""));
  EXPECT_EQ(
      "O:BAD:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;FRFX;;;S-1-5-21-1-2-3-513)"
      "(A;OICI;FRFX;;;WD)",
      settings_platform::newFolderSecurityDescriptorText("S-1-5-21-1-2-3-513"));
}

TEST(NewFileSecurityTest, DomainUsersOfTheProcessUser) {
  const std::string user = processUserText();
  // Matches at position 0 only. The derivation below needs this prefix: S-1-5-21-1-2-3-1001
  // becomes S-1-5-21-1-2-3-513, but S-1-5-18 would become the meaningless S-1-5-513.
  ASSERT_EQ(0u, user.rfind("S-1-5-21-", 0)) << user;
  // The domain is the user's SID without its last part; its users are 513.
  const std::string expected = user.substr(0, user.rfind('-')) + "-513";
  EXPECT_EQ(expected, settings_platform::processAccountDomainUsersSid());

  // The text a new file gets, which the system takes as it is.
  const std::string text = settings_platform::newFileSecurityDescriptorText();
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(
      tstrings::toUtf16(text).c_str(), SDDL_REVISION_1, &descriptor, nullptr));
  LPWSTR back = nullptr;
  ASSERT_TRUE(ConvertSecurityDescriptorToStringSecurityDescriptorW(
      descriptor, SDDL_REVISION_1, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &back,
      nullptr));
  // Going to the binary form and back shows that the system parses each entry and keeps their
  // order.
  EXPECT_EQ("O:BAD:P(A;;FA;;;BA)(A;;FA;;;SY)(A;;FR;;;" + expected + ")(A;;FR;;;WD)",
            tstrings::toUtf8(back));
  LocalFree(back);
  LocalFree(descriptor);
}

TEST(NewFileSecurityTest, ServiceAccountsHaveNoDomainUsers) {
  test_support::ScopedLogCapture log;
  for (WELL_KNOWN_SID_TYPE type : {WinLocalSystemSid, WinNetworkServiceSid, WinLocalServiceSid}) {
    BYTE sid[SECURITY_MAX_SID_SIZE];
    // Set anew for each SID, because CreateWellKnownSid overwrites it with the length it used.
    DWORD size = sizeof sid;
    ASSERT_TRUE(CreateWellKnownSid(type, nullptr, sid, &size));
    EXPECT_EQ("", settings_platform::accountDomainUsersSid(sid)) << sidText(sid);
  }
  EXPECT_TRUE(log.contains("User " + wellKnownSidText(WinLocalSystemSid) +
                           " has no account domain: new settings files get no entry for its "
                           "domain users (Everyone may read them)"));
}

TEST(CommonAppDataTest, RuntimeConfigFileIsBelowIt) {
  const std::string folder = settings_platform::commonAppDataDir();
  ASSERT_FALSE(folder.empty());
  EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(tstrings::toUtf16(folder).c_str()));
  ContextPtr context(api.createContext());
  const char* path = nullptr;
  ASSERT_EQ(0, api.getConfigFilePath(context.get(), &path));
  EXPECT_EQ(folder + "\\Varkol\\Quor\\quor.settings.cfg", path);
}

TEST(SaveFileWinTest, ReplacingKeepsTheFilesAccessRights) {
  ScopedTempDir dir;
  const std::string path = dir.file("quor.settings.cfg");
  writeFile(path, "OLD=1\r\n");
  // Rights other than those a new file gets: no entry for Everyone.
  const std::string user = processUserText();
  ASSERT_TRUE(setDacl(path, "D:(A;;FA;;;SY)(A;;FA;;;" + user + ")"));
  const std::string before = daclText(path);
  // Confirms that the starting list lacks Everyone; otherwise the equality below could not tell
  // kept rights from those of a new file.
  ASSERT_EQ(std::string::npos, before.find(";;;WD)")) << before;

  ContextPtr context = contextWith("AUTO_UPDATE=Disable");
  ASSERT_EQ(0, api.saveFile(context.get(), path.c_str()));
  EXPECT_EQ("AUTO_UPDATE=Disable\r\n", readFile(path));
  EXPECT_EQ(before, daclText(path));
  // A single name shows that no temporary file is left beside the target.
  EXPECT_EQ((std::vector<std::string>{"quor.settings.cfg"}), filesIn(dir.path()));
}

TEST(SaveFileWinTest, NewFileInNewFoldersUnderWideNames) {
  ScopedTempDir dir;
  // The escapes are the UTF-8 bytes of ä, € and ö, so the path does not depend on the source
  // file's encoding.
  const std::string folder = dir.path() + "\\V\xC3\xA4rkol \xE2\x82\xAC\\Qu\xC3\xB6r";
  const std::string path = folder + "\\quor.settings.cfg";
  ContextPtr context = contextWith("INSTALL_SILENT=Enable\n/s");
  ASSERT_EQ(0, api.saveFile(context.get(), path.c_str()));
  // The bare /s comes out before the key, and each line ends in CR LF although the input had a
  // lone LF.
  EXPECT_EQ("/s\r\nINSTALL_SILENT=Enable\r\n", readFile(path));
  EXPECT_EQ((std::vector<std::string>{"quor.settings.cfg"}), filesIn(folder));
  ContextPtr again(api.createContext());
  EXPECT_EQ(0, api.loadFile(again.get(), path.c_str(), nullptr, nullptr, true, true));
  // Starts false, so a call that leaves it untouched cannot pass the check.
  bool equal = false;
  EXPECT_EQ(0, api.equals(context.get(), again.get(), &equal));
  EXPECT_TRUE(equal);
}

TEST(SaveFileWinTest, FileHeldOpenStaysAsItWas) {
  ScopedTempDir dir;
  const std::string path = dir.file("quor.settings.cfg");
  writeFile(path, "AUTO_UPDATE=Enable\r\n");
  // A reader that does not let the file be deleted or renamed over.
  AutoHandle reader(CreateFileW(tstrings::toUtf16(path).c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
  // Without an open reader nothing would block the replacement, and the test would prove nothing.
  ASSERT_TRUE(isValidHandle(reader.get()));
  test_support::ScopedLogCapture log;
  ContextPtr context = contextWith("AUTO_UPDATE=Disable");
  // Replacing the file needs delete access to it, which the reader's share mode withholds by
  // omitting FILE_SHARE_DELETE.
  EXPECT_EQ(306, api.saveFile(context.get(), path.c_str()));
  reader.reset();
  EXPECT_EQ("AUTO_UPDATE=Enable\r\n", readFile(path));
  EXPECT_EQ((std::vector<std::string>{"quor.settings.cfg"}), filesIn(dir.path()));
  bool logged = false;
  for (const std::string& message : log.messages()) {
    // Accepts only messages that begin with the call's name; the arguments and error text after it
    // are not compared.
    logged = logged || message.rfind("MoveFileExW(", 0) == 0;
  }
  EXPECT_TRUE(logged);
}

// Only the administrators' folders receive the file; one that others may
// change refuses it, and a file others may change is rewritten with the
// library's own rights.
TEST(SaveFileWinTest, WritesOnlyWhatTheAdministratorsAloneCanChange) {
  ScopedTempDir dir;
  const std::string user = processUserText();  // stands for the administrators here
  const std::string open = dir.file("open");
  ASSERT_TRUE(CreateDirectoryW(tstrings::toUtf16(open).c_str(), nullptr));
  // OICI passes the entry for Everyone on to files and folders made inside.
  ASSERT_TRUE(setDacl(open, "D:(A;OICI;FA;;;SY)(A;OICI;FA;;;" + user + ")(A;OICI;FA;;;WD)"));
  ContextPtr context = contextWith("AUTO_UPDATE=Disable");
  test_support::ScopedLogCapture log;
  // The second path lies in a folder that does not exist yet, so the refusal must also cover
  // folders still to be made below `open`.
  for (const std::string& path :
       {open + "\\quor.settings.cfg", open + "\\Quor\\quor.settings.cfg"}) {
    EXPECT_NE(0, api.saveFile(context.get(), path.c_str())) << path;
    EXPECT_FALSE(test_support::fileExists(path)) << path;
  }
  // (Wine gives the rights that the folder's Unix mode allows.)
  EXPECT_TRUE(log.contains(open + "\\quor.settings.cfg is not written: " + open +
                           ": S-1-1-0 may write it (0x001301FF)"))
      << log.text();
  // Also rules out a leftover temporary file or a newly made Quor folder.
  EXPECT_EQ(std::vector<std::string>{}, filesIn(open));

  const std::string path = dir.file("quor.settings.cfg");
  writeFile(path, "OLD=1\r\n");
  // Only the file is open to Everyone here; its folder's rights are untouched, so this save goes
  // through, unlike the two above.
  ASSERT_TRUE(setDacl(path, "D:(A;;FA;;;SY)(A;;FA;;;" + user + ")(A;;FA;;;WD)"));
  ASSERT_EQ(0, api.saveFile(context.get(), path.c_str()));
  EXPECT_EQ("AUTO_UPDATE=Disable\r\n", readFile(path));
  const std::string rights = daclText(path);
  // Looks for full access only: a new file's read entry for Everyone, (A;;FR;;;WD), may be
  // present.
  EXPECT_EQ(std::string::npos, rights.find("FA;;;WD")) << rights;
}

}  // namespace
