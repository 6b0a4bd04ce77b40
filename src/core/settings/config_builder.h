// Turns parsed lines into a Config: maps keys, validates values and reports
// refused lines to an error listener.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "core/settings/config.h"
#include "core/settings/parser.h"

namespace settings_impl {

class ConfigValidator;
class KeyMapper;

// "Key without value", "Empty key", "Invalid key", "Invalid value",
// "Invalid comment" for 301 to 305, "Unknown error" for any other code.
const char* parserErrorMessage(int code);

class ConfigBuilder : public IConfigParserCallback {
 public:
  using PositionFormatter = std::function<std::string(const IParserCursor&)>;

  // The validator, key mapper and listener may be null.
  ConfigBuilder(PositionFormatter formatter, const ConfigValidator* validator,
                const KeyMapper* keyMapper, IParserErrorListener* errorListener);

  // Every comment is accepted.
  bool onComment(const IParserCursor& cursor, const std::string& comment) override;
  // The key is mapped; a value is validated (303 for an invalid key, 304
  // for an invalid value) and stored, replacing an earlier entry of the
  // mapped key. A key without value is stored without validation.
  int onEntry(const IParserCursor& cursor, const std::string& key,
              const std::string* value) override;
  // Passes "\"<message>\" at <position>" to the error listener.
  void onError(const IParserCursor& cursor, int code) override;

  const Config& config() const { return *config_; }
  std::unique_ptr<Config> takeConfig() { return std::move(config_); }

 private:
  PositionFormatter formatter_;
  const ConfigValidator* validator_;
  const KeyMapper* keyMapper_;
  IParserErrorListener* errorListener_;
  std::unique_ptr<Config> config_;
};

}  // namespace settings_impl
