// The configuration of one run, as the driver sees it: loaded once, read as
// typed settings, exported to the runtime configuration file before the
// installer runs and put back after a failure.
#pragma once

#include <memory>
#include <string>

#include "core/config/config_messages.h"
#include "core/config/install_config.h"
#include "core/config/run_settings.h"

namespace install_config {

class RunConfiguration {
 public:
  virtual ~RunConfiguration() = default;

  // Loads every source: 0 and the run's settings in `settings`, or the code
  // of the first failure, which has been reported (a box unless silent) and
  // logged; `settings` is then untouched.
  [[nodiscard]] virtual int load(RunSettings& settings) = 0;
  // Before the installer runs: writes what this run set explicitly, removes
  // the file when nothing is left, or leaves it alone.
  [[nodiscard]] virtual ExportOutcome exportRuntimeConfig() = 0;
  // After a failed installation: puts the file back as it was.
  virtual void restoreRuntimeConfig() = 0;
  // Reports `code` as a configuration error of the file
  // "<path_to_config_file>" would be (the switch TEST_CONFIG_FILE_ERRORS).
  virtual void reportErrorForTest(int code) = 0;
};

// The install configuration of a command line.
class InstallConfiguration : public RunConfiguration {
 public:
  // `runtimeConfigPath` as for InstallConfigData.
  InstallConfiguration(ConfigPlatform& platform, MessageSink& messages, std::u16string commandLine,
                       std::string runtimeConfigPath = {});
  ~InstallConfiguration() override;

  // A configuration that cannot even be built (the settings library refuses
  // its tables) is no administrator's error: it throws settings::Exception
  // to the driver's handler.
  int load(RunSettings& settings) override;
  ExportOutcome exportRuntimeConfig() override;
  void restoreRuntimeConfig() override;
  void reportErrorForTest(int code) override;

 private:
  InstallConfigData& data();

  ConfigPlatform& platform_;
  MessageSink& messages_;
  const std::u16string commandLine_;
  const std::string runtimeConfigPath_;
  std::unique_ptr<InstallConfigData> data_;
};

}  // namespace install_config
