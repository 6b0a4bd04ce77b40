// A configuration: an ordered map from key to value or to no value.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/settings/value.h"

namespace settings_impl {

class IConfig {
 public:
  virtual ~IConfig() = default;
  // Every getter throws ExceptionCode<303> for a missing key. Those that
  // need a value throw ExceptionCode<301> for a key without value.
  virtual int getType(const std::string& key) const = 0;
  virtual bool hasValue(const std::string& key) const = 0;
  // Valid while the entry lives.
  virtual const std::string& getString(const std::string& key) const = 0;
  // Converts an untyped value or returns the number of a typed one; any
  // other type throws ExceptionCode<301>.
  virtual int getInt(const std::string& key) const = 0;
  virtual double getDouble(const std::string& key) const = 0;
  virtual bool getBool(const std::string& key) const = 0;
  virtual std::string copyString(const std::string& key) const = 0;
  // In map order: byte-wise ascending.
  virtual std::vector<std::string> keys() const = 0;
};

class Config : public IConfig {
 public:
  Config() = default;
  Config(const Config& other);
  Config& operator=(const Config& other);
  Config(Config&& other) = default;
  Config& operator=(Config&& other) = default;

  int getType(const std::string& key) const override;
  bool hasValue(const std::string& key) const override;
  const std::string& getString(const std::string& key) const override;
  int getInt(const std::string& key) const override;
  double getDouble(const std::string& key) const override;
  bool getBool(const std::string& key) const override;
  std::string copyString(const std::string& key) const override;
  std::vector<std::string> keys() const override;

  // Replaces an earlier entry of the key.
  void set(const std::string& key, const Value& value);
  void setWithoutValue(const std::string& key);
  // Takes every entry of `other`, each replacing an entry of the same key.
  void merge(const Config& other);
  bool contains(const std::string& key) const { return entries_.count(key) != 0; }
  // False when the key is not there.
  bool remove(const std::string& key);
  bool empty() const { return entries_.empty(); }
  std::size_t size() const { return entries_.size(); }
  // The value or null for a key without value; ExceptionCode<303> when
  // the key is missing.
  const Value* find(const std::string& key) const;

 private:
  const Value& valueOf(const std::string& key) const;

  std::map<std::string, std::unique_ptr<Value>> entries_;
};

// A new configuration with the entries of both; `second` wins for a key
// that both have.
Config mergeConfigs(const Config& first, const Config& second);

// Same keys; for each, both without value or both with equal values
// (Value::equals).
bool configsEqual(const Config& first, const Config& second);

}  // namespace settings_impl
