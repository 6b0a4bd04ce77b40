#include "installer/reporting/install_metrics.h"

#include "core/base/build_constants.h"
#include "core/base/log.h"
#include "core/base/tstrings.h"
#include "core/report/install_counters.h"

namespace {

const char kCountersKey[] = "Software\\QpkMetrics";

LONG codeOf(const RegError& e) {
  return e.code() != 0 ? e.code() : static_cast<LONG>(ERROR_UNSUPPORTED_TYPE);
}

template <class Read>
LONG readMetric(const RegKey* key, const std::string& name, Read read) {
  RegKey opened;
  if (key == nullptr) {
    try {
      opened = HKLM32.open(kCountersKey);
    } catch (const RegError& e) {
      logit(tstrings::format("GetQpkMetrics() - RegOpenKeyEx(%s): Error:%d, ErrorCode:%d\n",
                             name.c_str(), static_cast<int>(codeOf(e)),
                             static_cast<int>(GetLastError())));
      return codeOf(e);
    }
    key = &opened;
  }
  try {
    read(*key);
    return ERROR_SUCCESS;
  } catch (const RegError& e) {
    if (codeOf(e) != ERROR_FILE_NOT_FOUND) {
      logit(tstrings::format("GetQpkMetrics() - RegQueryValueEx(%s): Error:%d, ErrorCode:%d\n",
                             name.c_str(), static_cast<int>(codeOf(e)),
                             static_cast<int>(GetLastError())));
    }
    return codeOf(e);
  }
}

// The counters key opened for the update.
class RegistryCounters : public install_counters::CounterStore {
 public:
  explicit RegistryCounters(RegKey key) : key_(std::move(key)) {}

  long readDword(const char* name, uint32_t& value) override {
    DWORD read = 0;
    const LONG result = GetQpkMetrics(&key_, name, read);
    if (result == ERROR_SUCCESS) value = read;
    return result;
  }
  long readText(const char* name, std::string& value) override {
    return GetQpkMetrics(&key_, name, value);
  }
  long writeDword(const char* name, uint32_t value) override {
    return attempt([&] { key_.setDword(name, value); });
  }
  long writeText(const char* name, const std::string& value) override {
    return attempt([&] { key_.setString(name, value); });
  }
  long deleteValue(const char* name) override {
    return attempt([&] { key_.deleteValue(name); });
  }
  unsigned long lastError() override { return GetLastError(); }

 private:
  template <class Write>
  static long attempt(Write write) {
    try {
      write();
      return ERROR_SUCCESS;
    } catch (const RegError& e) {
      return codeOf(e);
    }
  }
  RegKey key_;
};

}  // namespace

LONG GetQpkMetrics(const RegKey* key, const std::string& name, std::string& value) {
  return readMetric(key, name, [&](const RegKey& k) { value = k.queryString(name); });
}

LONG GetQpkMetrics(const RegKey* key, const std::string& name, DWORD& value) {
  return readMetric(key, name, [&](const RegKey& k) { value = k.queryDword(name); });
}

LONG GetUpdatedQpkMetrics(std::string& machineCounted, int result, std::string& updateCount,
                          std::string& installAttempts) {
  machineCounted = updateCount = installAttempts = "XX";
  RegKey key;
  try {
    key = HKLM32.open(kCountersKey, RegKey::Write);
  } catch (const RegError& e) {
    logit(tstrings::format("GetUpdatedQpkMetrics() - RegCreateKeyEx failed: %d Error Code: %lu",
                           static_cast<int>(codeOf(e)), GetLastError()));
    return codeOf(e);
  }
  RegistryCounters store(std::move(key));
  const install_counters::Counters counters =
      install_counters::updateCounters(store, result, build_constants::kFullVersion);
  machineCounted = counters.machineCounted;
  updateCount = counters.updateCount;
  installAttempts = counters.installAttempts;
  return ERROR_SUCCESS;
}

long TakeOfferedSPCount() {
  RegKey key;
  try {
    key = HKLM32.open(kCountersKey, RegKey::Write);
  } catch (const RegError&) {
    return 0;
  }
  try {
    const uint32_t count = key.queryDword("OfferedSPCnt");
    try {
      key.deleteValue("OfferedSPCnt");
    } catch (const RegError& e) {
      QLOG(Error) << "OfferedSPCnt stays: " << e.what();
    }
    return static_cast<long>(static_cast<int32_t>(count));
  } catch (const RegError& e) {
    return e.code() == ERROR_FILE_NOT_FOUND ? -1 : -2;
  }
}

std::string ReadDeployStatus() {
  try {
    return HKLM32.open(kCountersKey).queryString("RegDeployStatus", "YY");
  } catch (const RegError&) {
    return "YY";
  }
}

LONG RemoveQpkMetrics() {
  try {
    HKLM32.deleteSubkey(kCountersKey);
    logit("RemoveQpkMetrics() - QpkMetrics key successfully removed\n");
    return ERROR_SUCCESS;
  } catch (const RegError& e) {
    logit(tstrings::format("RemoveQpkMetrics() - RegDeleteKeyEx(): Error:%d, ErrorCode:%d\n",
                           static_cast<int>(codeOf(e)), static_cast<int>(GetLastError())));
    return codeOf(e);
  }
}
