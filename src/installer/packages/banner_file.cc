#include "installer/packages/banner_file.h"

#include <windows.h>

#include "core/base/log.h"
#include "installer/shared/working_folders.h"
#include "platform/checksum.h"
#include "platform/held_file.h"
#include "platform/resources.h"
#include "platform/tstrings_win.h"
#include "resource_ids.h"

namespace {

// Banner pictures are some kilobytes; a file far larger is not one.
constexpr std::size_t kMaxBannerSize = 4 * 1024 * 1024;

bool folderExists(const std::string& path) {
  return GetFileAttributesW(tstrings::toUtf16(path.substr(0, path.rfind('\\'))).c_str()) !=
         INVALID_FILE_ATTRIBUTES;
}

// The folder of the banner and those above it down from the user data folder,
// held (and, with `create`, made) as the package's are: none is a link, and
// none can be swapped while held.
bool holdBannerFolders(const std::string& path, bool create, std::string& userData,
                       std::vector<AutoHandle>& folders) {
  if (path.empty() || !GetUserDataDir(userData)) return false;
  return HoldFolders(path.substr(0, path.rfind('\\')), userData, create, folders) == ERROR_SUCCESS;
}

bool isThisBuildsBanner(const std::vector<char>& bytes) {
  char digest[65] = "";
  return getCheckSumOfBytes(bytes.data(), bytes.size(), digest) &&
         std::string(digest) == StringResource(IDS_BANNER_DIGEST).string();
}

}  // namespace

std::string GetBannerPath() {
  std::string userData;
  if (!GetUserDataDir(userData)) return std::string();
  return GetProductWorkingFolder(userData, false) + "\\QuorBanner.jpg";
}

bool ReadBanner(std::vector<char>& bytes) {
  const std::string path = GetBannerPath();
  if (path.empty() || !folderExists(path)) return false;
  std::string userData;
  std::vector<AutoHandle> folders;
  std::vector<char> read;
  if (!holdBannerFolders(path, false, userData, folders) ||
      ReadHeldFile(path, kMaxBannerSize, read) != ERROR_SUCCESS || !isThisBuildsBanner(read)) {
    return false;
  }
  bytes = std::move(read);
  return true;
}

void KeepBanner(const std::vector<char>& picture) {
  const std::string path = GetBannerPath();
  if (path.empty() || (picture.empty() && !folderExists(path))) return;
  std::string userData;
  std::vector<AutoHandle> folders;
  if (!holdBannerFolders(path, !picture.empty(), userData, folders)) {
    QLOG(Error) << "The banner's folder cannot be held; no banner is kept or checked";
    return;
  }
  if (!picture.empty()) {
    // Written to a file made new in the held folders, never through a link
    // (a failure is logged).
    HeldFile banner;
    std::string failedStep;
    (void)WriteHeldFile(picture.data(), picture.size(), path, userData, banner, failedStep);
  }
  std::vector<char> kept;
  const DWORD code = ReadHeldFile(path, kMaxBannerSize, kept);
  if (code == ERROR_FILE_NOT_FOUND || (code == ERROR_SUCCESS && isThisBuildsBanner(kept))) return;
  if (RemoveNameInHeldFolder(folders.back().get(), path) != ERROR_SUCCESS) {
    QLOG(Error) << "Cannot delete " << path;
  }
}
