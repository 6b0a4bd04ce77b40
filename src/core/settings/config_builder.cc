/*
 * Receives the parser's callbacks and fills one Config from them. onEntry maps the key, validates
 * the value under its mapped name and turns exceptions into result codes; onError turns such a
 * code into a message for the listener. takeConfig moves the configuration out, so it has to come
 * after the last entry.
 */
#include "core/settings/config_builder.h"

#include "core/settings/key_mapper.h"
#include "core/settings/settings_error.h"
#include "core/settings/validator.h"

namespace settings_impl {

const char* parserErrorMessage(int code) {
  switch (code) {
    case parse_result::kKeyWithoutValue:
      return "Key without value";
    case parse_result::kEmptyKey:
      return "Empty key";
    case parse_result::kInvalidKey:
      return "Invalid key";
    case parse_result::kInvalidValue:
      return "Invalid value";
    case parse_result::kInvalidComment:
      return "Invalid comment";
    default:
      return "Unknown error";
  }
}

ConfigBuilder::ConfigBuilder(PositionFormatter formatter, const ConfigValidator* validator,
                             const KeyMapper* keyMapper, IParserErrorListener* errorListener)
    : formatter_(std::move(formatter)),
      validator_(validator),
      keyMapper_(keyMapper),
      errorListener_(errorListener),
      config_(std::make_unique<Config>()) {}

bool ConfigBuilder::onComment(const IParserCursor&, const std::string&) { return true; }

int ConfigBuilder::onEntry(const IParserCursor&, const std::string& key, const std::string* value) {
  const std::string mapped = keyMapper_ != nullptr ? keyMapper_->map(key) : key;
  // Null means that the line had no value; an empty string is a value and goes on to validation.
  if (value == nullptr) {
    config_->setWithoutValue(mapped);
    return parse_result::kAccepted;
  }
  try {
    // Validation finishes before set is called, so a refused value leaves an earlier entry as it
    // was. Without a validator the text is stored untyped and converted by the getters.
    config_->set(mapped, validator_ != nullptr ? validator_->validate(*value, mapped)
                                               : Value::fromText(kUntypedValue, *value));
  } catch (const ConfigValidator::InavlidKeyError&) {
    return parse_result::kInvalidKey;
  } catch (const ConfigValidator::InavlidValueError&) {
    return parse_result::kInvalidValue;
  } catch (const settings::Exception&) {
    // Handlers are tried in order, so this general one has to stay last.
    return parse_result::kInvalidValue;
  }
  return parse_result::kAccepted;
}

void ConfigBuilder::onError(const IParserCursor& cursor, int code) {
  if (errorListener_ == nullptr) return;
  // Calling an empty std::function throws, so without a formatter the message simply ends after
  // "at ".
  const std::string position = formatter_ ? formatter_(cursor) : std::string();
  errorListener_->onError(cursor,
                          std::string("\"") + parserErrorMessage(code) + "\" at " + position);
}

}  // namespace settings_impl
