#include "installer/packages/package_extraction.h"

#include "installer/shared/working_folders.h"
#include "platform/resources.h"

namespace {

const char kPackageType[] = "QUOR_INSTALLER";

}  // namespace

roles::Extraction ExtractResourceToFile(HMODULE module, int resourceId, const std::string& path,
                                        HeldFile& held) {
  const HMODULE owner = module != nullptr ? module : GetModuleHandleW(nullptr);
  if (FindResourceA(owner, MAKEINTRESOURCEA(resourceId), kPackageType) == nullptr) {
    return {roles::Extraction::Missing, std::string(), 0};
  }
  const Resource::Data bytes =
      Resource(static_cast<unsigned>(resourceId), kPackageType, owner).getPtr();
  std::string trustedFolder;
  if (!path.empty() && !GetUserDataDir(trustedFolder)) trustedFolder.clear();
  std::string failedStep;
  const DWORD code = WriteHeldFile(bytes.data, bytes.size, path, trustedFolder, held, failedStep);
  if (code != ERROR_SUCCESS) return {roles::Extraction::Failed, failedStep, code};
  return {roles::Extraction::Written, std::string(), 0};
}
