#include "core/config/install_config_keys.h"

#include <array>

#include "core/base/tstrings.h"

namespace install_config {
namespace {

constexpr unsigned P = kPersisted;
constexpr unsigned I = kInstallerProperty;
constexpr unsigned S = kInstallerSwitch;
constexpr unsigned Sw = kCommandLineSwitch;

constexpr KeyKind B = KeyKind::Bool;
constexpr KeyKind T = KeyKind::String;
constexpr KeyKind N = KeyKind::Int;
constexpr KeyKind W = KeyKind::Switch;

// The one key table, in descriptor order. NOSTARTMENU closes the Boolean
// keys here although its index comes before the test switches', and
// /INSTALLDIRPUBQPK comes before INSTALLCFG.
const std::vector<KeyDescriptor>& descriptors() {
  static const std::vector<KeyDescriptor> list = {
      {"INSTALL_SILENT", P | I, B, kInstallSilent},
      {"STATIC", I, B, kStatic},
      {"AUTO_UPDATE", P | I, B, kAutoUpdate},
      {"SPONSORS", P | I, B, kSponsors},
      {"WEB_QUOR", I, B, kWebQuor},
      {"WEB_ANALYTICS", P | I, B, kWebAnalytics},
      {"EULA", P | I, B, kEula},
      {"OEMUPDATE", I, B, kOemUpdate},
      {"DYNAMICBASELINEOFF", 0, B, kDynamicBaselineOff},
      {"NO_VERIFY", 0, B, kNoVerify},
      {"REPAIRMODE", I, B, kRepairMode},
      {"LAUNCHEDFROMQBT", 0, B, kLaunchedFromQbt},
      {"FAMILYUPGRADE", 0, B, kFamilyUpgrade},
      {"RUNONCE", 0, B, kRunOnce},
      {"PIP", I, B, kPip},
      {"REINSTALL_NO_PROMPT", I, B, kReinstallNoPrompt},
      {"TEST_FINAL_DIALOG", 0, B, kTestFinalDialog},
      {"TEST_PROGRESS_DIALOG", 0, B, kTestProgressDialog},
      {"TEST_WELCOME_DIALOG", 0, B, kTestWelcomeDialog},
      {"TEST_CHANGE_DIALOG", 0, B, kTestChangeDialog},
      {"TEST_SETUPERROR_DIALOG", 0, B, kTestSetupErrorDialog},
      {"TEST_ERRORHELP_DIALOG", 0, B, kTestErrorHelpDialog},
      {"TEST_RETRYSPLASH_DIALOG", 0, B, kTestRetrySplashDialog},
      {"NOSTARTMENU", I, B, kNoStartMenu},
      {"INSTALLDIR", I, T, kInstallDir},
      {"/INSTALLDIRPUBQPK", I, T, kInstallDirPubQpk},
      {"INSTALLCFG", I, T, kInstallCfg},
      {"COUNTRYOVERRIDE", 0, T, kCountryOverride},
      {"/installurl", 0, T, kInstallUrl},
      {"/installmethod", I, T, kInstallMethod},
      {"SPONSORPREF", 0, T, kSponsorPref},
      {"ADDLOCAL", S, T, kAddLocal},
      {"REBOOT", S, T, kReboot},
      {"USAGETRACKER_CFG", I | kReadableFile | kPlainTextFile | kEnterpriseOnly, T,
       kUsageTrackerCfg},
      {"DEPLOYMENT_RULE_SET", I | kReadableFile | kEnterpriseOnly, T, kDeploymentRuleSet},
      {"MSI_CMDLINE", 0, T, kMsiCmdLine},
      {"CMDLINE", 0, T, kCmdLine},
      {"WEB_QUOR_SECURITY_LEVEL", I, N, kWebQuorSecurityLevel},
      {"/lang", 0, N, kLang},
      {"TEST_CONFIG_FILE_ERRORS", 0, N, kTestConfigFileErrors},
      {"/s", Sw, W, kSilentSwitch},
      {"/h", Sw, W, kHideSwitch},
      {"-download", Sw, W, kDownloadSwitch},
      {"-no_override", Sw, W, kNoOverrideSwitch},
      {"/q", Sw | S | kPrefixMatch, W, kQuietSwitch},
      {"/l", Sw | S | kPrefixMatch, W, kLogSwitch},
  };
  return list;
}

// The defaults, in the order of the defaults text.
struct KeyDefault {
  BoolKey key;
  const char* value;
};
const KeyDefault kDefaults[] = {
    {kInstallSilent, "Disable"}, {kStatic, "Disable"}, {kAutoUpdate, "Enable"},
    {kWebAnalytics, "Enable"},   {kEula, "Disable"},   {kSponsors, "Enable"},
    {kOemUpdate, "Disable"},
};

// The name of a key by its kind and index; the Boolean keys are the most.
static_assert(int{kStringKeyCount} <= int{kBoolKeyCount} &&
                  int{kIntKeyCount} <= int{kBoolKeyCount} &&
                  int{kSwitchCount} <= int{kBoolKeyCount},
              "a row of the name table holds every kind");
const char* nameOf(KeyKind kind, int index) {
  using Names = std::array<const char*, kBoolKeyCount>;
  static const std::array<Names, 4> table = [] {
    std::array<Names, 4> names{};
    for (const KeyDescriptor& descriptor : descriptors()) {
      names[static_cast<int>(descriptor.kind)][descriptor.index] = descriptor.name;
    }
    return names;
  }();
  return table[static_cast<int>(kind)][index];
}

}  // namespace

const std::string& defaultsText() {
  static const std::string text = [] {
    std::string lines;
    for (const KeyDefault& entry : kDefaults) {
      lines += boolKeyName(entry.key);
      lines += '=';
      lines += entry.value;
      lines += '\n';
    }
    return lines;
  }();
  return text;
}

const char* boolKeyName(BoolKey key) { return nameOf(KeyKind::Bool, key); }
const char* stringKeyName(StringKey key) { return nameOf(KeyKind::String, key); }
const char* intKeyName(IntKey key) { return nameOf(KeyKind::Int, key); }
const char* switchName(Switch key) { return nameOf(KeyKind::Switch, key); }

const std::vector<KeyDescriptor>& keyDescriptors() { return descriptors(); }

const KeyDescriptor* findDescriptor(const std::string& name) {
  for (const KeyDescriptor& descriptor : descriptors()) {
    if (name == descriptor.name) return &descriptor;
  }
  return nullptr;
}

const KeyDescriptor* matchArgument(const std::string& argument) {
  // Each argument is matched (several times) against every descriptor: the
  // names in lower case, measured once.
  struct Name {
    std::string lower;
    bool isSwitch;
    bool isPrefix;
  };
  static const std::vector<Name> names = [] {
    std::vector<Name> list;
    for (const KeyDescriptor& descriptor : descriptors()) {
      list.push_back(Name{tstrings::toLower(descriptor.name), descriptor.has(kCommandLineSwitch),
                          descriptor.has(kPrefixMatch)});
    }
    return list;
  }();
  const std::size_t separator = argument.find_first_of("=:");
  const bool isKey = separator != std::string::npos;
  const std::string keyPart = tstrings::toLower(argument.substr(0, separator));
  const Name* name = names.data();
  for (const KeyDescriptor& descriptor : descriptors()) {
    const Name& n = *name++;
    if (n.isSwitch == isKey) continue;
    const std::size_t length = n.lower.size();
    if (n.isPrefix ? keyPart.size() < length : keyPart.size() != length) continue;
    if (keyPart.compare(0, length, n.lower) == 0) return &descriptor;
  }
  return nullptr;
}

namespace {

std::string propertyText(const char* name, const std::string& value) {
  std::string text = name;
  text += "=\"";
  for (char c : value) {
    if (c == '"') text += '"';
    text += c;
  }
  text += '"';
  return text;
}

}  // namespace

std::string installerPropertiesText(const KeyLookup& lookup) {
  std::string text;
  for (const KeyDescriptor& descriptor : descriptors()) {
    if (!descriptor.has(kInstallerProperty)) continue;
    const KeyState state = lookup(descriptor.name);
    if (!state.hasValue) continue;
    text += ' ';
    text += propertyText(descriptor.name, state.value);
  }
  return text;
}

std::optional<std::string> installerSwitchText(const KeyDescriptor& descriptor,
                                               const std::string& argument) {
  if (!descriptor.has(kCommandLineSwitch)) {
    const std::size_t separator = argument.find_first_of("=:");
    const std::string value =
        separator == std::string::npos ? std::string() : argument.substr(separator + 1);
    return propertyText(descriptor.name, value);
  }
  if (argument.find_first_of(" \t\"") != std::string::npos) return std::nullopt;
  return argument;
}

std::string configTableText(const std::string& title, const KeyLookup& lookup) {
  std::string text = "|------" + title + "--------|\n\n";
  for (const KeyDescriptor& descriptor : descriptors()) {
    const KeyState state = lookup(descriptor.name);
    if (!state.present) continue;
    text += descriptor.name;
    text += " = ";
    // A key without value counts as true.
    text += state.hasValue ? state.value : std::string("1");
    text += '\n';
  }
  return text + "|-------------------------------------|\n";
}

}  // namespace install_config
