// Removal of out-of-date versions after a successful interactive run: offers
// it in HTML pages, uninstalls what the user confirms, and reports what
// happened for the status ping.
#pragma once

#include "core/report/ping_arguments.h"

namespace roles {

class OutOfDateRemoval {
 public:
  virtual ~OutOfDateRemoval() = default;
  // Starts asking for the latest-version document while the package
  // installs; returns at once. Never throws.
  virtual void beginLatestVersionDocument() = 0;
  // After the installation: waits for the document at most the services'
  // grace, then gives up what has not arrived. Never throws.
  virtual void awaitLatestVersionDocument() = 0;
  // The whole removal; never throws. `report` receives what it found and did.
  virtual void runSequence(RemovalReport& report) = 0;
};

}  // namespace roles
