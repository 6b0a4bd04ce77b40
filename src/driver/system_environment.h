// The launcher's modules on Windows, wired together for the driver's run.
#pragma once

#include <windows.h>

#include <memory>

#include "driver/driver.h"

namespace driver {

class SystemEnvironment {
 public:
  // `instance` carries the packages, string tables and dialogs. The
  // configuration and the log read the process's wide command line.
  explicit SystemEnvironment(HINSTANCE instance);
  ~SystemEnvironment();
  SystemEnvironment(const SystemEnvironment&) = delete;
  SystemEnvironment& operator=(const SystemEnvironment&) = delete;

  const SystemFacts& facts() const { return facts_; }
  const Roles& roles() const { return roles_; }

 private:
  struct Modules;

  SystemFacts facts_;
  // Declared before the roles, which refer to them.
  std::unique_ptr<Modules> modules_;
  const Roles roles_;
};

}  // namespace driver
