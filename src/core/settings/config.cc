/*
 * Keeps the entries in a map whose null pointers stand for keys without value. Lookups go through
 * find, which throws 303 for a missing key, and the getters add valueOf, which throws 301 for a
 * null value. Copying, setting and merging clone the values, so two configurations never share
 * one.
 */
#include "core/settings/config.h"

#include "core/settings/settings_error.h"

namespace settings_impl {

Config::Config(const Config& other) { *this = other; }

Config& Config::operator=(const Config& other) {
  if (this == &other) return *this;
  // The clone is completed before the swap, so an exception while copying leaves this
  // configuration as it was.
  std::map<std::string, std::unique_ptr<Value>> copy;
  for (const auto& entry : other.entries_) {
    // A null pointer is copied as null, which keeps a key without value apart from one with an
    // empty value.
    copy.emplace(entry.first,
                 entry.second ? std::make_unique<Value>(*entry.second) : std::unique_ptr<Value>());
  }
  entries_.swap(copy);
  return *this;
}

// The pointer refers to the stored value and must not be used after the entry is replaced or
// removed.
const Value* Config::find(const std::string& key) const {
  auto it = entries_.find(key);
  if (it == entries_.end()) SETTINGS_THROW_CODE(303);
  return it->second.get();
}

const Value& Config::valueOf(const std::string& key) const {
  const Value* value = find(key);
  if (value == nullptr) SETTINGS_THROW_CODE(301);
  return *value;
}

int Config::getType(const std::string& key) const { return valueOf(key).type(); }

bool Config::hasValue(const std::string& key) const { return find(key) != nullptr; }

const std::string& Config::getString(const std::string& key) const { return valueOf(key).text(); }

std::string Config::copyString(const std::string& key) const { return getString(key); }

int Config::getInt(const std::string& key) const {
  const Value& value = valueOf(key);
  // Only untyped text is converted here, at each call: "010" gives 8 from getInt but 10.0 from
  // getDouble. Text that does not convert throws from the conversion.
  if (value.type() == kUntypedValue) return textToInt(value.text());
  if (value.type() == kIntegerValue) return value.intNumber();
  SETTINGS_THROW_CODE(301);
}

double Config::getDouble(const std::string& key) const {
  const Value& value = valueOf(key);
  if (value.type() == kUntypedValue) return textToDouble(value.text());
  if (value.type() == kRealValue) return value.realNumber();
  SETTINGS_THROW_CODE(301);
}

bool Config::getBool(const std::string& key) const {
  const Value& value = valueOf(key);
  if (value.type() == kUntypedValue) return textToBool(value.text());
  if (value.type() == kBooleanValue) return value.boolNumber();
  SETTINGS_THROW_CODE(301);
}

std::vector<std::string> Config::keys() const {
  std::vector<std::string> result;
  result.reserve(entries_.size());
  for (const auto& entry : entries_) result.push_back(entry.first);
  return result;
}

void Config::set(const std::string& key, const Value& value) {
  // The copy is made before the old value is released, so `value` may be the one already stored
  // under this key.
  entries_[key] = std::make_unique<Value>(value);
}

// Creates the entry if needed: afterwards contains is true and hasValue false.
void Config::setWithoutValue(const std::string& key) { entries_[key].reset(); }

bool Config::remove(const std::string& key) { return entries_.erase(key) != 0; }

void Config::merge(const Config& other) {
  // Merging with itself would only replace each value by its own copy.
  if (this == &other) return;
  for (const auto& entry : other.entries_) {
    if (entry.second != nullptr) {
      set(entry.first, *entry.second);
    } else {
      setWithoutValue(entry.first);
    }
  }
}

// With a=1, b=2 first and b=20 second, the result is a=1, b=20; both inputs stay unchanged.
Config mergeConfigs(const Config& first, const Config& second) {
  Config result(first);
  result.merge(second);
  return result;
}

bool configsEqual(const Config& first, const Config& second) {
  if (&first == &second) return true;
  // Keys come in map order, so the order of insertion does not matter. Once they match, find
  // cannot throw 303 below.
  if (first.keys() != second.keys()) return false;
  for (const std::string& key : first.keys()) {
    const Value* a = first.find(key);
    const Value* b = second.find(key);
    // After this check both are null or neither is, so testing `a` alone is enough before `b` is
    // dereferenced.
    if ((a == nullptr) != (b == nullptr)) return false;
    if (a != nullptr && !a->equals(*b)) return false;
  }
  return true;
}

}  // namespace settings_impl
