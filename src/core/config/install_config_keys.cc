/*
 * Keeps the one table of launcher keys and switches and derives the rest from it: the name behind
 * a typed index, the row of a name, the row an argument matches, and the texts for the installer
 * and the log. descriptors() builds the table on first use; nameOf and matchArgument each derive a
 * faster form from it once. Row order is part of the behaviour, since the first match wins and the
 * texts follow it. Values come through a lookup the caller passes in, so no configuration is held
 * here. The table never changes once built, so returned pointers stay valid.
 */
#include "core/config/install_config_keys.h"

#include <array>

#include "core/base/tstrings.h"

namespace install_config {
namespace {

// A row's flags are these joined by |, or 0 when none applies. S and Sw are easily confused: S
// sends the argument to MSI_CMDLINE, Sw marks a switch without value, and /q carries both.
constexpr unsigned P = kPersisted;
constexpr unsigned I = kInstallerProperty;
constexpr unsigned S = kInstallerSwitch;
constexpr unsigned Sw = kCommandLineSwitch;

// The kind says which enumeration the index in the same row belongs to; a wrong one would file the
// name under another kind in nameOf.
constexpr KeyKind B = KeyKind::Bool;
constexpr KeyKind T = KeyKind::String;
constexpr KeyKind N = KeyKind::Int;
constexpr KeyKind W = KeyKind::Switch;

// The one key table, in descriptor order. NOSTARTMENU closes the Boolean
// keys here although its index comes before the test switches', and
// /INSTALLDIRPUBQPK comes before INSTALLCFG.
const std::vector<KeyDescriptor>& descriptors() {
  // Built at the first call, so it can be used even during static initialization. A new key needs
  // an enumerator and a row with the same kind and index; the row's place decides where the key
  // appears in CMDLINE and the log tables. A new switch that begins with /q or /l has to stand
  // before that prefix row, or matchArgument returns the prefix row for it.
  static const std::vector<KeyDescriptor> list = {
      {"INSTALL_SILENT", P | I, B, kInstallSilent,
       "Enable: the run is silent, as with /s: no page and no box."},
      {"STATIC", I, B, kStatic,
       "Enable: a static installation of this version. A static installation of this version "
       "already on the machine is replaced only by a run with STATIC enabled; any other run is "
       "refused (-1)."},
      {"AUTO_UPDATE", P | I, B, kAutoUpdate,
       "Disable: the updater is installed switched off (its DISABLE property)."},
      {"SPONSORS", P | I, B, kSponsors, "Passed to the package (its sponsor offers)."},
      {"WEB_QUOR", I, B, kWebQuor, "Passed to the package."},
      {"WEB_ANALYTICS", P | I, B, kWebAnalytics,
       "Disable: no status ping is sent to the metrics service."},
      {"EULA", P | I, B, kEula, "Passed to the package (its license agreement page)."},
      {"OEMUPDATE", I, B, kOemUpdate,
       "Enable: the updater is installed with OEMUPDATE=1, and the counters key "
       "HKLM\\Software\\QpkMetrics is removed after the ping."},
      {"DYNAMICBASELINEOFF", 0, B, kDynamicBaselineOff, "Accepted; nothing reads it."},
      {"NO_VERIFY", 0, B, kNoVerify, "Enable: the completion page offers no verification page."},
      {"REPAIRMODE", I, B, kRepairMode, "Passed to the package."},
      {"LAUNCHEDFROMQBT", 0, B, kLaunchedFromQbt,
       "For the updater, which starts the launcher: no welcome page (the destination folder page "
       "instead), no install flag, no removal of out-of-date versions."},
      {"FAMILYUPGRADE", 0, B, kFamilyUpgrade, "Accepted; nothing reads it."},
      {"RUNONCE", 0, B, kRunOnce, "Accepted; nothing reads it."},
      {"PIP", I, B, kPip, "Passed to the package."},
      {"REINSTALL_NO_PROMPT", I, B, kReinstallNoPrompt, "Passed to the package."},
      {"TEST_FINAL_DIALOG", 0, B, kTestFinalDialog,
       "For testing: shows the completion page alone and ends with 0."},
      {"TEST_PROGRESS_DIALOG", 0, B, kTestProgressDialog,
       "For testing: shows the progress page alone and ends with 0."},
      {"TEST_WELCOME_DIALOG", 0, B, kTestWelcomeDialog,
       "For testing: shows the welcome page alone and ends with 0."},
      {"TEST_CHANGE_DIALOG", 0, B, kTestChangeDialog,
       "For testing: shows the destination folder page alone and ends with 0."},
      {"TEST_SETUPERROR_DIALOG", 0, B, kTestSetupErrorDialog, "Accepted; nothing reads it."},
      {"TEST_ERRORHELP_DIALOG", 0, B, kTestErrorHelpDialog, "Accepted; nothing reads it."},
      {"TEST_RETRYSPLASH_DIALOG", 0, B, kTestRetrySplashDialog, "Accepted; nothing reads it."},
      {"NOSTARTMENU", I, B, kNoStartMenu, "Passed to the package (no Start menu entries)."},
      {"INSTALLDIR", I | kAbsolutePath, T, kInstallDir,
       "The destination folder. The destination folder page of an interactive run starts with "
       "it."},
      {"/INSTALLDIRPUBQPK", I | kAbsolutePath, T, kInstallDirPubQpk, "Passed to the package."},
      {"INSTALLCFG", I | kAbsolutePath, T, kInstallCfg,
       "The install configuration file to read. Only its value on the command line names the "
       "file."},
      {"COUNTRYOVERRIDE", 0, T, kCountryOverride,
       "A country code of two capital letters (DE) written to the machine-wide value Country: "
       "this run and the later ones report it instead of looking the country up. A value of "
       "another form is written but not used."},
      {"/installurl", 0, T, kInstallUrl, "Accepted; nothing reads it."},
      {"/installmethod", I, T, kInstallMethod, "Passed to the package."},
      {"SPONSORPREF", 0, T, kSponsorPref, "Accepted; nothing reads it."},
      {"ADDLOCAL", S, T, kAddLocal,
       "The features to install: given on the command line, it reaches the Windows Installer as "
       "ADDLOCAL=\"value\", ahead of the other properties (from a file it is accepted but not "
       "passed on)."},
      {"REBOOT", S, T, kReboot,
       "The Windows Installer's restart rule (ReallySuppress: never restart): given on the "
       "command line, it reaches the Windows Installer as REBOOT=\"value\" (from a file it is "
       "accepted but not passed on)."},
      {"USAGETRACKER_CFG", I | kAbsolutePath | kReadableFile | kPlainTextFile | kEnterpriseOnly, T,
       kUsageTrackerCfg, "Refused by this launcher (-80)."},
      {"DEPLOYMENT_RULE_SET", I | kAbsolutePath | kReadableFile | kEnterpriseOnly, T,
       kDeploymentRuleSet, "Refused by this launcher (-80)."},
      {"MSI_CMDLINE", 0, T, kMsiCmdLine,
       "Made by the launcher from the installer switches given (ADDLOCAL, REBOOT, /q...); not "
       "to be set."},
      {"CMDLINE", 0, T, kCmdLine,
       "Made by the launcher from the package properties given; not to be set."},
      {"WEB_QUOR_SECURITY_LEVEL", I, N, kWebQuorSecurityLevel,
       "The security level: 1 to 4, or L, M, H, VH. Unless it is 2 (M), an upgrade from an "
       "older product family tells of the higher level on the completion page."},
      {"/lang", 0, N, kLang,
       "The language of the pages and the package, as a Windows language number (1031: "
       "German); an unsupported number is logged and ignored."},
      {"TEST_CONFIG_FILE_ERRORS", 0, N, kTestConfigFileErrors,
       "For testing: shows the configuration error of that number and ends with 0."},
      {"/s", Sw, W, kSilentSwitch,
       "Silent: no page and no box; the package runs without its own user interface."},
      {"/h", Sw, W, kHideSwitch, "Accepted; nothing reads it."},
      {"-download", Sw, W, kDownloadSwitch, "Silent, as /s."},
      {"-no_override", Sw, W, kNoOverrideSwitch, "Accepted; nothing reads it."},
      {"/q", Sw | S | kPrefixMatch, W, kQuietSwitch,
       "Any argument that starts with /q (/qn, /qb) is given to the Windows Installer as it "
       "is."},
      {"/l", Sw | S | kPrefixMatch, W, kLogSwitch,
       "/l FILE: the Windows Installer writes its verbose log of the package to FILE (the next "
       "argument)."},
      {"/?", Sw, W, kUsageSwitch,
       "Shows the usage in a box and ends with 0, installing nothing; a silent run shows nothing "
       "and ends with 0."},
      {"/help", Sw, W, kHelpSwitch, "The same as /?."},
  };
  return list;
}

// The defaults, in the order of the defaults text.
struct KeyDefault {
  // A key listed here is present from the start; one that is not stays absent until a source names
  // it.
  BoolKey key;
  // Copied unchanged behind the equals sign, so it has to be spelled as a configuration source
  // must spell it: Enable, not enable.
  const char* value;
};
// This order is its own: SPONSORS comes after EULA here but before it among the descriptors.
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
// One array access instead of a search. The index must lie below the count of its kind, as the
// access is unchecked; a slot past a smaller kind's count holds null, such as Int with index 3.
const char* nameOf(KeyKind kind, int index) {
  using Names = std::array<const char*, kBoolKeyCount>;
  // The enumerator's value is the row number: Bool 0, String 1, Int 2, Switch 3. A further KeyKind
  // needs a further row.
  static const std::array<Names, 4> table = [] {
    // The braces set each slot to null before the loop fills those that have a descriptor.
    std::array<Names, 4> names{};
    for (const KeyDescriptor& descriptor : descriptors()) {
      // Filing by kind and index lets the table's order differ from the enumerations: NOSTARTMENU
      // is the 24th row but goes to slot 16.
      names[static_cast<int>(descriptor.kind)][descriptor.index] = descriptor.name;
    }
    return names;
  }();
  return table[static_cast<int>(kind)][index];
}

}  // namespace

// The names come from the key table, so a renamed key is renamed here too. The first line is
// INSTALL_SILENT=Disable, and the last one ends with a line break as well.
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

// Letter case counts: INSTALLDIR is found, installdir is not. The pointer leads into the static
// table, so the caller does not free it.
const KeyDescriptor* findDescriptor(const std::string& name) {
  for (const KeyDescriptor& descriptor : descriptors()) {
    if (name == descriptor.name) return &descriptor;
  }
  return nullptr;
}

// Returns the first row that passes three tests: right sort (key or switch), right length, same
// text. For install_silent:Enable the key part has 14 characters and the first row matches.
const KeyDescriptor* matchArgument(const std::string& argument) {
  // Each argument is matched (several times) against every descriptor: the
  // names in lower case, measured once.
  struct Name {
    std::string lower;
    bool isSwitch;
    bool isPrefix;
  };
  // One entry per descriptor in the same order. The loop below steps through both lists together,
  // so nothing may be skipped or sorted here.
  static const std::vector<Name> names = [] {
    std::vector<Name> list;
    for (const KeyDescriptor& descriptor : descriptors()) {
      list.push_back(Name{tstrings::toLower(descriptor.name), descriptor.has(kCommandLineSwitch),
                          descriptor.has(kPrefixMatch)});
    }
    return list;
  }();
  // The first of the two characters ends the key part: in INSTALLDIR:C:\x the colon after C
  // already belongs to the value.
  const std::size_t separator = argument.find_first_of("=:");
  const bool isKey = separator != std::string::npos;
  const std::string keyPart = tstrings::toLower(argument.substr(0, separator));
  const Name* name = names.data();
  for (const KeyDescriptor& descriptor : descriptors()) {
    // Steps on before any continue, so that the name stays beside its descriptor.
    const Name& n = *name++;
    // Equal means the wrong sort: a switch row for an argument with a value, or a key row for one
    // without. This also keeps /lang=1031 away from the prefix row /l.
    if (n.isSwitch == isKey) continue;
    const std::size_t length = n.lower.size();
    // A prefix row takes a key part at least as long as its name, so /q and /qn pass; the others
    // need equal length, so /sx is not /s. Comparing over the name's length is then enough for
    // both.
    if (n.isPrefix ? keyPart.size() < length : keyPart.size() != length) continue;
    if (keyPart.compare(0, length, n.lower) == 0) return &descriptor;
  }
  return nullptr;
}

namespace {

// The value a" X="b becomes "a"" X=""b", still one quoted text; an empty value gives a pair of
// quotes.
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
    // An empty value still counts as a value and is passed as KEY=""; a key held without value is
    // left out.
    if (!state.hasValue) continue;
    // The blank goes before each property, so the text starts with one unless it is empty.
    text += ' ';
    text += propertyText(descriptor.name, state.value);
  }
  return text;
}

std::optional<std::string> installerSwitchText(const KeyDescriptor& descriptor,
                                               const std::string& argument) {
  // Expects the descriptor that matchArgument gave for this argument. The name is taken from the
  // table, so addlocal:x becomes ADDLOCAL="x".
  if (!descriptor.has(kCommandLineSwitch)) {
    const std::size_t separator = argument.find_first_of("=:");
    // Only the first separator is dropped; any later = or : stays in the value.
    const std::string value =
        separator == std::string::npos ? std::string() : argument.substr(separator + 1);
    return propertyText(descriptor.name, value);
  }
  // A switch is passed without quotes, so a blank or tab would end it early: /qn is returned as it
  // is, /qn REBOOT=Force gives none.
  if (argument.find_first_of(" \t\"") != std::string::npos) return std::nullopt;
  return argument;
}

// Asks for each descriptor, not just the installer properties, and shows values as given, without
// quoting. An entry under a name outside the table gets no line.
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
