#include "core/config/install_config_keys.h"

#include "core/base/tstrings.h"

namespace install_config {
namespace {

constexpr unsigned P = kPersisted;
constexpr unsigned I = kInstallerProperty;
constexpr unsigned S = kInstallerSwitch;

const char* const kBoolKeys[kBoolKeyCount] = {
    "INSTALL_SILENT",
    "STATIC",
    "AUTO_UPDATE",
    "SPONSORS",
    "WEB_QUOR",
    "WEB_ANALYTICS",
    "EULA",
    "OEMUPDATE",
    "DYNAMICBASELINEOFF",
    "NO_VERIFY",
    "REPAIRMODE",
    "LAUNCHEDFROMQBT",
    "FAMILYUPGRADE",
    "RUNONCE",
    "PIP",
    "REINSTALL_NO_PROMPT",
    "NOSTARTMENU",
    "TEST_FINAL_DIALOG",
    "TEST_PROGRESS_DIALOG",
    "TEST_WELCOME_DIALOG",
    "TEST_CHANGE_DIALOG",
    "TEST_SETUPERROR_DIALOG",
    "TEST_ERRORHELP_DIALOG",
    "TEST_RETRYSPLASH_DIALOG",
};

const char* const kStringKeys[kStringKeyCount] = {
    "INSTALLDIR",  "INSTALLCFG",       "/INSTALLDIRPUBQPK",   "COUNTRYOVERRIDE",
    "/installurl", "/installmethod",   "SPONSORPREF",         "ADDLOCAL",
    "REBOOT",      "USAGETRACKER_CFG", "DEPLOYMENT_RULE_SET", "MSI_CMDLINE",
    "CMDLINE",
};

const char* const kIntKeys[kIntKeyCount] = {"WEB_QUOR_SECURITY_LEVEL", "/lang",
                                            "TEST_CONFIG_FILE_ERRORS"};

// Descriptor order (NOSTARTMENU closes the Boolean keys here, unlike in the
// index table).
const std::vector<KeyDescriptor>& descriptors() {
  static const std::vector<KeyDescriptor> list = {
      {"INSTALL_SILENT", P | I},
      {"STATIC", I},
      {"AUTO_UPDATE", P | I},
      {"SPONSORS", P | I},
      {"WEB_QUOR", I},
      {"WEB_ANALYTICS", P | I},
      {"EULA", P | I},
      {"OEMUPDATE", I},
      {"DYNAMICBASELINEOFF", 0},
      {"NO_VERIFY", 0},
      {"REPAIRMODE", I},
      {"LAUNCHEDFROMQBT", 0},
      {"FAMILYUPGRADE", 0},
      {"RUNONCE", 0},
      {"PIP", I},
      {"REINSTALL_NO_PROMPT", I},
      {"TEST_FINAL_DIALOG", 0},
      {"TEST_PROGRESS_DIALOG", 0},
      {"TEST_WELCOME_DIALOG", 0},
      {"TEST_CHANGE_DIALOG", 0},
      {"TEST_SETUPERROR_DIALOG", 0},
      {"TEST_ERRORHELP_DIALOG", 0},
      {"TEST_RETRYSPLASH_DIALOG", 0},
      {"NOSTARTMENU", I},
      {"INSTALLDIR", I},
      {"/INSTALLDIRPUBQPK", I},
      {"INSTALLCFG", I},
      {"COUNTRYOVERRIDE", 0},
      {"/installurl", 0},
      {"/installmethod", I},
      {"SPONSORPREF", 0},
      {"ADDLOCAL", S},
      {"REBOOT", S},
      {"USAGETRACKER_CFG", I | kReadableFile | kPlainTextFile | kEnterpriseOnly},
      {"DEPLOYMENT_RULE_SET", I | kReadableFile | kEnterpriseOnly},
      {"MSI_CMDLINE", 0},
      {"CMDLINE", 0},
      {"WEB_QUOR_SECURITY_LEVEL", I},
      {"/lang", 0},
      {"TEST_CONFIG_FILE_ERRORS", 0},
      {"/s", kCommandLineSwitch},
      {"/h", kCommandLineSwitch},
      {"-download", kCommandLineSwitch},
      {"-no_override", kCommandLineSwitch},
      {"/q", kCommandLineSwitch | S | kPrefixMatch},
      {"/l", kCommandLineSwitch | S | kPrefixMatch},
  };
  return list;
}

}  // namespace

const char kDefaultsText[] =
    "INSTALL_SILENT=Disable\nSTATIC=Disable\nAUTO_UPDATE=Enable\nWEB_ANALYTICS=Enable\n"
    "EULA=Disable\nSPONSORS=Enable\nOEMUPDATE=Disable\n";

const char* boolKeyName(BoolKey key) { return kBoolKeys[key]; }
const char* stringKeyName(StringKey key) { return kStringKeys[key]; }
const char* intKeyName(IntKey key) { return kIntKeys[key]; }

const std::vector<KeyDescriptor>& keyDescriptors() { return descriptors(); }

const KeyDescriptor* findDescriptor(const std::string& name) {
  for (const KeyDescriptor& descriptor : descriptors()) {
    if (name == descriptor.name) return &descriptor;
  }
  return nullptr;
}

const KeyDescriptor* matchArgument(const std::string& argument) {
  const std::size_t separator = argument.find_first_of("=:");
  const bool isKey = separator != std::string::npos;
  const std::string keyPart = tstrings::toLower(argument.substr(0, separator));
  for (const KeyDescriptor& descriptor : descriptors()) {
    if (descriptor.has(kCommandLineSwitch) == isKey) continue;
    const std::string name = tstrings::toLower(descriptor.name);
    const bool matches =
        descriptor.has(kPrefixMatch) ? keyPart.compare(0, name.size(), name) == 0 : keyPart == name;
    if (matches) return &descriptor;
  }
  return nullptr;
}

std::string installerPropertiesText(const KeyLookup& lookup) {
  std::string text;
  for (const KeyDescriptor& descriptor : descriptors()) {
    if (!descriptor.has(kInstallerProperty)) continue;
    const KeyState state = lookup(descriptor.name);
    if (!state.hasValue) continue;
    text += ' ';
    text += descriptor.name;
    text += "=\"";
    for (char c : state.value) {
      if (c == '"') text += '"';
      text += c;
    }
    text += '"';
  }
  return text;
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
