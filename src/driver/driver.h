// The ordered run of one installation attempt, from the first log record to
// the exit code. Every decision is taken here; the work of each step is done
// by the role it belongs to.
#pragma once

#include <string>

#include "core/config/run_configuration.h"
#include "installer/install_state.h"
#include "installer/installer_runner.h"
#include "installer/package_store.h"
#include "installer/reporting.h"
#include "removal/out_of_date_removal.h"
#include "ui/user_interface.h"

namespace driver {

// What the run knows of its process and machine before it starts.
struct SystemFacts {
  std::string commandLineText;  // the narrow command line, for the log
  // The machine's processor is AMD64 and the process does not run under
  // WOW64: always false for the shipped 32-bit launcher.
  bool runningAs64Bit = false;
  int osLevel = 6;  // 0 to 6; below 2 is older than Windows Vista
};

// The modules the run works through.
struct Roles {
  install_config::RunConfiguration& configuration;
  InstallState& installState;
  PackageStore& packages;
  InstallerRunner& installer;
  ui::UserInterface& ui;
  Reporting& reporting;
  qscrub::OutOfDateRemoval& removal;
};

struct RunOutcome {
  int exitCode = 1;
  // The run asked to end the process at once (a cancel or an early failure
  // after the install flag was taken), without the closing log record.
  bool endProcessNow = false;
};

RunOutcome runInstallation(const SystemFacts& facts, const Roles& roles);

}  // namespace driver
