/*
 * Drives the settings library to turn a command line and up to two files into a working, an export
 * and a backup configuration, then writes or restores the runtime file from the last two. One
 * validator and one key mapper, built from the key tables on first use, serve all three. Loading
 * reads the arguments twice: first for the silent mode and the INSTALLCFG path, then again on top
 * of the files. Export and restore compare what loading left behind, so a load has to succeed
 * before either. Loading returns result codes, while construction and the typed readers throw.
 */
#include "core/config/install_config.h"

#include <iterator>

#include "core/base/log.h"
#include "core/settings/settings_error.h"

namespace install_config {
namespace {

const settings::SettingsApi& api() { return settings::settingsApi(); }

// Turns a library result code into an exception. Construction and the typed readers go through it;
// the load and save paths hand the code back instead, because they report it to the user first.
void check(int result) {
  if (result != settings::kSuccess) SETTINGS_THROW(result);
}

// Values of the Boolean keys; exact letter case.
const settings::FixedValue kSwitchValues[] = {
    {"Enable", 1, 1},
    {"Disable", 0, 1},
    {"1", 1, 1},
    {"0", 0, 1},
};

// Digits and letters are two spellings of the same four levels: "M" and "2" both read as 2, so
// getInt gives 1 to 4 whichever form was used.
const settings::FixedValue kSecurityLevels[] = {
    {"1", 1, 1}, {"2", 2, 1}, {"3", 3, 1}, {"4", 4, 1},
    {"L", 1, 1}, {"M", 2, 1}, {"H", 3, 1}, {"VH", 4, 1},
};

// The library creates these objects, so they have to go back through its matching destroy function
// and not through delete. unique_ptr skips the deleter for a null pointer, so a failed creation
// needs no extra care.
struct BuilderDeleter {
  void operator()(settings::ValidatorBuilder* builder) const {
    api().destroyValidatorBuilder(builder);
  }
};
struct KeyMapListDeleter {
  void operator()(settings::KeyMapList* list) const { api().destroyKeyMapList(list); }
};

// Formats one item of an error list. The items are simply joined, so refusing A and B gives
// "A";"B"; in the message.
std::string quotedEntry(const std::string& text) { return "\"" + text + "\";"; }

struct ValidatorDeleter {
  void operator()(settings::Validator* validator) const { api().destroyValidator(validator); }
};
struct KeyMapperDeleter {
  void operator()(settings::KeyMapper* keyMapper) const { api().destroyKeyMapper(keyMapper); }
};
struct ContextDeleter {
  void operator()(settings::Context* context) const { api().destroyContext(context); }
};

// What every configuration of the process shares, since nothing changes it
// once built: the validator and the key mapper of every key of the three
// tables (found in any letter case), and the defaults read through them.
struct SharedRules {
  const settings::Validator* validator = nullptr;
  const settings::KeyMapper* keyMapper = nullptr;
  const settings::Context* defaults = nullptr;
};

// Registers the keys of the three tables, builds the validator and key mapper from them, then
// loads the defaults through both. A refused step throws, and the unique_ptrs free what had been
// built up to then.
SharedRules buildSharedRules() {
  std::unique_ptr<settings::ValidatorBuilder, BuilderDeleter> builder(
      api().createValidatorBuilder());
  std::unique_ptr<settings::KeyMapList, KeyMapListDeleter> keyMap(api().createKeyMapList());
  if (!builder || !keyMap) SETTINGS_THROW(settings::kGeneralFailure);
  settings::ValidatorBuilder* b = builder.get();
  settings::KeyMapList* m = keyMap.get();

  // Casting the counter to the enum relies on the keys being numbered from 0 without gaps, up to
  // the count. The same holds for the two loops below.
  for (int key = 0; key < kBoolKeyCount; ++key) {
    const char* name = boolKeyName(static_cast<BoolKey>(key));
    check(api().addFixedValues(b, name, kSwitchValues, std::size(kSwitchValues)));
    check(api().addKeyMapping(m, name, name, false));
  }
  for (int key = 0; key < kIntKeyCount; ++key) {
    const char* name = intKeyName(static_cast<IntKey>(key));
    check(api().addIntKey(b, name));
    check(api().addKeyMapping(m, name, name, false));
  }
  // The loop above has already registered this key as an integer; the list adds its accepted
  // spellings, so that "VH" can be given and still be read as the number 4.
  check(api().addFixedValues(b, intKeyName(kWebQuorSecurityLevel), kSecurityLevels,
                             std::size(kSecurityLevels)));
  for (int key = 0; key < kStringKeyCount; ++key) {
    const char* name = stringKeyName(static_cast<StringKey>(key));
    check(api().addStringKey(b, name));
    check(api().addKeyMapping(m, name, name, false));
  }
  // Keys whose value must be an absolute path with a drive.
  for (const KeyDescriptor& descriptor : keyDescriptors()) {
    if (descriptor.has(kAbsolutePath)) check(api().addDirnameKey(b, descriptor.name, false));
  }
  // With unknown keys refused, a misspelt key in a file or argument makes the load fail instead of
  // being kept unnoticed.
  check(api().setAcceptUnknownKeys(b, false));

  settings::Validator* builtValidator = nullptr;
  // The raw pointer gets its owner only after the check, so a failed build throws before there is
  // anything to own.
  check(api().buildValidator(b, &builtValidator));
  std::unique_ptr<settings::Validator, ValidatorDeleter> validator(builtValidator);
  settings::KeyMapper* builtKeyMapper = nullptr;
  check(api().buildKeyMapper(m, &builtKeyMapper));
  std::unique_ptr<settings::KeyMapper, KeyMapperDeleter> keyMapper(builtKeyMapper);

  // Typed by the validator, so that the defaults read as numbers.
  std::unique_ptr<settings::Context, ContextDeleter> defaults(api().createContext());
  // The last argument refuses keys without a value. A default listed that way would make this
  // throw, and no InstallConfigData could then be constructed.
  check(api().loadText(defaults.get(), defaultsText().c_str(), validator.get(), keyMapper.get(),
                       true, false));
  // Ownership is given up only here, once nothing more can fail.
  return SharedRules{validator.release(), keyMapper.release(), defaults.release()};
}

// Built on first use (after a throw, the next call builds again) and never
// destroyed, so that no order of static destruction can pull them away
// from a configuration.
const SharedRules& sharedRules() {
  static const SharedRules rules = buildSharedRules();
  return rules;
}

}  // namespace

// --- ConfigSource ---------------------------------------------------------

ConfigSource::ConfigSource(const settings::Validator* validator,
                           const settings::KeyMapper* keyMapper)
    : context_(api().createContext()), validator_(validator), keyMapper_(keyMapper) {}

ConfigSource::~ConfigSource() { api().destroyContext(context_); }

// A load adds to what the context already holds and replaces the keys it names. loadFromSources
// depends on this to lay one source over another.
int ConfigSource::loadText(const std::string& text, bool allowKeyWithoutValue) {
  return api().loadText(context_, text.c_str(), validator_, keyMapper_, true, allowKeyWithoutValue);
}

int ConfigSource::loadFile(const std::string& path) {
  return api().loadFile(context_, path.c_str(), validator_, keyMapper_, true, false);
}

bool ConfigSource::isPresent(const std::string& key) const {
  bool value = false;
  // Asks for a Boolean just to learn whether the key exists. A key without value, or one whose
  // text is no Boolean, gives some other error code and still counts as present.
  const int result = api().getBool(context_, key.c_str(), &value);
  return result != settings::kKeyNotFound && result != settings::kNullArgument;
}

// Tells three cases apart: a value, a key without value, and absent. Any other result code leaves
// the default state, which reads as absent.
KeyState ConfigSource::state(const std::string& key) const {
  KeyState state;
  const char* text = nullptr;
  const int result = api().getString(context_, key.c_str(), &text);
  if (result == settings::kSuccess) {
    state.present = state.hasValue = true;
    state.value = text;
  } else if (result == settings::kKeyWithoutValue) {
    state.present = true;
  }
  return state;
}

std::map<std::string, KeyState> ConfigSource::snapshot() const {
  std::map<std::string, KeyState> states;
  for (const std::string& key : keys()) states[key] = state(key);
  return states;
}

KeyLookup ConfigSource::lookup() const {
  // The closure owns its copy of the states, so it stays usable after the source changes, but it
  // doesn't see those changes. Take a new lookup after a load.
  return [states = snapshot()](const std::string& key) {
    const auto it = states.find(key);
    return it != states.end() ? it->second : KeyState();
  };
}

bool ConfigSource::hasValue(const std::string& key) const { return state(key).hasValue; }

bool ConfigSource::isEmpty() const {
  // The result code is not looked at. Starting from true means that a call which leaves the flag
  // unwritten reads as an empty configuration.
  bool empty = true;
  api().isEmpty(context_, &empty);
  return empty;
}

std::vector<std::string> ConfigSource::keys() const {
  std::vector<std::string> keys;
  // The lambda captures nothing, so that it converts to the plain function pointer a C-style
  // callback takes; the vector travels through the user pointer instead. Copying the names lets
  // callers change the context while they walk the list.
  api().forEachKey(
      context_,
      [](settings::Context*, std::size_t, std::size_t, const char* key, void* user) {
        static_cast<std::vector<std::string>*>(user)->push_back(key);
      },
      &keys);
  return keys;
}

// --- InstallConfigData ----------------------------------------------------

InstallConfigData::InstallConfigData(ConfigPlatform& platform, MessageSink& messages,
                                     std::string runtimeConfigPath)
    : platform_(platform), messages_(messages), runtimeConfigPath_(std::move(runtimeConfigPath)) {
  // The rules come first because each ConfigSource keeps the raw pointers. They outlive it, as
  // they are not destroyed. The platform and the message sink are held by reference and must
  // outlive this object too.
  const SharedRules& rules = sharedRules();
  working_ = std::make_unique<ConfigSource>(rules.validator, rules.keyMapper);
  export_ = std::make_unique<ConfigSource>(rules.validator, rules.keyMapper);
  backup_ = std::make_unique<ConfigSource>(rules.validator, rules.keyMapper);
  if (runtimeConfigPath_.empty()) {
    const char* path = nullptr;
    // The library is asked through a context, so working_ has to exist by now.
    check(api().getConfigFilePath(working_->context(), &path));
    runtimeConfigPath_ = path;
  }

  QLOGF(Info, "Default config settings are: \n%s", defaultsText().c_str());
  // Defaults go into the working configuration alone. In the export one they would look like
  // explicit settings and end up in the runtime file.
  check(api().mergeContext(working_->context(), rules.defaults));
}

InstallConfigData::~InstallConfigData() = default;

int InstallConfigData::LoadConfigSettings(const std::u16string& commandLine) {
  std::vector<std::string> arguments;
  if (!platform_.splitCommandLine(commandLine, arguments)) {
    // Whether the run is silent is not known yet: no box.
    reportConfigError(settings::kGeneralFailure, nullptr, std::string(), true);
    return settings::kGeneralFailure;
  }
  return loadArguments(arguments);
}

// Suppose the install file sets X=1 and the command line X=2. The first import gives 2, the file
// then overwrites it with 1, and the second import inside loadFromSources restores 2. Nothing is
// cleared at the start, so an object is meant for one load.
int InstallConfigData::loadArguments(const std::vector<std::string>& arguments) {
  QLOG(Info) << "-->Loading Important args...";
  // False does not force a box here: importArguments asks isSilent() itself after its loop, when a
  // silent switch among these arguments is already loaded.
  if (int result = importArguments(*working_, arguments, false); result != 0) {
    QLOG(Error) << "Error occurred while importing important args. Exiting installer.";
    return result;
  }
  dumpConfig("Important args config (TMP)", *working_);

  // At this point the working configuration holds defaults and arguments but no file content, so
  // an INSTALLCFG entry in the runtime file cannot redirect this run.
  const KeyState installConfig = working_->state(stringKeyName(kInstallCfg));
  if (installConfig.hasValue) {
    installConfigPath_ = installConfig.value;
    QLOG(Info) << "Path to the install configuration file is set to " << installConfigPath_;
  }

  QLOG(Info) << "-->Loading Config...";
  // isSilent() is evaluated before the call, so an INSTALL_SILENT that stands only in a file
  // doesn't silence the reports about the files themselves.
  if (int result = loadFromSources(*working_, arguments, isSilent()); result != 0) {
    QLOG(Error) << "Error occurred while importing configuration settings. Exiting installer.";
    return result;
  }

  QLOG(Info) << "-->Saving backup...";
  // Reads the runtime file by itself, before anything writes to it. It is silent because the
  // working load has just read the same file and would have shown the error.
  if (int result = importRuntimeConfigFile(*backup_, true); result != 0) {
    QLOG(Error) << "Error occurred while importing runtime file for backup.Exiting installer.";
    return result;
  }
  dumpConfig("Config to backup", *backup_);

  QLOG(Info) << "-->Loading export config...";
  // Repeats the same sources without the defaults underneath, again silently because the first
  // pass has already reported on them.
  if (int result = loadFromSources(*export_, arguments, true); result != 0) {
    QLOG(Error) << "Error occurred while importing configuration files without defaults. "
                   "Exiting installer.";
    return result;
  }

  QLOG(Info) << "-->Adding CMDLINE to config...";
  // Built from the export configuration so that the installer receives explicit settings and no
  // defaults. This must come before normalizeExport, which removes keys that are not persisted but
  // may still be installer properties.
  const std::string properties = installerPropertiesText(export_->lookup());
  if (!properties.empty()) {
    const int result = working_->loadText(std::string(stringKeyName(kCmdLine)) + "=" + properties);
    if (result != 0) {
      reportConfigError(result, working_.get(), stringKeyName(kCmdLine), isSilent());
      QLOGF(Error, "Loading %s failed with %d", stringKeyName(kCmdLine), result);
      return result;
    }
  }

  QLOG(Info) << "-->Normalizing Export...";
  normalizeExport();

  dumpConfig("Config to export", *export_);
  dumpConfig("!!!!Working config!!!!", *working_);
  return 0;
}

int InstallConfigData::loadFromSources(ConfigSource& source,
                                       const std::vector<std::string>& arguments,
                                       bool reportSilently) {
  if (int result = importRuntimeConfigFile(source, reportSilently); result != 0) return result;
  if (!installConfigPath_.empty()) {
    if (int result = importInstallConfigFile(source, reportSilently); result != 0) return result;
  }
  if (int result = importArguments(source, arguments, reportSilently); result != 0) return result;
  // Checking comes last and sees merged values. An unreadable path in a file does no harm if the
  // command line replaces it with a readable one.
  return CheckParams(source, reportSilently);
}

int InstallConfigData::importRuntimeConfigFile(ConfigSource& source, bool reportSilently) {
  QLOG(Info) << "...Importing runtime configuration file...";
  QLOGF(Info, "Runtime config file path is %s", runtimeConfigPath_.c_str());
  std::string bytes;
  // The platform reads the bytes, instead of the library opening the path, because the platform
  // also decides whether the file may be used at all.
  int result = platform_.readRuntimeConfigFile(runtimeConfigPath_, bytes);
  if (result == 0) {
    // Settings text never holds a NUL; a file with one is not plain text
    // (and would be cut short at it).
    result = bytes.find('\0') != std::string::npos ? settings::kFileContentNotUtf8
                                                   : source.loadText(bytes);
  }
  // A missing file is normal, for example on a first installation. The source just gains nothing
  // from this step.
  if (result == settings::kCannotOpenFile) {
    QLOG(Info)
        << "Runtime configuration file doesn't exist. It will be created later by settings_api.";
    return 0;
  }
  // The answer of reportConfigError decides only whether this line is logged; the code goes back
  // to the caller either way.
  if (result != 0 && !reportConfigError(result, &source, runtimeConfigPath_, reportSilently)) {
    QLOGF(Error, "Runtime configuration file import failed with %d", result);
  }
  return result;
}

int InstallConfigData::importInstallConfigFile(ConfigSource& source, bool reportSilently) {
  QLOG(Info) << "...Importing Install Configuration file";
  const int result = source.loadFile(installConfigPath_);
  // Only this code is excused. Unlike the runtime file, an install file that was named but cannot
  // be opened ends the load.
  if (result == settings::kNullArgument) {
    QLOG(Warning) << "Install Configuration file path is empty. Ignore it and continue "
                     "installation.";
    return 0;
  }
  if (result != 0 && !reportConfigError(result, &source, installConfigPath_, reportSilently)) {
    QLOGF(Error, "Install Configuration file import failed with %d", result);
  }
  return result;
}

int InstallConfigData::importArguments(ConfigSource& source,
                                       const std::vector<std::string>& arguments,
                                       bool reportSilently) {
  QTRACE_SCOPE("InstallConfigData::importArguments");
  QLOG(Info) << "...Importing command line arguments";
  std::string switchText;
  std::string errorList;
  int result = 0;
  // Collects instead of returning, so that one message can name every refused argument. The code
  // returned in the end is that of the last one.
  auto reject = [&](const std::string& argument, int code) {
    errorList += quotedEntry(argument);
    result = code;
  };

  // Starts at 1 because the first entry is the program. An empty vector passes through without a
  // load.
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument.empty()) continue;
    // Settings text would read a line break as the start of another entry.
    const bool hasLineBreak = argument.find_first_of("\r\n") != std::string::npos;
    // Leaving the descriptor null sends an argument with a line break down the same path as an
    // unknown one.
    const KeyDescriptor* descriptor = hasLineBreak ? nullptr : matchArgument(argument);
    if (descriptor == nullptr) {
      QLOGF(Error, "arg %s is not supported", argument.c_str());
      reject(argument, settings::kTextHadErrors);
      continue;
    }
    if (descriptor->has(kInstallerSwitch)) {
      if (descriptor->kind == KeyKind::Switch && descriptor->index == kLogSwitch) {
        if (i + 1 >= arguments.size()) {
          QLOGF(Error, "arg %s is incorrect", argument.c_str());
          reject(argument, settings::kTextHadErrors);
          continue;
        }
        // Takes the next argument as the log path and steps over it, so the loop doesn't try to
        // match it. With "/l", "C:\a.log", "/s" the loop goes on at "/s". The reference `argument`
        // still names "/l", which is what gets loaded below.
        installerLogPath_ = arguments[++i];
      } else if (const auto text = installerSwitchText(*descriptor, argument)) {
        // The blank separates the texts: a and b become "a b ", with one blank left at the end.
        switchText += *text + " ";
      } else {
        QLOGF(Error, "arg %s is not supported", argument.c_str());
        reject(argument, settings::kTextHadErrors);
        continue;
      }
    }
    const bool isSwitch = descriptor->has(kCommandLineSwitch);
    // A key matched by prefix is loaded under its table name, because the full argument need not
    // be a key the validator knows. Only command-line switches may come without a value.
    const int load =
        source.loadText(descriptor->has(kPrefixMatch) ? descriptor->name : argument, isSwitch);
    // A load can return 0 without having stored the key, so its presence is checked as well, and
    // its absence is reported as a text error.
    if (load != 0 || !source.isPresent(descriptor->name)) {
      const int code = load != 0 ? load : settings::kTextHadErrors;
      QLOGF(Error, "Loading arg %s failed with %d", argument.c_str(), code);
      reject(argument, code);
    }
  }

  if (!switchText.empty()) {
    QLOG(Info) << "...adding MSICMDLINE to settingsConfig";
    // Loaded once after the loop, since a load per switch would leave just the last text in the
    // key. It also replaces a value that a file or an earlier argument gave this key.
    const int load = source.loadText(std::string(stringKeyName(kMsiCmdLine)) + "=" + switchText);
    if (load != 0) {
      QLOGF(Error, "Loading %s failed with %d", stringKeyName(kMsiCmdLine), load);
      reject(stringKeyName(kMsiCmdLine), load);
    }
  }
  if (result != 0) {
    reportConfigError(kRejectedArguments, &source, errorList, reportSilently || isSilent());
  }
  return result;
}

// Walks the descriptors in table order over one snapshot and stops at the first failure. Keys that
// are absent or have no value are skipped.
int InstallConfigData::CheckParams(ConfigSource& source, bool reportSilently) {
  QTRACE_SCOPE("InstallConfigData::CheckParams");
  const KeyLookup lookup = source.lookup();
  for (const KeyDescriptor& descriptor : keyDescriptors()) {
    const KeyState state = lookup(descriptor.name);
    if (!state.hasValue) continue;
    const int result = CheckParam(descriptor, state.value);
    // This is called for a result of 0 too, and a true answer lets the loop go on.
    // reportConfigError thus decides which codes end the check.
    if (!reportConfigError(result, &source, quotedEntry(descriptor.name), reportSilently)) {
      QLOGF(Error, "CheckParams(%s) failed with %d", descriptor.name, result);
      return result;
    }
  }
  return 0;
}

int InstallConfigData::CheckParam(const KeyDescriptor& descriptor, const std::string& value) {
  // enterprise_ is false, so giving such a key any value refuses the configuration.
  if (descriptor.has(kEnterpriseOnly) && !enterprise_) {
    QLOG(Error) << "The param is not supported.";
    return kRejectedArguments;
  }
  if (descriptor.has(kReadableFile)) {
    QLOG(Trace) << "Checking if file is accessible for read...";
    if (!platform_.canOpenForReading(value)) return settings::kReadError;
    if (descriptor.has(kPlainTextFile)) {
      QLOG(Trace) << "Checking if file is a plain text...";
    }
  }
  return 0;
}

void InstallConfigData::dumpConfig(const std::string& title, const ConfigSource& source) const {
  QLOG(Info) << configTableText(title, source.lookup());
}

void InstallConfigData::normalizeExport() {
  // keys() returns a copy of the names, so removing entries doesn't disturb the loop.
  for (const std::string& key : export_->keys()) {
    const KeyDescriptor* descriptor = findDescriptor(key);
    if (descriptor == nullptr || !descriptor->has(kPersisted)) {
      api().removeKey(export_->context(), key.c_str());
    }
  }
}

// --- readers --------------------------------------------------------------

bool InstallConfigData::isEnabled(BoolKey key) const { return isEnabled(boolKeyName(key)); }

bool InstallConfigData::isSwitchOn(BoolKey key) const {
  // Presence is tested first because isEnabled throws for an absent key.
  return isPresent(boolKeyName(key)) && isEnabled(key);
}

std::string InstallConfigData::getStringAt(StringKey key) const {
  return getString(stringKeyName(key));
}

int InstallConfigData::getIntAt(IntKey key) const { return getInt(intKeyName(key)); }

// The validator's fixed values make this work: "Enable" and "1" read as 1, "Disable" and "0" as 0.
bool InstallConfigData::isEnabled(const std::string& key) const { return getInt(key) != 0; }

std::string InstallConfigData::getString(const std::string& key) const {
  const char* text = nullptr;
  check(api().getString(working_->context(), key.c_str(), &text));
  // Returning a std::string copies the text, so callers don't depend on the library's buffer.
  return text;
}

int InstallConfigData::getInt(const std::string& key) const {
  int value = 0;
  check(api().getInt(working_->context(), key.c_str(), &value));
  return value;
}

bool InstallConfigData::isPresent(const std::string& key) const { return working_->isPresent(key); }

bool InstallConfigData::isPresent(Switch key) const { return isPresent(switchName(key)); }

bool InstallConfigData::isSilent() const {
  // The two switches count by presence alone, while INSTALL_SILENT also needs an enabling value:
  // "Disable" leaves the run talkative.
  if (isPresent(kSilentSwitch) || isPresent(kDownloadSwitch)) return true;
  try {
    return isSwitchOn(kInstallSilent);
  } catch (const std::exception&) {
    return false;
  }
}

bool InstallConfigData::IsInstallerEnterprise() const {
  QLOGF(Info, "IsInstallerEnterprise is %d", enterprise_ ? 1 : 0);
  return enterprise_;
}

// --- the runtime configuration file --------------------------------------

int InstallConfigData::ExportConfigSettings(ConfigSource& source, bool silent) {
  QLOG(Info) << "...Exporting config settings";
  // An empty configuration leaves the file untouched and returns 0. Both callers handle that case
  // beforehand by deleting the file.
  if (source.isEmpty()) {
    QLOG(Info) << "Config is empty: don't do export";
    return 0;
  }
  QLOG(Info) << "Writing to the runtime config file.";
  const int result = api().saveFile(source.context(), runtimeConfigPath_.c_str());
  if (!reportConfigError(result, &source, runtimeConfigPath_, silent || isSilent())) {
    QLOG(Error) << "Fails on writing to the runtime config file.";
  }
  return result;
}

// With A=1 in the backup, an export of A=1 gives NothingNew, an empty one Removed, and A=2 Written
// or Failed. The backup is not normalized, so a key in the file that is not persisted makes the
// two differ and gets dropped by the rewrite.
ExportOutcome InstallConfigData::exportRuntimeConfig() {
  QLOG(Info) << "...Exporting config settings";
  bool equal = false;
  // A comparison that fails counts as different, so the export goes ahead. Testing this before
  // emptiness means that two empty configurations cause no deletion.
  if (api().equals(backup_->context(), export_->context(), &equal) == 0 && equal) {
    QLOG(Info) << "Nothing new to export to runtime.";
    return ExportOutcome::NothingNew;
  }
  if (export_->isEmpty()) {
    QLOG(Info) << "Removing runtime config file IF EXIST.";
    platform_.deleteFile(runtimeConfigPath_);
    return ExportOutcome::Removed;
  }
  return ExportConfigSettings(*export_, false) == 0 ? ExportOutcome::Written
                                                    : ExportOutcome::Failed;
}

void InstallConfigData::restoreRuntimeConfig() {
  bool equal = false;
  // Equal configurations mean that exportRuntimeConfig wrote nothing, so there is nothing to undo.
  if (api().equals(backup_->context(), export_->context(), &equal) == 0 && equal) return;
  if (!backup_->isEmpty()) {
    // A failure is logged there; after a failed installation nothing more
    // can be done about it.
    (void)ExportConfigSettings(*backup_, true);
    return;
  }
  // An empty backup means the file was missing or held no settings before this run, so removing it
  // undoes the export.
  QLOG(Info) << "Removing runtime config file IF EXIST.";
  platform_.deleteFile(runtimeConfigPath_);
}

bool InstallConfigData::reportConfigError(int code, const ConfigSource* source,
                                          const std::string& text, bool silent) {
  // The qualifier is needed because this member hides the free function of the same name. A null
  // source, as when the command line could not be split, passes a null context.
  return install_config::reportConfigError(code, source != nullptr ? source->context() : nullptr,
                                           messages_, text, silent);
}

}  // namespace install_config
