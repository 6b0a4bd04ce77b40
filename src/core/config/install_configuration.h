// The configuration role over the install configuration of a command line:
// the command line, the install configuration file it names and the runtime
// configuration file, read through the system's ConfigPlatform.
#pragma once

#include <memory>
#include <string>

#include "core/config/config_messages.h"
#include "core/config/install_config.h"
#include "core/config/run_settings.h"
#include "core/roles/run_configuration.h"

namespace install_config {

// The install configuration of a command line.
class InstallConfiguration : public roles::RunConfiguration {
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
