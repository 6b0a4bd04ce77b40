// The keys and switches an administrator can give the launcher: their
// tables, the order that governs the installer's command line and the log
// tables, and how a command-line argument is matched to one of them.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace install_config {

enum KeyFlag : unsigned {
  kPersisted = 1u << 0,          // kept in the runtime configuration file
  kInstallerProperty = 1u << 1,  // copied into CMDLINE
  kInstallerSwitch = 1u << 2,    // the argument goes into MSI_CMDLINE
  kPrefixMatch = 1u << 3,        // an argument matches when it starts with the name
  kReadableFile = 1u << 4,       // the value must name a file that can be read
  kPlainTextFile = 1u << 5,      // (only traced)
  kEnterpriseOnly = 1u << 6,
  kCommandLineSwitch = 1u << 7,  // a switch: command line only, no value
  kAbsolutePath = 1u << 8,       // the value must be an absolute path with a drive
};

// Which index table a key belongs to.
enum class KeyKind { Bool, String, Int, Switch };

struct KeyDescriptor {
  const char* name;
  unsigned flags;
  KeyKind kind;
  int index;  // in the enumeration of its kind
  // What the key does, for the administrator's guide (docs/deploying.md is
  // written from this table).
  const char* meaning;

  bool has(KeyFlag flag) const { return (flags & flag) != 0; }
};

// Boolean keys, read with isEnabled and isSwitchOn.
enum BoolKey : int {
  kInstallSilent = 0,
  kStatic,
  kAutoUpdate,
  kSponsors,
  kWebQuor,
  kWebAnalytics,
  kEula,
  kOemUpdate,
  kDynamicBaselineOff,
  kNoVerify,
  kRepairMode,
  kLaunchedFromQbt,
  kFamilyUpgrade,
  kRunOnce,
  kPip,
  kReinstallNoPrompt,
  kNoStartMenu,
  kTestFinalDialog,
  kTestProgressDialog,
  kTestWelcomeDialog,
  kTestChangeDialog,
  kTestSetupErrorDialog,
  kTestErrorHelpDialog,
  kTestRetrySplashDialog,
  kBoolKeyCount
};

// Text keys, read with getStringAt.
enum StringKey : int {
  kInstallDir = 0,
  kInstallCfg,
  kInstallDirPubQpk,
  kCountryOverride,
  kInstallUrl,
  kInstallMethod,
  kSponsorPref,
  kAddLocal,
  kReboot,
  kUsageTrackerCfg,
  kDeploymentRuleSet,
  kMsiCmdLine,
  kCmdLine,
  kStringKeyCount
};

// Integer keys, read with getIntAt.
enum IntKey : int { kWebQuorSecurityLevel = 0, kLang, kTestConfigFileErrors, kIntKeyCount };

// The switches of the command line, kept as keys without value.
enum Switch : int {
  kSilentSwitch = 0,
  kHideSwitch,
  kDownloadSwitch,
  kNoOverrideSwitch,
  kQuietSwitch,  // prefix match: "/qn" is "/q"; the argument goes to MSI_CMDLINE
  kLogSwitch,    // prefix match; the next argument is the installer log path
  kUsageSwitch,  // "/?": the usage box, then the end of the run
  kHelpSwitch,   // "/help", the same
  kSwitchCount
};

// The names, from the one key table.
const char* boolKeyName(BoolKey key);
const char* stringKeyName(StringKey key);
const char* intKeyName(IntKey key);
const char* switchName(Switch key);

// Every key and switch in the order that governs CMDLINE, the checks and the
// log tables: the Boolean keys, the text keys, the integer keys, the
// switches.
const std::vector<KeyDescriptor>& keyDescriptors();

// The descriptor of that exact name, or null.
const KeyDescriptor* findDescriptor(const std::string& name);

// The first descriptor an argument matches, or null. The key part is the
// text before the first "=" or ":" (the whole argument without either);
// it is compared ignoring letter case with the name, in full or, for a
// prefix-matched name, over the name's length. An argument without "=" or
// ":" can only match a switch, one with them only a key.
const KeyDescriptor* matchArgument(const std::string& argument);

// Loaded into the working configuration before every other source: one
// "KEY=value" line for each key with a default.
const std::string& defaultsText();

// What a configuration holds for a key.
struct KeyState {
  bool present = false;
  bool hasValue = false;
  std::string value;  // when hasValue
};
using KeyLookup = std::function<KeyState(const std::string& key)>;

// The CMDLINE text: for every installer property in descriptor order that
// has a value, a blank, the key, "=" and the value in double quotes, with
// every double quote inside it doubled (the installer's own quoting), so
// that no value can end its quotes early and add properties.
std::string installerPropertiesText(const KeyLookup& lookup);

// What an argument that matched an installer switch adds to MSI_CMDLINE: a
// property ("ADDLOCAL=x" or "ADDLOCAL:x") as its name, "=" and its value
// quoted as in CMDLINE, so that one argument is one property whatever it
// holds; a switch ("/qn") as it is. None for a switch with blanks or double
// quotes in it, which could only carry further properties.
std::optional<std::string> installerSwitchText(const KeyDescriptor& descriptor,
                                               const std::string& argument);

// A configuration as the log shows it: "|------<title>--------|", one line
// "KEY = value" per descriptor present ("KEY = 1" for a key without value),
// and a closing rule.
std::string configTableText(const std::string& title, const KeyLookup& lookup);

}  // namespace install_config
