#include "core/settings/settings_api.h"

#include <new>
#include <string>
#include <vector>

#include "core/base/log.h"
#include "core/settings/context.h"
#include "core/settings/key_mapper.h"
#include "core/settings/validator.h"

namespace settings {
namespace {

using settings_impl::Config;

// Runs one entry point's body: settings::Exception gives its code, any other
// exception is logged and gives 200.
template <class Body>
int guarded(const char* site, Body&& body) noexcept {
  // The function is noexcept, so an exception that got past these handlers would end the process.
  try {
    body();
    return kSuccess;
  } catch (const Exception& e) {
    // The code goes to the caller without a log entry: the 303 thrown in removeKey becomes its
    // result here.
    return e.code();
  } catch (...) {
    // Logging may itself throw. A second exception is dropped so that the caller still gets
    // kGeneralFailure.
    try {
      LOG_CURRENT_EXCEPTION_AS(site);
    } catch (...) {
    }
    return kGeneralFailure;
  }
}

// There is no result code to turn an exception into, so whatever the constructor or new throws
// goes on to the caller.
Context* createContext() { return new Context(); }

// Needs no null check, since delete does nothing on null; the other destroy functions answer null
// with kNullArgument.
int destroyContext(Context* context) {
  delete context;
  return kSuccess;
}

int getConfigFilePath(Context* context, const char** path) {
  if (context == nullptr || path == nullptr) return kNullArgument;
  *path = context->configFilePath().c_str();
  return kSuccess;
}

int loadFile(Context* context, const char* path, const Validator* validator,
             const KeyMapper* keyMapper, bool stopOnError, bool allowKeyWithoutValue) {
  // Validator and key mapper are passed on unchecked, because null is a valid choice for them.
  if (context == nullptr || path == nullptr) return kNullArgument;
  return guarded("SettingsApi::loadFile", [&] {
    context->loadFile(path, validator, keyMapper, stopOnError, allowKeyWithoutValue);
  });
}

// The text comes without a length, so it ends at its first NUL.
int loadText(Context* context, const char* text, const Validator* validator,
             const KeyMapper* keyMapper, bool stopOnError, bool allowKeyWithoutValue) {
  if (context == nullptr || text == nullptr) return kNullArgument;
  return guarded("SettingsApi::loadText", [&] {
    context->loadText(text, validator, keyMapper, stopOnError, allowKeyWithoutValue);
  });
}

int mergeContext(Context* target, const Context* source) {
  if (target == nullptr || source == nullptr) return kNullArgument;
  return guarded("SettingsApi::mergeContext", [&] { target->config().merge(source->config()); });
}

int getErrorLines(Context* context, const int** lines, std::size_t* count) {
  if (context == nullptr || lines == nullptr || count == nullptr) return kNullArgument;
  // A reference, so the caller gets a pointer to the context's own list and not to a copy that
  // dies here. data() of an empty vector need not be null, hence the explicit null below.
  const std::vector<int>& errors = context->errorLines();
  *lines = errors.empty() ? nullptr : errors.data();
  *count = errors.size();
  return kSuccess;
}

int saveFile(Context* context, const char* path) {
  if (context == nullptr || path == nullptr) return kNullArgument;
  return guarded("SettingsApi::saveFile", [&] { context->saveFile(path); });
}

int isEmpty(Context* context, bool* empty) {
  if (context == nullptr || empty == nullptr) return kNullArgument;
  *empty = context->config().empty();
  return kSuccess;
}

int equals(Context* first, Context* second, bool* equal) {
  if (first == nullptr || second == nullptr || equal == nullptr) return kNullArgument;
  // A context equals itself without its entries being compared.
  return guarded("SettingsApi::equals", [&] {
    *equal = first == second || settings_impl::configsEqual(first->config(), second->config());
  });
}

int forEachKey(Context* context, KeyFunction function, void* user) {
  if (context == nullptr || function == nullptr) return kNullArgument;
  return guarded("SettingsApi::forEachKey", [&] {
    // A copy, so that the function may change the context.
    const std::vector<std::string> keys = context->config().keys();
    // Count and names are fixed before the first call: with keys a, b and c, a function that
    // removes b while it is at a is still called for b, with a count of 3. An exception out of the
    // function ends the walk and becomes the result code.
    for (std::size_t i = 0; i < keys.size(); ++i) {
      function(context, keys.size(), i, keys[i].c_str(), user);
    }
  });
}

// The getters answer an absent key without the throw inside the
// configuration: callers ask for many keys that a configuration lacks.
// False when even asking fails; the getter then reports that failure.
bool lacks(const Context* context, const char* key) noexcept {
  try {
    return !context->config().contains(key);
  } catch (...) {
    return false;
  }
}

int getString(Context* context, const char* key, const char** text) {
  if (context == nullptr || key == nullptr || text == nullptr) return kNullArgument;
  if (lacks(context, key)) return kKeyNotFound;
  return guarded("SettingsApi::getString",
                 [&] { *text = context->config().getString(key).c_str(); });
}

int getBool(Context* context, const char* key, bool* value) {
  if (context == nullptr || key == nullptr || value == nullptr) return kNullArgument;
  if (lacks(context, key)) return kKeyNotFound;
  return guarded("SettingsApi::getBool", [&] {
    const Config& config = context->config();
    *value = config.find(key) == nullptr ? true : config.getBool(key);
  });
}

int getInt(Context* context, const char* key, int* value) {
  if (context == nullptr || key == nullptr || value == nullptr) return kNullArgument;
  if (lacks(context, key)) return kKeyNotFound;
  return guarded("SettingsApi::getInt", [&] { *value = context->config().getInt(key); });
}

int getDouble(Context* context, const char* key, double* value) {
  if (context == nullptr || key == nullptr || value == nullptr) return kNullArgument;
  if (lacks(context, key)) return kKeyNotFound;
  return guarded("SettingsApi::getDouble", [&] { *value = context->config().getDouble(key); });
}

int removeKey(Context* context, const char* key) {
  if (context == nullptr || key == nullptr) return kNullArgument;
  return guarded("SettingsApi::removeKey", [&] {
    // remove returns false when there was nothing to remove; guarded turns the throw into the
    // result.
    if (!context->config().remove(key)) SETTINGS_THROW_CODE(303);
  });
}

int destroyValidator(Validator* validator) {
  if (validator == nullptr) return kNullArgument;
  delete validator;
  return kSuccess;
}

// With only a pointer to return, failed allocation shows as null instead of an exception.
ValidatorBuilder* createValidatorBuilder() { return new (std::nothrow) ValidatorBuilder(); }

int destroyValidatorBuilder(ValidatorBuilder* builder) {
  if (builder == nullptr) return kNullArgument;
  delete builder;
  return kSuccess;
}

int buildValidator(ValidatorBuilder* builder, Validator** validator) {
  if (builder == nullptr || validator == nullptr) return kNullArgument;
  // release() hands the validator to the caller, who has to give it to destroyValidator. The
  // builder stays the caller's too and is destroyed separately.
  return guarded("SettingsApi::buildValidator", [&] { *validator = builder->build().release(); });
}

// The common body of the four functions below, not an entry of the table. The site is passed in so
// that a log entry names the function that was called, not this helper.
int addTypeKey(const char* site, ValidatorBuilder* builder, const char* key, int type) {
  if (builder == nullptr || key == nullptr) return kNullArgument;
  return guarded(site, [&] { builder->addTypeKey(key, type); });
}

int addStringKey(ValidatorBuilder* builder, const char* key) {
  return addTypeKey("SettingsApi::addStringKey", builder, key, settings_impl::kTextValue);
}

int addIntKey(ValidatorBuilder* builder, const char* key) {
  return addTypeKey("SettingsApi::addIntKey", builder, key, settings_impl::kIntegerValue);
}

int addBoolKey(ValidatorBuilder* builder, const char* key) {
  return addTypeKey("SettingsApi::addBoolKey", builder, key, settings_impl::kBooleanValue);
}

int addDoubleKey(ValidatorBuilder* builder, const char* key) {
  return addTypeKey("SettingsApi::addDoubleKey", builder, key, settings_impl::kRealValue);
}

int setAcceptUnknownKeys(ValidatorBuilder* builder, bool accept) {
  if (builder == nullptr) return kNullArgument;
  builder->setAcceptUnknownKeys(accept);
  return kSuccess;
}

int addFixedValues(ValidatorBuilder* builder, const char* key, const FixedValue* values,
                   std::size_t count) {
  if (builder == nullptr || key == nullptr || values == nullptr) return kNullArgument;
  // All texts are checked before the builder is touched, so a null in the last element does not
  // leave the earlier ones added. A count of 0 skips the loop, but `values` itself must still not
  // be null.
  for (std::size_t i = 0; i < count; ++i) {
    if (values[i].text == nullptr) return kNullArgument;
  }
  return guarded("SettingsApi::addFixedValues", [&] {
    std::vector<settings_impl::FixedValueEntry> entries;
    // Building the list can run out of memory, so it is done inside guarded, where that becomes
    // 200.
    entries.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
      entries.push_back({values[i].text, values[i].value, values[i].flags});
    }
    builder->addFixedValues(key, entries);
  });
}

int addDirnameKey(ValidatorBuilder* builder, const char* key, bool relativeAllowed) {
  if (builder == nullptr || key == nullptr) return kNullArgument;
  return guarded("SettingsApi::addDirnameKey",
                 [&] { builder->addDirnameKey(key, relativeAllowed); });
}

int destroyKeyMapper(KeyMapper* keyMapper) {
  if (keyMapper == nullptr) return kNullArgument;
  delete keyMapper;
  return kSuccess;
}

KeyMapList* createKeyMapList() { return new (std::nothrow) KeyMapList(); }

int destroyKeyMapList(KeyMapList* list) {
  if (list == nullptr) return kNullArgument;
  delete list;
  return kSuccess;
}

int buildKeyMapper(KeyMapList* list, KeyMapper** keyMapper) {
  if (list == nullptr || keyMapper == nullptr) return kNullArgument;
  // As with validators, the mapper now belongs to the caller, apart from the list it was built
  // from.
  return guarded("SettingsApi::buildKeyMapper", [&] { *keyMapper = list->build().release(); });
}

int addKeyMapping(KeyMapList* list, const char* fromKey, const char* toKey, bool caseSensitive) {
  if (list == nullptr || fromKey == nullptr || toKey == nullptr) return kNullArgument;
  return guarded("SettingsApi::addKeyMapping",
                 [&] { list->addMapping(fromKey, toKey, caseSensitive); });
}

}  // namespace

// Stops the build when a field is added to SettingsApi and this number is not raised. Without it,
// a function forgotten at the end of the list below would silently become a null pointer.
static_assert(sizeof(SettingsApi) == 32 * sizeof(void (*)()), "one pointer per entry point");

const SettingsApi& settingsApi() {
  // The order must be that of the struct's fields. The compiler notices a swap only where the
  // signatures differ: addIntKey and addBoolKey exchanged would still compile.
  static const SettingsApi table = {
      createContext,
      destroyContext,
      getConfigFilePath,
      loadFile,
      loadText,
      mergeContext,
      getErrorLines,
      saveFile,
      isEmpty,
      equals,
      forEachKey,
      getString,
      getBool,
      getInt,
      getDouble,
      removeKey,
      destroyValidator,
      createValidatorBuilder,
      destroyValidatorBuilder,
      buildValidator,
      addStringKey,
      addIntKey,
      addBoolKey,
      addDoubleKey,
      setAcceptUnknownKeys,
      addFixedValues,
      addDirnameKey,
      destroyKeyMapper,
      createKeyMapList,
      destroyKeyMapList,
      buildKeyMapper,
      addKeyMapping,
  };
  return table;
}

}  // namespace settings
