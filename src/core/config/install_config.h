// Every setting that steers one installation run, merged from built-in
// defaults, the machine-wide runtime configuration file, the install
// configuration file named with INSTALLCFG and the command line (later
// sources win). Three configurations are kept side by side: the working one
// the run reads; the export one, holding only what the files and the command
// line set explicitly among the persisted keys, written back to the runtime
// configuration file before the installer runs; and the backup, the runtime
// configuration file as it was, to undo that export when the installation
// fails.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/config/config_messages.h"
#include "core/config/install_config_keys.h"
#include "core/settings/settings_api.h"

namespace install_config {

// What the configuration needs from the system. Its messages go to a
// MessageSink, the launcher's user interface.
class ConfigPlatform {
 public:
  virtual ~ConfigPlatform() = default;

 public:
  // The arguments of a command line (UTF-8), the program first; false, the
  // failure logged, when it cannot be split.
  [[nodiscard]] virtual bool splitCommandLine(const std::u16string& commandLine,
                                              std::vector<std::string>& arguments) = 0;
  // The content of the runtime configuration file, read only when no one
  // but a trusted account can have written it. 0; 304 when the file cannot
  // be opened (or does not exist); 305 when it is refused; 307 on a read
  // error; 315 when it is too large; 310 to 312 for a bad path.
  [[nodiscard]] virtual int readRuntimeConfigFile(const std::string& path, std::string& bytes) = 0;
  // The file can be opened for reading.
  virtual bool canOpenForReading(const std::string& path) = 0;
  // Deletes the file; a missing file is no error. False (logged) when it
  // stays.
  virtual bool deleteFile(const std::string& path) = 0;
};

// One configuration: its own context, the shared validator and key mapper.
class ConfigSource {
 public:
  ConfigSource(const settings::Validator* validator, const settings::KeyMapper* keyMapper);
  ~ConfigSource();
  ConfigSource(const ConfigSource&) = delete;
  ConfigSource& operator=(const ConfigSource&) = delete;

  settings::Context* context() const { return context_; }

  // Loads settings text or a file, stopping at the first refused line. Only
  // a switch of the command line is loaded with keys without value allowed:
  // anywhere else such a line is refused as "Key without value".
  [[nodiscard]] int loadText(const std::string& text, bool allowKeyWithoutValue = false);
  [[nodiscard]] int loadFile(const std::string& path);

  bool isPresent(const std::string& key) const;
  bool hasValue(const std::string& key) const;  // false when absent
  KeyState state(const std::string& key) const;
  // Every key with its state, read in one pass (asking for an absent key
  // costs an exception inside the library).
  std::map<std::string, KeyState> snapshot() const;
  // A lookup over the snapshot.
  KeyLookup lookup() const;
  bool isEmpty() const;
  std::vector<std::string> keys() const;

 private:
  settings::Context* context_;
  const settings::Validator* validator_;
  const settings::KeyMapper* keyMapper_;
};

enum class ExportOutcome { NothingNew, Removed, Written, Failed };

class InstallConfigData {
 public:
  // Builds the three configurations and loads the defaults. They share the
  // process's one validator and key mapper, which nothing changes once
  // built: the first configuration builds them. `runtimeConfigPath`
  // replaces the machine-wide file (tests); empty means the file the
  // settings library names. Throws settings::Exception when the library
  // refuses a step.
  InstallConfigData(ConfigPlatform& platform, MessageSink& messages,
                    std::string runtimeConfigPath = {});
  ~InstallConfigData();
  InstallConfigData(const InstallConfigData&) = delete;
  InstallConfigData& operator=(const InstallConfigData&) = delete;

  // Loads everything from the process's command line; 0 or the result code
  // of the first failure, which has been reported (a box unless silent) and
  // logged.
  [[nodiscard]] int LoadConfigSettings(const std::u16string& commandLine);
  // The same for a command line already split (the program first).
  [[nodiscard]] int loadArguments(const std::vector<std::string>& arguments);

  // Readers of the working configuration. They throw settings::Exception
  // with the library's code when the key is absent or has no fitting value.
  bool isEnabled(BoolKey key) const;
  bool isSwitchOn(BoolKey key) const;  // present and enabled
  std::string getStringAt(StringKey key) const;
  int getIntAt(IntKey key) const;
  // The same by key name.
  bool isEnabled(const std::string& key) const;
  std::string getString(const std::string& key) const;
  int getInt(const std::string& key) const;
  // With or without value.
  bool isPresent(const std::string& key) const;
  bool isPresent(Switch key) const;
  // The one rule of a silent run: "/s", "-download" or INSTALL_SILENT
  // enabled. A silent run shows no dialog and no box.
  bool isSilent() const;
  // Always false in this launcher; logged.
  bool IsInstallerEnterprise() const;
  // The text after "/l".
  const std::string& installerLogPath() const { return installerLogPath_; }
  const std::string& runtimeConfigFilePath() const { return runtimeConfigPath_; }

  // Writes a configuration to the runtime configuration file; the save's
  // result code, reported.
  [[nodiscard]] int ExportConfigSettings(ConfigSource& source, bool silent);
  // Before the installer runs: writes what this run set explicitly, or
  // removes the file when nothing is left, or leaves it alone.
  ExportOutcome exportRuntimeConfig();
  // After a failed installation: puts the file back as it was.
  void restoreRuntimeConfig();

  // reportConfigError of the messages with this configuration's platform.
  bool reportConfigError(int code, const ConfigSource* source, const std::string& text,
                         bool silent);

  ConfigSource& workingConfig() { return *working_; }
  ConfigSource& exportConfig() { return *export_; }
  ConfigSource& backupConfig() { return *backup_; }

 private:
  int loadFromSources(ConfigSource& source, const std::vector<std::string>& arguments,
                      bool reportSilently);
  int importRuntimeConfigFile(ConfigSource& source, bool reportSilently);
  int importInstallConfigFile(ConfigSource& source, bool reportSilently);
  int importArguments(ConfigSource& source, const std::vector<std::string>& arguments,
                      bool reportSilently);
  int CheckParams(ConfigSource& source, bool reportSilently);
  int CheckParam(const KeyDescriptor& descriptor, const std::string& value);
  void dumpConfig(const std::string& title, const ConfigSource& source) const;
  void normalizeExport();

  ConfigPlatform& platform_;
  MessageSink& messages_;
  std::unique_ptr<ConfigSource> working_;
  std::unique_ptr<ConfigSource> export_;
  std::unique_ptr<ConfigSource> backup_;
  bool enterprise_ = false;
  std::string installerLogPath_;
  std::string installConfigPath_;
  std::string runtimeConfigPath_;
};

}  // namespace install_config
