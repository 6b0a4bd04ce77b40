// Installed versions of the product, as its packages register them under
// HKEY_LOCAL_MACHINE\SOFTWARE\QuorSoft: one subkey per version below "Quor
// Runtime Environment" (runtimes) or "Quor Development Kit" (development
// kits), in the 32-bit view and, on x64 Windows, the 64-bit view.
#pragma once

#include <string>

#include "core/version/installed_product.h"

// The runtimes' and the development kits' keys below HKEY_LOCAL_MACHINE,
// one subkey per version.
extern const char kRuntimesKeyPath[];
extern const char kDevelopmentKitsKeyPath[];

// Bits of the detection flags.
enum DetectFlags : int {
  kDetectRuntimes = 0x01,
  kDetectDevelopmentKits = 0x02,
  kDetect32BitView = 0x10,
  kDetect64BitView = 0x20,  // ignored on 32-bit Windows
};

// Appends the products of `kind` (0 runtime, 1 development kit) registered
// in the view of `arch` (32 or 64), in the order the registry lists them.
// A missing key adds nothing; a version key that cannot be read or parsed is
// logged and skipped. Another kind or arch throws
// VexError<std::runtime_error> "unexpected type: <n>" / "unexpected arch: <n>".
void detectQuor(int arch, ProductList& products, int kind);

// 32-bit runtimes, 32-bit development kits, 64-bit runtimes, 64-bit
// development kits, as the flags ask.
ProductList detectInstalled(int flags);

namespace QuorEnvironment {

// The runtimes of one view (32 or 64); another arch throws
// VexError<std::runtime_error> "unexpected arch: <n>".
ProductList installedQpk(int arch);

}  // namespace QuorEnvironment

// The newest installed runtime of the launcher's own bitness whose version
// (build left out) differs from this build's, as text without the build:
// true and `version` set, or false (also after a logged error).
bool GetLatestQpkKey(std::string& version);

// 1 and the QuorHome folder of this build's version without a trailing
// backslash (which is also removed from the registry), or 0 when it is not
// registered. `home` is untouched on failure.
int FindQuorHome(std::string& home);
