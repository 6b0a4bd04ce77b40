/*
 * Gives a test registry keys of its own and can make one of them stand in for HKEY_LOCAL_MACHINE
 * in the whole process. ScopedScratchMachine owns a scratch key, copies the cryptographic
 * providers into it and only then sets the override. On the way out the override is lifted before
 * the key's tree is deleted. Overrides do not stack: ending one restores the real root.
 */
#include "support/scratch_registry.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

namespace test_support {

bool deleteRegistryTree(HKEY root, const std::string& path, REGSAM view) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ | KEY_WRITE | view, &key) != ERROR_SUCCESS) {
    return true;
  }
  for (;;) {
    char name[256];
    DWORD length = sizeof name;
    // The index stays 0 because each pass deletes the first subkey and another then takes its
    // place.
    if (RegEnumKeyExA(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) {
      break;
    }
    // Without this break a subkey that cannot be deleted would be found at index 0 again and
    // again.
    if (!deleteRegistryTree(root, path + "\\" + name, view)) break;
  }
  RegCloseKey(key);
  // The key itself goes last, as RegDeleteKeyEx refuses a key that still has subkeys.
  return RegDeleteKeyExA(root, path.c_str(), view, 0) == ERROR_SUCCESS;
}

ScratchRegistryKey::ScratchRegistryKey(HKEY root, REGSAM view) : root_(root), view_(view) {
  static std::atomic<unsigned> counter{0};
  // The process id keeps test programs running side by side apart, the counter the keys within one
  // process: 1234-1, then 1234-2.
  path_ = "Software\\QuorTest\\" + std::to_string(GetCurrentProcessId()) + "-" +
          std::to_string(++counter);
  HKEY key = nullptr;
  if (RegCreateKeyExA(root_, path_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | view_, nullptr, &key,
                      nullptr) != ERROR_SUCCESS) {
    throw std::runtime_error("cannot create scratch key " + path_);
  }
  RegCloseKey(key);
}

ScratchRegistryKey::~ScratchRegistryKey() { deleteRegistryTree(root_, path_, view_); }

ScopedScratchMachine::ScopedScratchMachine() {
  if (RegOpenKeyExA(scratch_.root(), scratch_.path().c_str(), 0, KEY_ALL_ACCESS, &machine_) !=
      ERROR_SUCCESS) {
    ADD_FAILURE() << "cannot open " << scratch_.path();
    return;
  }
  // The system's cryptographic providers are registered under the machine:
  // data protection and hashing look them up there.
  HKEY providers = nullptr;
  HKEY copy = nullptr;
  // This must happen before the override below; afterwards the same path would lead into the
  // scratch key.
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Cryptography", 0, KEY_READ,
                    &providers) == ERROR_SUCCESS) {
    if (RegCreateKeyA(machine_, "SOFTWARE\\Microsoft\\Cryptography", &copy) == ERROR_SUCCESS) {
      RegCopyTreeA(providers, nullptr, copy);
      RegCloseKey(copy);
    }
    RegCloseKey(providers);
  }
  if (RegOverridePredefKey(HKEY_LOCAL_MACHINE, machine_) != ERROR_SUCCESS) {
    ADD_FAILURE() << "cannot point HKEY_LOCAL_MACHINE at " << scratch_.path();
  }
}

ScopedScratchMachine::~ScopedScratchMachine() {
  // A null key restores the predefined root. The member scratch_ is destroyed after this body, so
  // its tree is deleted with no override in place.
  RegOverridePredefKey(HKEY_LOCAL_MACHINE, nullptr);
  if (machine_ != nullptr) RegCloseKey(machine_);
}

}  // namespace test_support
