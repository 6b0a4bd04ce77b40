// The installed runtime packages and which of them are out of date, against
// the maker's latest-version document.
#pragma once

#include <string>
#include <vector>

#include "core/removal/out_of_date.h"
#include "platform/background_task.h"

namespace qscrub {

// Every installed runtime package (not development kits) of the 32-bit
// view and, on 64-bit Windows, of the 64-bit view, in the order found;
// `preselected` clear.
std::vector<InstalledVersion> installedVersions();

// Downloads the latest-version document (the configured service, agent
// "QuorScrub", https also for its redirects) and reads its families; its
// requests end early when `cancel` is set. Throws the HTTP client's errors.
FamilyMap downloadLatestVersions(const CancelSignal* cancel = nullptr);

// Downloads the latest-version document and classifies the installed
// versions against it;
// `currentVersion` is the launcher's own version. Throws the HTTP client's
// errors and the version parser's, which end the removal.
std::vector<InstalledVersion> getOutOfDateVersions(const std::string& currentVersion);

}  // namespace qscrub
