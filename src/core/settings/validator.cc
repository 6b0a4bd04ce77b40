/*
 * Turns rules set per key into validators and runs the right one on an entry's text, which yields
 * a typed Value or a throw. The builder collects three maps, one per kind of rule; build() merges
 * them into a single map, where ConfigValidator::validate finds the key and passes the text on. A
 * refused value leaves either as InavlidValueError, from the directory and fixed value checks, or
 * as code 302, from the conversion and UTF-8 checks.
 */
#include "core/settings/validator.h"

#include "core/base/tstrings.h"
#include "core/base/vex_error.h"
#include "core/settings/file_name.h"
#include "core/settings/settings_error.h"
#include "core/settings/utf8.h"

namespace settings_impl {
namespace {

[[noreturn]] void throwInvalidValue(const SourceLocation& where) {
  throw VexError<ConfigValidator::InavlidValueError>(ConfigValidator::InavlidValueError(), where);
}

}  // namespace

TypeValidator::TypeValidator(int type) : type_(type) {
  // Relies on the codes being consecutive from kTextValue to kRealValue. The untyped code 100 is
  // refused too.
  if (type < kTextValue || type > kRealValue) {
    VEX_THROW(std::invalid_argument, "unknown value type " + std::to_string(type));
  }
}

Value TypeValidator::validate(const std::string& text) const {
  return Value::fromText(type_, text);
}

Value DirnameValidator::validate(const std::string& text) const {
  if (!relativeAllowed_) {
    bool absolute = false;
    try {
      absolute = FileName(text).hasDrive();
    } catch (const settings::Exception&) {
      // A name that FileName rejects counts as not absolute, so it ends in the same
      // InavlidValueError as a relative path.
      absolute = false;
    }
    if (!absolute) throwInvalidValue(VEX_HERE);
  }
  return Value::fromText(kTextValue, text);
}

Value FixedValueValidator::validate(const std::string& text) const {
  for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
    const bool matches = (it->flags & kFixedValueExact)
                             ? text == it->text
                             : tstrings::toLower(text) == tstrings::toLower(it->text);
    if (matches) {
      const std::string& kept = (it->flags & kFixedValueOwnText) ? it->text : text;
      // Value::integer does not check its text as Value::fromText does, so the text that will be
      // kept is checked here.
      if (!isValidUtf8(kept)) SETTINGS_THROW_CODE(302);
      return Value::integer(it->value, kept);
    }
  }
  throwInvalidValue(VEX_HERE);
}

Value ConfigValidator::validate(const std::string& text, const std::string& key) const {
  auto it = validators_.find(key);
  if (it == validators_.end()) {
    if (acceptUnknownKeys_) return Value::fromText(kUntypedValue, text);
    throw VexError<InavlidKeyError>(InavlidKeyError(), VEX_HERE);
  }
  return it->second->validate(text);
}

void ConfigValidatorBuilder::addTypeKey(const std::string& key, int type) {
  types_[key] = type;
  fixedValues_.erase(key);
}

void ConfigValidatorBuilder::addDirnameKey(const std::string& key, bool relativeAllowed) {
  dirnames_[key] = relativeAllowed;
  types_.erase(key);
  fixedValues_.erase(key);
}

void ConfigValidatorBuilder::addFixedValues(const std::string& key,
                                            const std::vector<FixedValueEntry>& entries) {
  types_.erase(key);
  dirnames_.erase(key);
  // operator[] creates a missing list, so empty `entries` still make a rule: one that refuses
  // every text.
  std::vector<FixedValueEntry>& list = fixedValues_[key];
  for (const FixedValueEntry& entry : entries) {
    bool replaced = false;
    for (FixedValueEntry& existing : list) {
      if (existing.text == entry.text) {
        existing.value = entry.value;
        existing.flags = entry.flags;
        replaced = true;
        break;
      }
    }
    if (!replaced) list.push_back(entry);
  }
}

std::unique_ptr<ConfigValidator> ConfigValidatorBuilder::build() const {
  std::map<std::string, std::unique_ptr<IConfigValueValidator>> validators;
  for (const auto& rule : types_) {
    validators[rule.first] = std::make_unique<TypeValidator>(rule.second);
  }
  // Must follow the type rules: a directory rule survives a later addTypeKey for its key, and here
  // it overwrites that key's type validator.
  for (const auto& rule : dirnames_) {
    validators[rule.first] = std::make_unique<DirnameValidator>(rule.second);
  }
  for (const auto& rule : fixedValues_) {
    validators[rule.first] = std::make_unique<FixedValueValidator>(rule.second);
  }
  return std::make_unique<ConfigValidator>(std::move(validators), acceptUnknownKeys_);
}

}  // namespace settings_impl
