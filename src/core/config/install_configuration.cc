#include "core/config/install_configuration.h"

#include "core/base/vex_error.h"

namespace install_config {

InstallConfiguration::InstallConfiguration(ConfigPlatform& platform, MessageSink& messages,
                                           std::u16string commandLine,
                                           std::string runtimeConfigPath)
    : platform_(platform),
      messages_(messages),
      commandLine_(std::move(commandLine)),
      runtimeConfigPath_(std::move(runtimeConfigPath)) {}

InstallConfiguration::~InstallConfiguration() = default;

int InstallConfiguration::load(RunSettings& settings) {
  data_ = std::make_unique<InstallConfigData>(platform_, messages_, runtimeConfigPath_);
  if (const int result = data_->LoadConfigSettings(commandLine_); result != 0) return result;
  settings = readRunSettings(*data_);
  return 0;
}

InstallConfigData& InstallConfiguration::data() {
  VEX_ASSERT(data_ != nullptr);
  return *data_;
}

ExportOutcome InstallConfiguration::exportRuntimeConfig() { return data().exportRuntimeConfig(); }

void InstallConfiguration::restoreRuntimeConfig() { data().restoreRuntimeConfig(); }

void InstallConfiguration::reportErrorForTest(int code) {
  // A silent run shows no box, not even for the test key.
  InstallConfigData& config = data();
  config.reportConfigError(code, &config.workingConfig(), "<path_to_config_file>",
                           config.isSilent());
}

}  // namespace install_config
