// The removal role on Windows: the machine's inventory, the latest-version
// document, the managed-machine rule set and msiexec, and the pages in the
// page language of the native pages.
#pragma once

#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "core/roles/out_of_date_removal.h"
#include "platform/background_task.h"
#include "removal/scrub_sequence.h"

namespace qscrub {

// The latest-version document, asked for while the package installs: its
// families, or what kept them from arriving.
class LatestVersionsDownload {
 public:
  LatestVersionsDownload();
  ~LatestVersionsDownload();
  // Waits at most `ms` for the download while the thread's windows take
  // their messages; when it has not ended by then it is cancelled (logged).
  void awaitWithin(DWORD ms);
  // The families; throws what the download threw, or that it did not
  // arrive.
  FamilyMap families();

 private:
  // Written by the task before it ends; read once it has.
  struct Result {
    FamilyMap families;
    std::exception_ptr error;
  };
  std::shared_ptr<Result> result_;
  std::unique_ptr<BackgroundTask> task_;
};

// The machine itself. With a download begun beside the installation, its
// document is taken from there; else it is downloaded when asked for.
class WindowsScrubMachine : public ScrubMachine {
 public:
  explicit WindowsScrubMachine(LatestVersionsDownload* download = nullptr) : download_(download) {}
  std::vector<InstalledVersion> inventory() override;
  std::vector<InstalledVersion> outOfDate(const std::string& currentVersion) override;
  bool deploymentRuleSetPresent() override;
  bool uninstall(const std::string& version, bool is64, int& exitCode) override;
  InstalledVersion ownProduct() override;

 private:
  LatestVersionsDownload* download_;
};

class WindowsOutOfDateRemoval : public roles::OutOfDateRemoval {
 public:
  // Deadlines are moments on `clock`.
  explicit WindowsOutOfDateRemoval(roles::Clock& clock);
  ~WindowsOutOfDateRemoval() override;
  void beginLatestVersionDocument() override;
  void awaitLatestVersionDocument(roles::Deadline deadline) override;
  void endLatestVersionDocument() override;
  void runSequence(RemovalReport& report) override;

 private:
  roles::Clock& clock_;
  std::unique_ptr<LatestVersionsDownload> download_;
};

}  // namespace qscrub
