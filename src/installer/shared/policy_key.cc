#include "installer/shared/policy_key.h"

#include <windows.h>

#include <ctime>

#include "core/base/log.h"
#include "core/base/tstrings.h"
#include "core/services/ping_document.h"
#include "platform/reg_key.h"

const char kPolicyKeyPath[] = "SOFTWARE\\QuorSoft\\Quor Update\\Policy";
const char kCheckerKeyPath[] = "SOFTWARE\\QuorSoft\\Quor Update\\Policy\\qucheck";

RegKey OpenUpdaterSettingsKey(au::Location location, bool write) {
  au::checkLocation(location);
  const char* path = location == au::PolicyKey ? kPolicyKeyPath : kCheckerKeyPath;
  return HKLM32.open(path, write ? RegKey::Write : RegKey::Read);
}

bool SetPolicyValue(const std::string* value, const std::string& name) {
  try {
    if (value != nullptr) {
      HKLM.open(kPolicyKeyPath, RegKey::Write).setString(name, *value);
    } else {
      HKLM.open(kPolicyKeyPath, RegKey::Modify).deleteValue(name);
    }
    return true;
  } catch (const RegError&) {
    return false;
  }
}

bool GetPolicyValue(std::string& value, const std::string& name, std::size_t size) {
  RegKey key;
  try {
    key = HKLM.open(kPolicyKeyPath);
  } catch (const RegError&) {
    return false;
  }
  try {
    std::string text = key.queryString(name);
    if (text.size() > size) {
      logit(tstrings::format("RegQueryValueEx(%s): Error:%d, ErrorCode:%d\n", name.c_str(),
                             static_cast<int>(ERROR_MORE_DATA), static_cast<int>(GetLastError())));
      return false;
    }
    value = std::move(text);
    return true;
  } catch (const RegError& e) {
    if (e.code() != ERROR_FILE_NOT_FOUND) {
      logit(tstrings::format("RegQueryValueEx(%s): Error:%d, ErrorCode:%d\n", name.c_str(),
                             static_cast<int>(e.code() != 0 ? e.code() : ERROR_UNSUPPORTED_TYPE),
                             static_cast<int>(GetLastError())));
    }
    return false;
  }
}

std::string EnsureVisitorId() {
  std::string id;
  if (GetPolicyValue(id, "VisitorId", 31) && id.size() >= 16) return id;
  id = ping::makeVisitorId(GetTickCount(), static_cast<uint64_t>(std::time(nullptr)));
  SetPolicyValue(&id, "VisitorId");
  return id;
}
