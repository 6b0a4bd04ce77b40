// A registry key of the test's own, removed with its subkeys at the end.
#pragma once

#include <windows.h>

#include <string>

namespace test_support {

class ScratchRegistryKey {
 public:
  // A new key "Software\QuorTest\<unique>" under `root`, in `view`
  // (0, KEY_WOW64_32KEY or KEY_WOW64_64KEY).
  explicit ScratchRegistryKey(HKEY root = HKEY_CURRENT_USER, REGSAM view = 0);
  ~ScratchRegistryKey();
  ScratchRegistryKey(const ScratchRegistryKey&) = delete;
  ScratchRegistryKey& operator=(const ScratchRegistryKey&) = delete;

  HKEY root() const { return root_; }
  // Path relative to the root, e.g. "Software\QuorTest\1234-1".
  const std::string& path() const { return path_; }

 private:
  HKEY root_;
  REGSAM view_;
  std::string path_;
};

// Points HKEY_LOCAL_MACHINE of this process (every view of it) at a scratch
// key of its own while it lives, so that a test's machine-wide values do not
// meet those of other test programs in the shared prefix.
class ScopedScratchMachine {
 public:
  ScopedScratchMachine();
  ~ScopedScratchMachine();
  ScopedScratchMachine(const ScopedScratchMachine&) = delete;
  ScopedScratchMachine& operator=(const ScopedScratchMachine&) = delete;
  // The scratch key standing for HKEY_LOCAL_MACHINE.
  HKEY machine() const { return machine_; }

 private:
  ScratchRegistryKey scratch_;
  HKEY machine_ = nullptr;
};

// Deletes a key and everything below it in a view; true when it is gone.
bool deleteRegistryTree(HKEY root, const std::string& path, REGSAM view);

}  // namespace test_support
