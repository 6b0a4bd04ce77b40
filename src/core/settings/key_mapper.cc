/*
 * Builds a list of key mappers from factories and renames a key by the last one that matches.
 */
#include "core/settings/key_mapper.h"

#include "core/base/tstrings.h"

namespace settings_impl {

bool SimpleKeyMapper::map(const std::string& key, std::string& mapped) const {
  const bool matches =
      key == rule_.fromKey ||
      (!rule_.caseSensitive && tstrings::toLower(key) == tstrings::toLower(rule_.fromKey));
  if (matches) mapped = rule_.toKey;
  return matches;
}

std::string KeyMapper::map(const std::string& key) const {
  // Later rules override earlier ones: after a to x and then a to y, "a" becomes "y". The result
  // is not mapped again.
  for (auto it = mappers_.rbegin(); it != mappers_.rend(); ++it) {
    std::string mapped;
    if ((*it)->map(key, mapped)) return mapped;
  }
  return key;
}

void KeyMapperBuilder::addMapping(const std::string& fromKey, const std::string& toKey,
                                  bool caseSensitive) {
  add(std::make_unique<KeyMapperFactory<SimpleKeyMapper>>(
      KeyMappingRule{fromKey, toKey, caseSensitive}));
}

std::unique_ptr<KeyMapper> KeyMapperBuilder::build() const {
  std::vector<std::unique_ptr<IKeyMapper>> mappers;
  mappers.reserve(factories_.size());
  // Keeping the factory order preserves that precedence; fresh mappers leave the builder usable
  // for further builds.
  for (const auto& factory : factories_) mappers.push_back(factory->create());
  return std::make_unique<KeyMapper>(std::move(mappers));
}

}  // namespace settings_impl
