/*
 * Answers questions about a list of installed versions by comparing version numbers slot by slot.
 * Two of the functions first cut the build off, so that builds of one release count as the same,
 * while latestOf compares the build too.
 */
#include "core/version/installed_product.h"

#include <exception>

#include <algorithm>

namespace {

// Major, minor, micro and update; the build is marked absent.
constexpr std::size_t kWithoutBuild = 4;

}  // namespace

std::optional<InstalledProduct> findByVersion(const ProductList& products,
                                              const std::string& version) {
  QuorVersion wanted;
  try {
    // Cutting sets the build slot to -1 on both sides, so 9.3.0_17-b99 matches an installed
    // 9.3.0_17-b21.
    wanted = QuorVersion(version).truncatedTo(kWithoutBuild);
  } catch (const std::exception&) {
    // No installed version can be one that cannot even be read.
    return std::nullopt;
  }
  for (const InstalledProduct& product : products) {
    if (product.version.truncatedTo(kWithoutBuild) == wanted) return product;
  }
  return std::nullopt;
}

std::optional<InstalledProduct> latestOf(const ProductList& products) {
  if (products.empty()) return std::nullopt;
  const InstalledProduct* best = &products.front();
  for (const InstalledProduct& product : products) {
    if (product.version == best->version) {
      // Strictly smaller, so the earlier record stays when the arch is equal too.
      if (product.arch < best->arch) best = &product;
    } else if (product.version > best->version) {
      best = &product;
    }
  }
  return *best;
}

std::optional<std::string> newestOtherVersion(const ProductList& products, const QuorVersion& own) {
  std::vector<QuorVersion> versions;
  versions.reserve(products.size());
  for (const InstalledProduct& product : products) versions.push_back(product.version);
  std::sort(versions.begin(), versions.end());
  const QuorVersion ownWithoutBuild = own.truncatedTo(kWithoutBuild);
  // Walks from the greatest version down, so the first one that differs is the answer.
  for (auto it = versions.rbegin(); it != versions.rend(); ++it) {
    const QuorVersion candidate = it->truncatedTo(kWithoutBuild);
    if (candidate != ownWithoutBuild) return toString(candidate);
  }
  return std::nullopt;
}
