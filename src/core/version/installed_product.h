// Installed versions of the product as plain records, and the questions the
// launcher asks of a list of them. Finding them in the registry is the
// installer layer's part (installer/installed_products.h).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/version/version_details.h"

struct InstalledProduct {
  bool isRuntime = true;  // false for a development kit
  int arch = 32;          // 32 or 64: the registry view it was found in
  std::string kind;       // "qpk" for a runtime, "qbt" for a development kit
  QuorVersion version;    // from FullVersion when given, else from the key name
  std::string home;       // QuorHome; empty when missing
  bool isStatic = false;  // always true for a development kit
};

// In the order of detection.
using ProductList = std::vector<InstalledProduct>;

// The first record whose version cut to four numbers (the build left out)
// equals `version` cut the same way; none also when `version` cannot be
// read.
std::optional<InstalledProduct> findByVersion(const ProductList& products,
                                              const std::string& version);

// The record with the greatest version; of equal versions, the one of the
// smaller arch, else the first.
std::optional<InstalledProduct> latestOf(const ProductList& products);

// The greatest version cut to four numbers that differs from `own` cut to
// four numbers, as text (9.2.0_05): the newest other installed version.
std::optional<std::string> newestOtherVersion(const ProductList& products, const QuorVersion& own);
