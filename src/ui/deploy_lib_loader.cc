#include "ui/deploy_lib_loader.h"

#include <cstring>

#include "core/base/log.h"
#include "platform/security.h"
#include "platform/sys_error.h"
#include "platform/tstrings_win.h"
#include "platform/win_handles.h"
#include "ui/deploy_query.h"

namespace {

// Limits the search for dependent DLLs to the folder of the loaded DLL and System32, leaving out
// the current directory and PATH. The first flag needs a full path.
constexpr DWORD kSearchLoadDirAndSystem32 = 0x00000100 | 0x00000800;
constexpr unsigned kDecisionDays = 30;

// Why the library at `path` may have been written by someone the launcher
// does not trust, after its path; empty when it is trusted. The file is
// then held in `held` until it is loaded: it cannot be written, replaced or
// removed (the loader's own read still opens it).
std::string untrustedLibraryReason(const std::string& path, AutoHandle& held) {
  AutoHandle handle(CreateFileW(tstrings::toUtf16(path).c_str(),
                                READ_CONTROL | FILE_READ_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!isValidHandle(handle.get())) {
    return path + ": it cannot be opened: " + sysErrorText(GetLastError());
  }
  const std::string reason = untrustedReason(handle.get(), path, file_trust::Role::kFile);
  if (!reason.empty()) return path + ": " + reason;
  held = std::move(handle);
  return std::string();
}

HMODULE loadFromItsFolder(const std::string& path) {
  return LoadLibraryExW(tstrings::toUtf16(path).c_str(), nullptr, kSearchLoadDirAndSystem32);
}

}  // namespace

DeployLibLoader::DeployLibLoader(const std::string& home) {
  if (home.empty()) {
    QLOG_AS(Error, "DeployLibLoader::DeployLibLoader")
        << "quorHome is empty. Fail to load deploy lib.";
    throw DeployLibLoaderError("quorHome is empty. Fail to load deploy lib");
  }
  QLOG_AS(Info, "DeployLibLoader::DeployLibLoader") << "DeployLibLoader: quorHome is " << home;
  const std::string folder = home + "\\bin";
  const std::string runtimePath = folder + "\\msvcr100.dll";
  const std::string deployPath = folder + "\\deploy.dll";
  QLOG_AS(Info, "DeployLibLoader::DeployLibLoader") << "DeployLib path is " << deployPath;

  // Every library loaded from the product's folder passes the same check:
  // the runtime library is optional, but one that is there is loaded (and
  // the deploy library would load it from there) only when trusted; when
  // it is not, neither is the deploy library. The folder and those above
  // it are held too: none can be replaced.
  HeldFolders heldFolders;
  AutoHandle heldRuntime, heldDeploy;
  std::string reason =
      untrustedFoldersReason(folder, file_trust::Role::kLibraryFolder, heldFolders);
  const bool hasRuntime =
      GetFileAttributesW(tstrings::toUtf16(runtimePath).c_str()) != INVALID_FILE_ATTRIBUTES;
  if (reason.empty() && hasRuntime) {
    reason = untrustedLibraryReason(runtimePath, heldRuntime);
  }
  if (reason.empty()) {
    reason = untrustedLibraryReason(deployPath, heldDeploy);
  }
  if (reason.empty()) {
    if (hasRuntime) runtime_ = loadFromItsFolder(runtimePath);  // optional, as before
    deploy_ = loadFromItsFolder(deployPath);
    if (deploy_ == nullptr) reason = deployPath + ": " + sysErrorText(GetLastError());
  }
  if (deploy_ == nullptr) {
    QLOG_AS(Error, "DeployLibLoader::DeployLibLoader") << "Failed to load Deploy library";
    QLOG_AS(Error, "DeployLibLoader::DeployLibLoader") << reason;
    if (runtime_ != nullptr) FreeLibrary(runtime_);
    throw DeployLibLoaderError("Failed to load Deploy library");
  }
  registerDeployEx_ = GetProcAddress(deploy_, "RegisterDeployEx");
  if (registerDeployEx_ == nullptr) {
    QLOG_AS(Error, "DeployLibLoader::DeployLibLoader")
        << "Failed to GetProcAddress(RegisterDeployEx)";
    FreeLibrary(deploy_);
    if (runtime_ != nullptr) FreeLibrary(runtime_);
    throw DeployLibLoaderError("Failed to GetProcAddress(RegisterDeployEx)");
  }
}

DeployLibLoader::~DeployLibLoader() {
  // deploy_ cannot be null in a finished object. It is freed before the runtime, in reverse order
  // of loading.
  FreeLibrary(deploy_);
  if (runtime_ != nullptr) FreeLibrary(runtime_);
}

int DeployLibLoader::QueryDeployForUserStatus(int query, unsigned days) {
  static const char* const kQueryLines[] = {"RegisterDeployEx: query userWebQuorStatus",
                                            "RegisterDeployEx: query userPreviousDecisionsExist",
                                            "RegisterDeployEx: query clearUserPreviousDecisions",
                                            "RegisterDeployEx: query resetUserPreviousDecisions"};
  DeployQueryRequest request;
  // Zeroing leaves every field that the chosen query does not set at 0.
  std::memset(&request, 0, sizeof request);
  request.size = sizeof request;
  request.constant4 = 4;
  request.constant2 = 2;
  switch (query) {
    case 1:
      request.queryStatus = 1;
      break;
    case 2:
      request.queryDecisions = 1;
      request.days = days;
      break;
    case 3:
      request.clearDecisions = 1;
      request.days = days;
      break;
    case 4:
      request.resetDecisions = 1;
      break;
    default:
      // Leaving here keeps the index into kQueryLines within 0 to 3; query 4, for instance, reads
      // entry 3.
      return -1;
  }
  QLOG_AS(Info, "DeployLibLoader::QueryDeployForUserStatus") << kQueryLines[query - 1];
  QLOG_AS(Info, "DeployLibLoader::QueryDeployForUserStatus") << "Calling RegisterDeployEx...";
  DeployQueryResult result;
  std::memset(&result, 0, sizeof result);
  DeployQueryResponse response;
  std::memset(&response, 0, sizeof response);
  // The response points to a single result on this stack frame, valid only during the call.
  response.count = 1;
  response.results = &result;
  const auto call =
      reinterpret_cast<RegisterDeployExFn>(reinterpret_cast<void*>(registerDeployEx_));
  // Zero means the call itself failed; the answer to the query is separate and stands in result.
  if (call(&request, &response) == 0) {
    QLOG_AS(Error, "DeployLibLoader::QueryDeployForUserStatus") << "RegisterDeployEx call failed";
    return -1;
  }
  QLOGF_AS(Info, "DeployLibLoader::QueryDeployForUserStatus",
           "RegisterDeployEx call returned query_res = %d ( 1 - yes/ok, 0 - no/(not found), -1 - "
           "error during execution)",
           static_cast<int>(result.answer));
  return result.answer;
}

bool DeployLibLoader::LogResult(const char* name, bool result) {
  QLOG_AS(Info, "DeployLibLoader::LogResult")
      << "DeployLibLoader::" << name << (result ? "() succeed" : "() return false");
  return result;
}

bool DeployLibLoader::isQuorPluginDisabled() {
  // Only a clear "no" (0) means disabled. An error gives -1 and thus false, so a failed query does
  // not bring up the plug-in page.
  return LogResult("isQuorPluginDisabled", QueryDeployForUserStatus(1, 0) == 0);
}

bool DeployLibLoader::isPreviousSecurityDecisionsExist() {
  // Here only 1 counts, so "not found" and an error both mean that there is nothing to restore.
  return LogResult("isPreviousSecurityDecisionsExist",
                   QueryDeployForUserStatus(2, kDecisionDays) == 1);
}

bool DeployLibLoader::doClearUserPreviousDecisions() {
  return LogResult("doClearUserPreviousDecisions", QueryDeployForUserStatus(3, kDecisionDays) == 1);
}

bool DeployLibLoader::doResetUserPreviousDecisions() {
  // Query 4 does not use the number of days, hence the 0.
  return LogResult("doResetUserPreviousDecisions", QueryDeployForUserStatus(4, 0) == 1);
}
