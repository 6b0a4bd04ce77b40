// Value validation: one validator per key, built from rules.
#pragma once

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/settings/value.h"

namespace settings_impl {

class IConfigValueValidator {
 public:
  virtual ~IConfigValueValidator() = default;
  // The value for `text`, or a throw when the text is refused.
  virtual Value validate(const std::string& text) const = 0;
};

// Any text that converts to the type (101 to 104); ExceptionCode<302>
// otherwise.
class TypeValidator : public IConfigValueValidator {
 public:
  explicit TypeValidator(int type);
  Value validate(const std::string& text) const override;

 private:
  int type_;
};

// With relative paths allowed, any text; otherwise a valid file name whose
// first component is a drive. The value is the text unchanged, type 101.
class DirnameValidator : public IConfigValueValidator {
 public:
  explicit DirnameValidator(bool relativeAllowed) : relativeAllowed_(relativeAllowed) {}
  Value validate(const std::string& text) const override;

 private:
  bool relativeAllowed_;
};

enum FixedValueFlags : unsigned {
  kFixedValueExact = 1,    // clear: the text matches ignoring letter case
  kFixedValueOwnText = 2,  // the value keeps the listed text, not the given one
};

struct FixedValueEntry {
  std::string text;
  int value = 0;
  unsigned flags = 0;
};

// One of a list of texts, each standing for an integer (type 102). The
// list is searched from its end; the first match decides.
class FixedValueValidator : public IConfigValueValidator {
 public:
  explicit FixedValueValidator(std::vector<FixedValueEntry> entries)
      : entries_(std::move(entries)) {}
  Value validate(const std::string& text) const override;

 private:
  std::vector<FixedValueEntry> entries_;
};

class ConfigValidator {
 public:
  // The spelling of these two names is part of the library's interface.
  class Error : public std::runtime_error {
   public:
    Error() : std::runtime_error(std::string()) {}
  };
  class InavlidKeyError : public Error {};
  class InavlidValueError : public Error {};

  ConfigValidator(std::map<std::string, std::unique_ptr<IConfigValueValidator>> validators,
                  bool acceptUnknownKeys)
      : validators_(std::move(validators)), acceptUnknownKeys_(acceptUnknownKeys) {}

  // The key is looked up exactly. An unknown key gives an untyped value
  // when unknown keys are accepted, else InavlidKeyError.
  Value validate(const std::string& text, const std::string& key) const;

 private:
  std::map<std::string, std::unique_ptr<IConfigValueValidator>> validators_;
  bool acceptUnknownKeys_;
};

// Rules by exact key. A key has at most one kind of rule: a type rule drops
// the key's fixed values, a directory rule drops its type rule and fixed
// values, fixed values drop its type and directory rules.
class ConfigValidatorBuilder {
 public:
  void addTypeKey(const std::string& key, int type);
  void addDirnameKey(const std::string& key, bool relativeAllowed);
  // Each entry replaces one of the key's list with exactly the same text,
  // or is appended.
  void addFixedValues(const std::string& key, const std::vector<FixedValueEntry>& entries);
  void setAcceptUnknownKeys(bool accept) { acceptUnknownKeys_ = accept; }
  std::unique_ptr<ConfigValidator> build() const;

 private:
  std::map<std::string, int> types_;
  std::map<std::string, bool> dirnames_;
  std::map<std::string, std::vector<FixedValueEntry>> fixedValues_;
  bool acceptUnknownKeys_ = false;
};

}  // namespace settings_impl
