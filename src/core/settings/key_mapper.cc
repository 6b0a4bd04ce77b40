#include "core/settings/key_mapper.h"

namespace settings_impl {

namespace {

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalIgnoringAsciiCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
  }
  return true;
}

}  // namespace

bool SimpleKeyMapper::map(const std::string& key, std::string& mapped) const {
  const bool matches =
      rule_.caseSensitive ? key == rule_.fromKey : equalIgnoringAsciiCase(key, rule_.fromKey);
  if (matches) mapped = rule_.toKey;
  return matches;
}

std::string KeyMapper::map(const std::string& key) const {
  // Every key read goes through here, past every mapper but one: the loop
  // stays bare.
  std::string mapped;
  for (std::size_t i = mappers_.size(); i > 0; --i) {
    if (mappers_[i - 1]->map(key, mapped)) return mapped;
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
