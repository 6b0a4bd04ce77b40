// Removal of out-of-date versions after a successful interactive run: offers
// it in HTML pages, uninstalls what the user confirms, and reports what
// happened for the status ping.
#pragma once

#include "core/report/ping_arguments.h"
#include "core/roles/clock.h"

namespace roles {

class OutOfDateRemoval {
 public:
  virtual ~OutOfDateRemoval() = default;
  // Starts asking for the latest-version document while the package
  // installs; returns at once. Never throws.
  virtual void beginLatestVersionDocument() = 0;
  // After the installation: waits for the document until `deadline` at
  // most, keeping the calling thread's windows answering, then gives up
  // what has not arrived. Never throws.
  virtual void awaitLatestVersionDocument(Deadline deadline) = 0;
  // Cancels what is still under way of the document and waits for its
  // worker to end (bounded). Never throws.
  virtual void endLatestVersionDocument() = 0;
  // The whole removal; never throws. `report` receives what it found and did.
  virtual void runSequence(RemovalReport& report) = 0;
};

}  // namespace roles
