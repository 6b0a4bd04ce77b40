// Tests of what lies under the product key: HKEY_LOCAL_MACHINE of this
// process points at a scratch key, so that the product key of these tests is
// their own (other test programs of the shared prefix use the real one at
// the same time). Test code only.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>

#include "installer/install_state/product_key.h"
#include "support/scratch_registry.h"

namespace installer_test {

class ProductKeyTest : public testing::Test {
 protected:
  void SetUp() override {
    machine_ = scratch_.machine();
    // The redirection is in force: what goes to HKLM lands in the scratch key.
    HKEY probe = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyA(HKEY_LOCAL_MACHINE, "QuorProbe", &probe));
    RegCloseKey(probe);
    ASSERT_TRUE(hasKey("QuorProbe"));
  }
  // A subkey of the product key, or the key itself.
  static std::string productKey(const std::string& subkey = {}) {
    return subkey.empty() ? std::string(kProductKeyPath)
                          : std::string(kProductKeyPath) + "\\" + subkey;
  }
  void setString(const char* name, const char* value, DWORD type = REG_SZ) {
    setStringIn(productKey(), name, value, type);
  }
  void setStringIn(const std::string& key, const char* name, const char* value,
                   DWORD type = REG_SZ) {
    ASSERT_EQ(ERROR_SUCCESS, RegSetKeyValueA(machine_, key.c_str(), name, type, value,
                                             static_cast<DWORD>(strlen(value) + 1)));
  }
  void createKey(const std::string& path) {
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyA(machine_, path.c_str(), &key));
    RegCloseKey(key);
  }
  void setDword(const char* name, DWORD value) {
    ASSERT_EQ(ERROR_SUCCESS,
              RegSetKeyValueA(machine_, kProductKeyPath, name, REG_DWORD, &value, sizeof value));
  }
  bool hasValue(const char* name) {
    return RegGetValueA(machine_, kProductKeyPath, name, RRF_RT_ANY, nullptr, nullptr, nullptr) ==
           ERROR_SUCCESS;
  }
  bool hasKey(const std::string& path) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(machine_, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
  }
  // The text of a value of the product key, or "(none)".
  std::string textOf(const char* name) {
    char text[1024] = {};
    DWORD size = sizeof text;
    if (RegGetValueA(machine_, kProductKeyPath, name, RRF_RT_REG_SZ, nullptr, text, &size) !=
        ERROR_SUCCESS) {
      return "(none)";
    }
    return text;
  }

  test_support::ScopedScratchMachine scratch_;
  HKEY machine_ = nullptr;
};

}  // namespace installer_test
