// Key mapping: renames keys as they are read, e.g. any letter case of a
// known key to its one spelling.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace settings_impl {

class IKeyMapper {
 public:
  virtual ~IKeyMapper() = default;
  // True when the mapper matches `key`; `mapped` then holds the new key.
  virtual bool map(const std::string& key, std::string& mapped) const = 0;
};

struct KeyMappingRule {
  std::string fromKey;
  std::string toKey;
  bool caseSensitive = true;
};

// Matches its from-key exactly, or ignoring ASCII letter case when the rule
// is not case-sensitive.
class SimpleKeyMapper : public IKeyMapper {
 public:
  explicit SimpleKeyMapper(KeyMappingRule rule) : rule_(std::move(rule)) {}
  bool map(const std::string& key, std::string& mapped) const override;

 private:
  KeyMappingRule rule_;
};

// The built mapper list. The mappers are tried from the last to the first;
// the first that matches decides, no match keeps the key.
class KeyMapper {
 public:
  explicit KeyMapper(std::vector<std::unique_ptr<IKeyMapper>> mappers)
      : mappers_(std::move(mappers)) {}
  std::string map(const std::string& key) const;
  std::size_t size() const { return mappers_.size(); }

 private:
  std::vector<std::unique_ptr<IKeyMapper>> mappers_;
};

// The key map list: an ordered list of mapper factories.
class KeyMapperBuilder {
 public:
  class IKeyMapperFactory {
   public:
    virtual ~IKeyMapperFactory() = default;
    virtual std::unique_ptr<IKeyMapper> create() const = 0;
  };

  void add(std::unique_ptr<IKeyMapperFactory> factory) { factories_.push_back(std::move(factory)); }
  // Appends a SimpleKeyMapper rule.
  void addMapping(const std::string& fromKey, const std::string& toKey, bool caseSensitive);
  // The mappers in the order of their factories.
  std::unique_ptr<KeyMapper> build() const;

 private:
  std::vector<std::unique_ptr<IKeyMapperFactory>> factories_;
};

template <class Mapper>
class KeyMapperFactory;

template <>
class KeyMapperFactory<SimpleKeyMapper> : public KeyMapperBuilder::IKeyMapperFactory {
 public:
  explicit KeyMapperFactory(KeyMappingRule rule) : rule_(std::move(rule)) {}
  std::unique_ptr<IKeyMapper> create() const override {
    return std::make_unique<SimpleKeyMapper>(rule_);
  }

 private:
  KeyMappingRule rule_;
};

}  // namespace settings_impl
