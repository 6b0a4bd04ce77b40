// Test main. A test can start its own executable again as a child process in
// a named role ("--child=<role> args..."), for tests that need a second
// process: the role's function runs instead of the tests.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/child_roles.h"

#ifdef _WIN32
#include "platform/process_startup.h"
#include "platform/security.h"
#endif

int main(int argc, char** argv) {
#ifdef _WIN32
  // Test programs start like the launcher: the OS level, the process log in
  // the temporary folder, the module name.
  initializeProcessFacts();
  // Files have the owners Windows gives them (what the tests and the
  // installers make, the Administrators group), not Wine's one account.
  static ScopedWineOwners owners;
#endif
  const char kChild[] = "--child=";
  if (argc >= 2 && std::strncmp(argv[1], kChild, sizeof kChild - 1) == 0) {
    std::string role = argv[1] + sizeof kChild - 1;
    std::vector<std::string> args(argv + 2, argv + argc);
    return test_support::runChildRole(role, args);
  }
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

namespace test_support {
namespace {
std::vector<std::pair<std::string, ChildRole>>& roles() {
  static std::vector<std::pair<std::string, ChildRole>> all;
  return all;
}
}  // namespace

bool registerChildRole(const std::string& name, ChildRole role) {
  roles().emplace_back(name, std::move(role));
  return true;
}

int runChildRole(const std::string& name, const std::vector<std::string>& args) {
  for (auto& entry : roles()) {
    if (entry.first == name) return entry.second(args);
  }
  return 99;
}

}  // namespace test_support
