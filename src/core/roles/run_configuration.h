// The configuration of one run, as the driver sees it: loaded once, read as
// typed settings, exported to the runtime configuration file before the
// installer runs and put back after a failure.
#pragma once

#include "core/config/install_config.h"
#include "core/config/run_settings.h"

namespace roles {

class RunConfiguration {
 public:
  virtual ~RunConfiguration() = default;

  // Loads every source: 0 and the run's settings in `settings`, or the code
  // of the first failure, which has been reported (a box unless silent) and
  // logged; `settings` is then untouched.
  [[nodiscard]] virtual int load(install_config::RunSettings& settings) = 0;
  // Before the installer runs: writes what this run set explicitly, removes
  // the file when nothing is left, or leaves it alone.
  [[nodiscard]] virtual install_config::ExportOutcome exportRuntimeConfig() = 0;
  // After a failed installation: puts the file back as it was.
  virtual void restoreRuntimeConfig() = 0;
  // Reports `code` as a configuration error of the file
  // "<path_to_config_file>" would be (the switch TEST_CONFIG_FILE_ERRORS).
  virtual void reportErrorForTest(int code) = 0;
};

}  // namespace roles
