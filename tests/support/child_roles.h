// Roles a test executable can play as a child process of one of its tests.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace test_support {

using ChildRole = std::function<int(const std::vector<std::string>& args)>;

// Registers a role at static initialisation; returns true.
bool registerChildRole(const std::string& name, ChildRole role);

// Runs a registered role; 99 when there is none of that name.
int runChildRole(const std::string& name, const std::vector<std::string>& args);

}  // namespace test_support

#define QUOR_CHILD_ROLE(name)                                        \
  static int childRole_##name(const std::vector<std::string>& args); \
  static const bool childRoleRegistered_##name =                     \
      ::test_support::registerChildRole(#name, childRole_##name);    \
  static int childRole_##name(const std::vector<std::string>& args)
