// The rules of the machine's install counters (the registry key
// "Software\QpkMetrics" under HKEY_LOCAL_MACHINE): whether a successful
// installation already counted the machine, how many attempts the current
// version needed, how many times an installation raised the installed
// version. Applied after every run that reports; portable: the key is a
// CounterStore the platform supplies.
#pragma once

#include <cstdint>
#include <string>

namespace install_counters {

// The registry's "not found" (ERROR_FILE_NOT_FOUND).
constexpr long kMissing = 2;
// The result a ping reports for an installation that changed nothing.
constexpr int kResultNothingChanged = -128;

// The open counters key. Each operation answers the registry's result (0 on
// success); texts are stored without a terminating zero and read back safely
// without one.
class CounterStore {
 public:
  virtual ~CounterStore() = default;
  virtual long readDword(const char* name, uint32_t& value) = 0;
  virtual long readText(const char* name, std::string& value) = 0;
  virtual long writeDword(const char* name, uint32_t value) = 0;
  virtual long writeText(const char* name, const std::string& value) = 0;
  virtual long deleteValue(const char* name) = 0;
  // The thread's last system error, for the log lines.
  virtual unsigned long lastError() = 0;
};

struct Counters {
  // "XX" (unknown), "ZZ" (not counted, the run failed), "false" (counted
  // now), "true" (counted before, this run succeeded), "YY" (counted before,
  // this run failed).
  std::string machineCounted = "XX";
  std::string installAttempts = "XX";  // decimal
  std::string updateCount = "XX";      // decimal
};

// Updates the counters for a run that ended with `result` (0, 3010 and 1641:
// success; kResultNothingChanged: forget the attempts) of `fullVersion`
// (this build's, e.g. 9.3.0_17-b21) and answers what the ping reports.
// Every failure is logged and leaves its text as it was.
Counters updateCounters(CounterStore& store, int result, const std::string& fullVersion);

}  // namespace install_counters
