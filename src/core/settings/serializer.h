// Writing a configuration back as settings text.
#pragma once

#include <string>

#include "core/settings/config.h"

namespace settings_impl {

class IConfigEntrySerializer {
 public:
  virtual ~IConfigEntrySerializer() = default;
  virtual void writeKey(const std::string& key) = 0;
  virtual void writeEntry(const std::string& key, const std::string& value) = 0;
};

// "key\n" and "key=value\n", appended to a text.
class PlainTextEntrySerializer : public IConfigEntrySerializer {
 public:
  explicit PlainTextEntrySerializer(std::string& out) : out_(out) {}
  void writeKey(const std::string& key) override;
  void writeEntry(const std::string& key, const std::string& value) override;

 private:
  std::string& out_;
};

// Every entry in map order: writeEntry with the value's text, or writeKey
// for a key without value.
void serializeConfig(const Config& config, IConfigEntrySerializer& serializer);

// The bytes of a settings file for `config`: its lines ended by CR LF, or a
// single space when it has no entry.
std::string configFileText(const Config& config);

}  // namespace settings_impl
