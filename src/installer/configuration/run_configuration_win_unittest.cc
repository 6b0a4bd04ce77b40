/*
 * Runs the Windows configuration platform against real files in temporary folders, with their real
 * access lists. The first tests take its functions one at a time and check the result codes, the
 * log and what happens to the output buffer. The last one puts the platform under
 * InstallConfigData and follows a setting from the command line into the runtime file and on into
 * a second run.
 */
#include "installer/configuration/run_configuration_win.h"

#include <aclapi.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/base/file_trust.h"
#include "core/settings/settings_api.h"
#include "platform/security.h"
#include "platform/tstrings_win.h"
#include "platform/win_handles.h"
#include "support/file_security.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace {

using namespace install_config;
using test_support::fileExists;
using test_support::readFile;
using test_support::ScopedLogCapture;
using test_support::ScopedTempDir;
using test_support::writeFile;

// Replaces only the access list; the file keeps its owner, so a refusal afterwards comes from the
// rights granted.
void setSecurity(const std::string& path, const std::string& sddl) {
  EXPECT_TRUE(test_support::setFileSecurity(path, sddl, DACL_SECURITY_INFORMATION)) << path;
}

FileSecurityFacts factsOf(const std::string& path) {
  // READ_CONTROL alone is enough to query the security facts; no access to the data is asked for.
  AutoHandle file(CreateFileW(tstrings::toUtf16(path).c_str(), READ_CONTROL, FILE_SHARE_READ,
                              nullptr, OPEN_EXISTING, 0, nullptr));
  EXPECT_TRUE(isValidHandle(file.get())) << path;
  return fileSecurityFacts(file.get());
}

TEST(WindowsConfigPlatformTest, SplitsTheCommandLineAsWindowsDoes) {
  WindowsConfigPlatform platform;
  std::vector<std::string> arguments;
  // Quotes group words and vanish from the result, while a backslash before a quote keeps it as a
  // character: a\"b becomes a"b. The program name stays as the first argument, and the accented
  // letter comes out as its two UTF-8 bytes, C3 A9.
  ASSERT_TRUE(platform.splitCommandLine(
      u"\"C:\\Program Files\\quor-setup.exe\" /s \"INSTALLDIR=C:\\Program Files\\Quor\" "
      u"/installmethod=a\\\"b /l \"C:\\a b.log\" \u00e9=1",
      arguments));
  EXPECT_EQ((std::vector<std::string>{"C:\\Program Files\\quor-setup.exe", "/s",
                                      "INSTALLDIR=C:\\Program Files\\Quor", "/installmethod=a\"b",
                                      "/l", "C:\\a b.log", "\xC3\xA9=1"}),
            arguments);
}

// The configuration's messages, recorded.
class RecordingSink : public MessageSink {
 public:
  // Puts the id in front, so a recorded box text shows which message was asked for.
  std::string loadString(unsigned id) override { return std::to_string(id) + " %s"; }
  void showErrorBox(const std::string& text, const std::string&) override { boxes.push_back(text); }
  std::vector<std::string> boxes;
};

TEST(WindowsConfigPlatformTest, RuntimeFileIsReadOnlyWhenTrusted) {
  ScopedTempDir dir;
  WindowsConfigPlatform platform;
  const std::string path = dir.file("quor.settings.cfg");
  std::string bytes = "untouched";
  EXPECT_EQ(304, platform.readRuntimeConfigFile(path, bytes));
  // CreateFileW does not open a folder without FILE_FLAG_BACKUP_SEMANTICS, so a folder gives the
  // same code as a missing file.
  EXPECT_EQ(304, platform.readRuntimeConfigFile(dir.path(), bytes));  // a folder
  EXPECT_EQ("untouched", bytes);

  writeFile(path, "AUTO_UPDATE=Disable\r\n");
  EXPECT_EQ(0, platform.readRuntimeConfigFile(path, bytes));
  EXPECT_EQ("AUTO_UPDATE=Disable\r\n", bytes);

  // Anyone may write it now.
  setSecurity(path, "D:(A;;FA;;;SY)(A;;FA;;;" + processUserSidText() + ")(A;;FA;;;WD)");
  // The reason is worked out here separately from the platform, so that the log line can be
  // compared with it word for word. S-1-1-0 is the Everyone group, which the descriptor above
  // gives full access as WD.
  const std::string reason =
      file_trust::untrustedReason(factsOf(path), file_trust::Role::kFile, trustedRunningUser());
  EXPECT_NE(std::string::npos, reason.find("S-1-1-0 may write it")) << reason;
  ScopedLogCapture log;
  // Emptied first, so that the check below shows that the refused read delivered none of the
  // file's text.
  bytes.clear();
  EXPECT_EQ(305, platform.readRuntimeConfigFile(path, bytes));
  EXPECT_EQ("", bytes);
  EXPECT_TRUE(log.contains("The runtime configuration file " + path + " is not read: " + reason));

  const std::string large = dir.file("large.cfg");
  // Exactly 1048576 bytes fill the read buffer and are refused with 315. One byte less leaves room
  // for a last read that returns nothing, and the file is accepted.
  writeFile(large, std::string(1048576, '#'));
  EXPECT_EQ(315, platform.readRuntimeConfigFile(large, bytes));
  writeFile(large, std::string(1048575, '#'));
  EXPECT_EQ(0, platform.readRuntimeConfigFile(large, bytes));
  EXPECT_EQ(1048575u, bytes.size());

  // The path has 303 characters. Its code differs from the 304 of a failed open: it is carried by
  // a settings exception that the reader catches and returns.
  EXPECT_EQ(310, platform.readRuntimeConfigFile("C:\\" + std::string(300, 'x'), bytes));
}

// Saves a file through the settings API into a subfolder the test has not created, then requires
// that both the trust rules and the platform's reader accept it as saved. If saving gave the file
// looser rights, the next run would refuse it.
TEST(WindowsConfigPlatformTest, FilesTheLauncherWritesPassItsOwnCheck) {
  ScopedTempDir dir;
  const settings::SettingsApi& api = settings::settingsApi();
  settings::Context* context = api.createContext();
  ASSERT_EQ(0, api.loadText(context, "EULA=1", nullptr, nullptr, true, false));
  const std::string path = dir.file("new\\quor.settings.cfg");
  ASSERT_EQ(0, api.saveFile(context, path.c_str()));
  api.destroyContext(context);
  EXPECT_EQ("", file_trust::untrustedReason(factsOf(path), file_trust::Role::kFile,
                                            trustedRunningUser()));
  WindowsConfigPlatform platform;
  std::string bytes;
  EXPECT_EQ(0, platform.readRuntimeConfigFile(path, bytes));
  // Saving ends the line with CR LF, which the loaded text did not have.
  EXPECT_EQ("EULA=1\r\n", bytes);
}

TEST(WindowsConfigPlatformTest, FileHelpers) {
  ScopedTempDir dir;
  WindowsConfigPlatform platform;
  const std::string path = dir.file("x.cfg");
  EXPECT_FALSE(platform.canOpenForReading(path));
  EXPECT_TRUE(platform.deleteFile(path));  // missing is no error
  writeFile(path, "x");
  EXPECT_TRUE(platform.canOpenForReading(path));
  EXPECT_TRUE(platform.deleteFile(path));
  EXPECT_FALSE(fileExists(path));
}

// Combines a command line with the install file it names. AUTO_UPDATE comes from the command line,
// SPONSORS and INSTALLDIR from the file, and /qn is passed on to the installer's own command line.
// The inner block ends the first configuration's life before the second one reads the same runtime
// path.
TEST(WindowsInstallConfigTest, SourcesExportAndRestoreOnWindows) {
  ScopedTempDir dir;
  WindowsConfigPlatform platform;
  RecordingSink messages;
  const std::string runtime = dir.file("Quor\\quor.settings.cfg");
  const std::string install = dir.file("install.cfg");
  writeFile(install, "SPONSORS=Disable\r\nINSTALLDIR=C:\\From File\r\n");
  {
    InstallConfigData data(platform, messages, runtime);
    const std::wstring line = tstrings::toUtf16("quor-setup.exe /s \"INSTALLCFG=" + install +
                                                "\" AUTO_UPDATE=Disable /qn");
    ASSERT_EQ(0, data.LoadConfigSettings(std::u16string(line.begin(), line.end())));
    EXPECT_EQ("C:\\From File", data.getStringAt(kInstallDir));
    EXPECT_EQ("/qn", data.getStringAt(kMsiCmdLine));
    // The expected order is the command line's setting, then the file's settings in file order,
    // then INSTALLCFG.
    EXPECT_EQ(
        " AUTO_UPDATE=\"Disable\" SPONSORS=\"Disable\" INSTALLDIR=\"C:\\From File\" "
        "INSTALLCFG=\"" +
            install + "\"",
        " " + data.getStringAt(kCmdLine));
    EXPECT_EQ("C:\\From File", getAnsiStringAt(data, kInstallDir));
    EXPECT_EQ(ExportOutcome::Written, data.exportRuntimeConfig());
    // Only the two feature settings reach the runtime file; INSTALLDIR and INSTALLCFG are left out
    // of it.
    EXPECT_EQ("AUTO_UPDATE=Disable\r\nSPONSORS=Disable\r\n", readFile(runtime));
    // There was no runtime file before the export, so restoring means deleting the one it wrote.
    data.restoreRuntimeConfig();
    EXPECT_FALSE(fileExists(runtime));
  }
  // The file written is read by the next run.
  writeFile(runtime, "AUTO_UPDATE=Disable\r\n");
  InstallConfigData next(platform, messages, runtime);
  ASSERT_EQ(0, next.LoadConfigSettings(u"quor-setup.exe /s"));
  EXPECT_FALSE(next.isEnabled(kAutoUpdate));
  // The only setting of this run came from the runtime file itself, so there is nothing to add to
  // it.
  EXPECT_EQ(ExportOutcome::NothingNew, next.exportRuntimeConfig());
}

}  // namespace
