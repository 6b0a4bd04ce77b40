/*
 * Applies one run's result to the stored counters and returns the texts for the ping. The steps go
 * from the machine count to the attempts and then the updates, and the old values are read before
 * anything overwrites or deletes them. A failed store call does not stop the run: the steps after
 * it still execute, and the machine text keeps its "XX" unless its own step succeeded.
 */
#include "core/report/install_counters.h"

#include <exception>

#include "core/base/exit_codes.h"
#include "core/base/log.h"
#include "core/base/tstrings.h"
#include "core/version/version_details.h"

namespace install_counters {

namespace {

const char kMachineCount[] = "MachineCount";
const char kInstallAttempts[] = "InstallAttempts";
const char kNewQpkVersion[] = "NewQpkVersion";
const char kUpdateCount[] = "UpdateCount";
const char kQpkVersion[] = "QpkVersion";

// A version text as its five numbers; false for one that is not a version.
bool parse(const std::string& text, QuorVersion& version) {
  // The parser reports bad text by throwing; here that becomes false, and callers use the version
  // only after true.
  try {
    version.init(text);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

void logFailure(CounterStore& store, const char* what, long error) {
  logit(tstrings::format("GetUpdatedQpkMetrics() - %s%ld Error Code: %lu", what, error,
                         store.lastError()));
}

void write(CounterStore& store, const char* name, uint32_t value, const char* what) {
  if (const long error = store.writeDword(name, value); error != 0) logFailure(store, what, error);
}

void write(CounterStore& store, const char* name, const std::string& value, const char* what) {
  if (const long error = store.writeText(name, value); error != 0) logFailure(store, what, error);
}

}  // namespace

Counters updateCounters(CounterStore& store, int result, const std::string& fullVersion) {
  Counters counters;
  // A package that installed and waits for a restart succeeded.
  if (exit_code::isSuccess(result)) result = 0;

  uint32_t machineCount = 0;
  const long machineRead = store.readDword(kMachineCount, machineCount);
  // A failed run must not create the value, or the next successful one would report the machine as
  // already counted.
  if (machineRead == kMissing && result != 0) {
    counters.machineCounted = "ZZ";
    logit(
        tstrings::format("GetUpdatedQpkMetrics() - MachineCount registry value does not exist "
                         "and will not be created  because install was not successful. "
                         "Error: %d\n",
                         result));
  } else if (machineRead == kMissing) {
    if (const long error = store.writeDword(kMachineCount, 1); error == 0) {
      counters.machineCounted = "false";
      logit("GetUpdatedQpkMetrics() - MachineCount registry value created\n");
    } else {
      logFailure(store, "RegSetValue for MachineCount failed: ", error);
    }
  } else if (machineRead == 0) {
    logit("GetUpdatedQpkMetrics() - MachineCount registry value exists\n");
    // An existing value is not rewritten, so it marks that the machine was counted and does not
    // grow with each run.
    counters.machineCounted = result != 0 ? "YY" : "true";
  } else {
    logFailure(store, "RegQueryValueEx for MachineCount failed: ", machineRead);
  }

  QuorVersion own;
  const bool ownParsed = parse(fullVersion, own);

  // The stored number counts only if the last failed version equals this one, build included: 2
  // stored for the same build gives 3, while 5 stored for another build gives 1 again.
  uint32_t attempts = 1;
  uint32_t stored = 0;
  if (store.readDword(kInstallAttempts, stored) == 0) {
    std::string lastFailed;
    QuorVersion last;
    if (store.readText(kNewQpkVersion, lastFailed) == 0 && ownParsed && parse(lastFailed, last) &&
        last == own) {
      attempts = stored + 1;
    }
  }

  // Starts at -1 so that the first recorded installation brings it to 0: installing for the first
  // time is not an update. A stored 4 becomes 5.
  int64_t updates = -1;
  uint32_t storedUpdates = 0;
  if (store.readDword(kUpdateCount, storedUpdates) == 0) updates = storedUpdates;

  if (result != 0) {
    if (result == kResultNothingChanged) {
      // Removes the stored attempts, but the number worked out above is still reported.
      store.deleteValue(kInstallAttempts);
      store.deleteValue(kNewQpkVersion);
    } else {
      write(store, kInstallAttempts, attempts, "RegSetValueEx failed for InstallAttempts: ");
      write(store, kNewQpkVersion, fullVersion, "RegSetValueEx failed for NewQpkVersion: ");
    }
  } else {
    std::string installedText;
    QuorVersion installed;
    // A stored version that is not one cannot be newer than this build.
    const bool raised = store.readText(kQpkVersion, installedText) != 0 ||
                        (ownParsed && (!parse(installedText, installed) || own > installed));
    // An equal or older build leaves both the version and the count alone, so repeating an
    // installation is not an update.
    if (raised) {
      ++updates;
      write(store, kQpkVersion, fullVersion, "RegSetValueEx failed for QpkVersion: ");
      // The increment has made the number at least 0, so the cast does not see the -1.
      write(store, kUpdateCount, static_cast<uint32_t>(updates),
            "RegSetValueEx failed for UpdateCount: ");
    }
    // The results are ignored, since after a success without earlier failures there is nothing to
    // delete.
    store.deleteValue(kInstallAttempts);
    store.deleteValue(kNewQpkVersion);
  }

  // Still -1 when no count was stored and nothing was raised; the ping says 0, but no value is
  // written.
  if (updates < 0) updates = 0;
  counters.updateCount = std::to_string(updates);
  counters.installAttempts = std::to_string(attempts);
  logit(tstrings::format(
      "GetUpdatedQpkMetrics() - MachineCounted: %s, InstallAttempts: %s, UpdateCount: %s\n",
      counters.machineCounted.c_str(), counters.installAttempts.c_str(),
      counters.updateCount.c_str()));
  return counters;
}

}  // namespace install_counters
