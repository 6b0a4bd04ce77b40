// The bridge to the installed product's deploy library, which keeps the
// user's settings for the product's web content: whether it is enabled in
// browsers, and which security prompts were silenced.
//
// The library is loaded from <home>\bin only, never through the search path
// (the launcher runs from a download folder), and only when neither it nor
// its folder can be written by anyone but the administrators, the system,
// the installer service and the launcher's own user.
#pragma once

#include <windows.h>

#include <stdexcept>
#include <string>

class DeployLibLoader {
 public:
  // Thrown bare, with the texts of the constructor's failures.
  class DeployLibLoaderError : public std::runtime_error {
   public:
    explicit DeployLibLoaderError(const std::string& what) : std::runtime_error(what) {}
  };

  // Loads <home>\bin\msvcr100.dll (failure ignored) and <home>\bin\deploy.dll
  // and finds RegisterDeployEx; throws DeployLibLoaderError.
  explicit DeployLibLoader(const std::string& home);
  ~DeployLibLoader();
  DeployLibLoader(const DeployLibLoader&) = delete;
  DeployLibLoader& operator=(const DeployLibLoader&) = delete;

  // Query 1 to 4 with the age limit `days` (used by queries 2 and 3): the
  // library's answer, or -1 when the call failed.
  int QueryDeployForUserStatus(int query, unsigned days);

  bool isQuorPluginDisabled();              // query 1 answers 0
  bool isPreviousSecurityDecisionsExist();  // query 2 (30 days) answers 1
  bool doClearUserPreviousDecisions();      // query 3 (30 days) answers 1
  bool doResetUserPreviousDecisions();      // query 4 answers 1

 private:
  static bool LogResult(const char* name, bool result);

  HMODULE runtime_ = nullptr;
  HMODULE deploy_ = nullptr;
  FARPROC registerDeployEx_ = nullptr;
};
