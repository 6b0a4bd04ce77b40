/*
 * Finds installed Quor runtimes and development kits by walking the version subkeys of two
 * registry keys. detectInstalled turns its flags into calls of detectQuor, one for each bitness
 * and kind, which append to a shared list; installedQpk narrows this to the runtimes of one
 * bitness, and GetLatestQpkKey picks the newest other version from them. FindQuorHome works apart
 * from that list: it opens the key of the product's own version directly and may also correct the
 * home path stored there.
 */
#include "installer/shared/installed_products.h"

#include <windows.h>

#include <exception>

#include "core/base/build_constants.h"
#include "core/base/log.h"
#include "core/base/vex_error.h"
#include "platform/reg_key.h"
#include "platform/sys_info.h"

const char kRuntimesKeyPath[] = "SOFTWARE\\QuorSoft\\Quor Runtime Environment";
const char kDevelopmentKitsKeyPath[] = "SOFTWARE\\QuorSoft\\Quor Development Kit";

namespace {

// Names shorter than this are family keys such as 9.3, not versions.
constexpr std::size_t kShortestVersionKey = 4;

[[noreturn]] void wrongValueError(const std::string& what, int value) {
  VEX_THROW(std::runtime_error, what + ": " + std::to_string(value));
}

bool isStaticMode(const std::string& mode) { return mode == "S" || mode == "s"; }

}  // namespace

void detectQuor(int arch, ProductList& products, int kind) {
  // Wrong arguments throw, unlike a missing key further down, which is the ordinary case of
  // nothing installed.
  if (kind != 0 && kind != 1) wrongValueError("unexpected type", kind);
  if (arch != 32 && arch != 64) wrongValueError("unexpected arch", arch);
  const RegKey& root = arch == 32 ? HKLM32 : HKLM64;
  RegKey versions;
  try {
    versions = root.open(kind == 0 ? kRuntimesKeyPath : kDevelopmentKitsKeyPath);
  } catch (const std::exception&) {
    return;  // nothing of this kind is installed
  }
  for (const std::string& name : versions.enumSubkeys()) {
    if (name.size() < kShortestVersionKey) continue;
    // The try stands inside the loop so that one damaged entry is logged and passed over while the
    // others are still listed. The product is appended as the last step, so a half-filled one
    // never gets into the list.
    try {
      InstalledProduct product;
      product.isRuntime = kind == 0;
      product.arch = arch;
      product.kind = kind == 0 ? "qpk" : "qbt";
      product.isStatic = kind == 1;
      const RegKey key = versions.open(name);
      product.home = key.queryString("QuorHome", std::string());
      // The subkey's name serves as the version unless MSI\FullVersion holds a non-empty text,
      // which then takes its place.
      std::string versionText = name;
      if (key.exists("MSI")) {
        const RegKey msi = key.open("MSI");
        const std::string fullVersion = msi.queryString("FullVersion", std::string());
        if (!fullVersion.empty()) versionText = fullVersion;
        // MODE can switch the flag on but not off: a runtime becomes static through "S" or "s", a
        // development kit is static whatever MODE says.
        if (isStaticMode(msi.queryString("MODE", std::string()))) product.isStatic = true;
      }
      product.version = QuorVersion(versionText);
      products.push_back(product);
    } catch (...) {
      LOG_CURRENT_EXCEPTION_AS("`anonymous-namespace'::detectQuor");
    }
  }
}

ProductList detectInstalled(int flags) {
  ProductList products;
  if (flags & kDetect32BitView) {
    if (flags & kDetectRuntimes) detectQuor(32, products, 0);
    if (flags & kDetectDevelopmentKits) detectQuor(32, products, 1);
  }
  // On a 32-bit system the 64-bit flag is passed over without an error and adds nothing to the
  // list.
  if ((flags & kDetect64BitView) && SysInfo::is64bitOS()) {
    if (flags & kDetectRuntimes) detectQuor(64, products, 0);
    if (flags & kDetectDevelopmentKits) detectQuor(64, products, 1);
  }
  return products;
}

namespace QuorEnvironment {

ProductList installedQpk(int arch) {
  if (arch == 32) return detectInstalled(kDetectRuntimes | kDetect32BitView);
  if (arch == 64) return detectInstalled(kDetectRuntimes | kDetect64BitView);
  VEX_THROW_AS(std::runtime_error, "unexpected arch: " + std::to_string(arch),
               "QuorEnvironment::installedQpk");
}

}  // namespace QuorEnvironment

bool GetLatestQpkKey(std::string& version) {
  try {
    // Looks at products of one bitness, so a newer runtime of the other one is not reported.
    const int ownArch = SysInfo::use32BitView() ? 32 : 64;
    const auto other = newestOtherVersion(QuorEnvironment::installedQpk(ownArch),
                                          QuorVersion(build_constants::kProductVersion));
    if (!other) return false;
    version = *other;
    return true;
  } catch (...) {
    LOG_CURRENT_EXCEPTION_AS("GetLatestQpkKey");
    return false;
  }
}

// Returns 1 on success and 0 when the key, the version or the value cannot be read; home is
// assigned at the very end and stays untouched on a 0.
int FindQuorHome(std::string& home) {
  RegKey versions;
  try {
    versions = HKLM.open(kRuntimesKeyPath);
  } catch (const std::exception&) {
    QLOG(Info) << "ERROR: FindQuorHome Open(QPKMAINKEY) failed.";
    return 0;
  }
  RegKey key;
  try {
    key = versions.open(build_constants::kProductVersion);
  } catch (const std::exception&) {
    QLOG(Info) << "ERROR: FindQuorHome Open(version) failed.";
    return 0;
  }
  std::string value;
  try {
    value = key.queryString("QuorHome");
  } catch (const std::exception&) {
    QLOG(Info) << "ERROR: FindQuorHome QueryStringValue(QuorHome) failed.";
    return 0;
  }
  if (!value.empty() && value.back() == '\\') {
    value.pop_back();
    // Written through a key opened anew for writing: reading the value
    // needs no more than the right to read.
    try {
      versions.open(build_constants::kProductVersion, RegKey::Modify).setString("QuorHome", value);
    } catch (const std::exception&) {
      QLOG(Info) << "ERROR: FindQuorHome SetStringValue(QuorHome) failed.";
    }
  }
  home = value;
  return 1;
}
