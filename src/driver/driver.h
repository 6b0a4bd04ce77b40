// The ordered run of one installation attempt, from the first log record to
// the exit code. Every decision is taken here; the work of each step is done
// by the role it belongs to.
#pragma once

#include <string>

#include "core/roles/clock.h"
#include "core/roles/install_state.h"
#include "core/roles/installer_runner.h"
#include "core/roles/out_of_date_removal.h"
#include "core/roles/package_store.h"
#include "core/roles/reporting.h"
#include "core/roles/run_configuration.h"
#include "core/roles/user_interface.h"

namespace driver {

// What the run knows of its process and machine before it starts.
struct SystemFacts {
  std::string commandLineText;  // the narrow command line, for the log
  // The machine's processor is AMD64 and the process does not run under
  // WOW64: always false for the shipped 32-bit launcher.
  bool runningAs64Bit = false;
  int osLevel = 6;  // 0 to 6; below 2 is older than Windows Vista
  // What the run gives its services once its own work is done, and the
  // time of the removal's latest-version document from its request (the
  // administrator's or the built-in limits, time_limits.h).
  roles::Clock::duration servicesGrace{};
  roles::Clock::duration latestVersionLimit{};
};

// The modules the run works through.
struct Roles {
  roles::Clock& clock;
  roles::RunConfiguration& configuration;
  roles::InstallState& installState;
  roles::PackageStore& packages;
  roles::InstallerRunner& installer;
  roles::UserInterface& ui;
  roles::Reporting& reporting;
  roles::OutOfDateRemoval& removal;
};

struct RunOutcome {
  // When the run returns it holds nothing and writes nothing more.
  int exitCode = 1;
};

RunOutcome runInstallation(const SystemFacts& facts, const Roles& roles);

}  // namespace driver
