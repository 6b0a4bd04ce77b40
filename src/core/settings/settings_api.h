// The settings library's entry points: one table of functions over opaque
// objects. Every entry point returns a result code (settings_error.h) and
// never throws, except createContext (below). Pointer arguments that are
// required give 300 when null; a validator and a key mapper are optional.
#pragma once

#include <cstddef>

#include "core/settings/settings_error.h"

namespace settings_impl {
class Context;
class ConfigValidator;
class ConfigValidatorBuilder;
class KeyMapper;
class KeyMapperBuilder;
}  // namespace settings_impl

namespace settings {

using Context = settings_impl::Context;
using Validator = settings_impl::ConfigValidator;
using ValidatorBuilder = settings_impl::ConfigValidatorBuilder;
using KeyMapper = settings_impl::KeyMapper;
using KeyMapList = settings_impl::KeyMapperBuilder;

// An element of addFixedValues: `flags` bit 0 asks for an exact match
// (else letter case is ignored), bit 1 keeps `text` as the value's text
// (else the text that was read).
struct FixedValue {
  const char* text;
  int value;
  unsigned flags;
};

// Called by forEachKey once per key, in the configuration's order.
using KeyFunction = void (*)(Context* context, std::size_t keyCount, std::size_t index,
                             const char* key, void* user);

struct SettingsApi {
  // A new context holding an empty configuration and the path of the
  // runtime configuration file. Throws settings::Exception 200 when the
  // common application data folder cannot be found.
  Context* (*createContext)();
  // Null is ignored.
  int (*destroyContext)(Context* context);
  // Valid while the context lives.
  int (*getConfigFilePath)(Context* context, const char** path);
  // Loads the file or text into the context: the entries read are merged
  // in, winning over those there; 313 when lines were refused (see
  // getErrorLines).
  int (*loadFile)(Context* context, const char* path, const Validator* validator,
                  const KeyMapper* keyMapper, bool stopOnError, bool allowKeyWithoutValue);
  int (*loadText)(Context* context, const char* text, const Validator* validator,
                  const KeyMapper* keyMapper, bool stopOnError, bool allowKeyWithoutValue);
  // The target's entries become the merge of both, the source's winning.
  int (*mergeContext)(Context* target, const Context* source);
  // The refused lines of the last load (from 0); null and 0 when none.
  // Valid until the next load.
  int (*getErrorLines)(Context* context, const int** lines, std::size_t* count);
  // Writes the configuration to the file. An existing file is replaced
  // whole, keeping its access rights, or left as it was when saving fails.
  int (*saveFile)(Context* context, const char* path);
  int (*isEmpty)(Context* context, bool* empty);
  int (*equals)(Context* first, Context* second, bool* equal);
  int (*forEachKey)(Context* context, KeyFunction function, void* user);
  // Valid while the entry lives.
  int (*getString)(Context* context, const char* key, const char** text);
  // True for a key without value.
  int (*getBool)(Context* context, const char* key, bool* value);
  int (*getInt)(Context* context, const char* key, int* value);
  int (*getDouble)(Context* context, const char* key, double* value);
  // 303 when the key is not there.
  int (*removeKey)(Context* context, const char* key);
  int (*destroyValidator)(Validator* validator);
  // Null only when memory runs out.
  ValidatorBuilder* (*createValidatorBuilder)();
  int (*destroyValidatorBuilder)(ValidatorBuilder* builder);
  int (*buildValidator)(ValidatorBuilder* builder, Validator** validator);
  int (*addStringKey)(ValidatorBuilder* builder, const char* key);
  int (*addIntKey)(ValidatorBuilder* builder, const char* key);
  int (*addBoolKey)(ValidatorBuilder* builder, const char* key);
  int (*addDoubleKey)(ValidatorBuilder* builder, const char* key);
  int (*setAcceptUnknownKeys)(ValidatorBuilder* builder, bool accept);
  int (*addFixedValues)(ValidatorBuilder* builder, const char* key, const FixedValue* values,
                        std::size_t count);
  int (*addDirnameKey)(ValidatorBuilder* builder, const char* key, bool relativeAllowed);
  int (*destroyKeyMapper)(KeyMapper* keyMapper);
  // Null only when memory runs out.
  KeyMapList* (*createKeyMapList)();
  int (*destroyKeyMapList)(KeyMapList* list);
  int (*buildKeyMapper)(KeyMapList* list, KeyMapper** keyMapper);
  int (*addKeyMapping)(KeyMapList* list, const char* fromKey, const char* toKey,
                       bool caseSensitive);
};

// The library's table; callers keep a copy.
const SettingsApi& settingsApi();

}  // namespace settings
