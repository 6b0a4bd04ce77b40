/*
 * Checks the key table against its enumerations, and the functions built on it against literal
 * texts. Several tests walk the whole table, so a new row is checked without a change to them;
 * others hold fixed examples for argument matching, CMDLINE, the log table and the defaults.
 * lookupOf plays the configuration by turning a small map into the lookup that the text functions
 * read. The tests touch no file and share no changing state, so their order does not matter.
 */
#include "core/config/install_config_keys.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/base/tstrings.h"

namespace {

using namespace install_config;

// The table's own consistency: what the readers and the argument import rely
// on, whatever the keys are.
TEST(KeyTablesTest, EveryTypedKeyNamesADescriptorOfItsOwnKind) {
  // An ASSERT in the lambda leaves only the lambda, so the loops go on with the next name after a
  // failure.
  auto expectKind = [](const char* name, KeyKind kind, int index) {
    const KeyDescriptor* d = findDescriptor(name);
    ASSERT_NE(nullptr, d) << name;
    EXPECT_EQ(kind, d->kind) << name;
    EXPECT_EQ(index, d->index) << name;
  };
  for (int i = 0; i < kBoolKeyCount; ++i) expectKind(boolKeyName(BoolKey(i)), KeyKind::Bool, i);
  for (int i = 0; i < kStringKeyCount; ++i) {
    expectKind(stringKeyName(StringKey(i)), KeyKind::String, i);
  }
  for (int i = 0; i < kIntKeyCount; ++i) expectKind(intKeyName(IntKey(i)), KeyKind::Int, i);
  for (int i = 0; i < kSwitchCount; ++i) expectKind(switchName(Switch(i)), KeyKind::Switch, i);
  // As each index was found above, an equal total means that no two rows share a kind and index:
  // 24 + 13 + 3 + 8 = 48 rows.
  EXPECT_EQ(static_cast<std::size_t>(kBoolKeyCount + kStringKeyCount + kIntKeyCount + kSwitchCount),
            keyDescriptors().size());
  EXPECT_EQ(nullptr, findDescriptor("installdir"));  // exact names only
}

TEST(KeyTablesTest, NoNameShadowsAnotherIgnoringLetterCase) {
  // Arguments are matched ignoring letter case: a second name that equals
  // another could never be given.
  for (const KeyDescriptor& d : keyDescriptors()) {
    // Asks as a user could type it: a key with a value, a switch without. If a prefix row stood
    // before a longer switch with the same start, the shorter name would come back.
    const KeyDescriptor* matched = matchArgument(
        d.has(kCommandLineSwitch) ? tstrings::toLower(d.name) : tstrings::toLower(d.name) + "=x");
    ASSERT_NE(nullptr, matched) << d.name;
    EXPECT_STREQ(d.name, matched->name);
  }
}

// Kind and flag state the same fact twice. matchArgument goes by the flag and the name table by
// the kind, so they have to agree.
TEST(KeyTablesTest, OnlySwitchesCarryCommandLineFlags) {
  for (const KeyDescriptor& d : keyDescriptors()) {
    EXPECT_EQ(d.kind == KeyKind::Switch, d.has(kCommandLineSwitch)) << d.name;
    if (d.has(kPrefixMatch)) {
      EXPECT_TRUE(d.has(kInstallerSwitch)) << d.name;
    }
    // Only text keys name files.
    if (d.has(kReadableFile)) {
      EXPECT_EQ(KeyKind::String, d.kind) << d.name;
    }
  }
}

TEST(KeyTablesTest, EveryKeyTellsTheGuideWhatItDoes) {
  for (const KeyDescriptor& d : keyDescriptors()) {
    // Ends the test on null, since the next check reads the first character.
    ASSERT_NE(nullptr, d.meaning) << d.name;
    EXPECT_NE('\0', d.meaning[0]) << d.name;
  }
}

TEST(KeyTablesTest, TheFolderAndFileKeysNeedAnAbsolutePath) {
  std::vector<std::string> paths;
  for (const KeyDescriptor& d : keyDescriptors()) {
    if (!d.has(kAbsolutePath)) continue;
    EXPECT_EQ(KeyKind::String, d.kind) << d.name;
    paths.push_back(d.name);
  }
  // In descriptor order, so a moved row fails here as well as a flag added or dropped.
  EXPECT_EQ((std::vector<std::string>{"INSTALLDIR", "/INSTALLDIRPUBQPK", "INSTALLCFG",
                                      "USAGETRACKER_CFG", "DEPLOYMENT_RULE_SET"}),
            paths);
}

// Three rows traced: /QB! has no separator, so only switches count, and its first two characters
// in lower case are /q. "INSTALLDIR =C:\x" has a key part of eleven characters against ten. /l=x
// has a separator, which rules out the switch /l, and its key part is too short for /lang.
TEST(MatchArgumentTest, Table) {
  const struct {
    const char* argument;
    const char* descriptor;  // null: not supported
  } cases[] = {
      {"/s", "/s"},
      {"/S", "/s"},  // matched, but stored as given (the load then misses "/s")
      {"/h", "/h"},
      {"-download", "-download"},
      {"-DOWNLOAD", "-download"},
      {"-no_override", "-no_override"},
      {"/qn", "/q"},
      {"/QB!", "/q"},
      {"/q", "/q"},
      {"/l", "/l"},
      {"/l*v", "/l"},
      {"/s=1", nullptr},  // a switch takes no value
      {"/q=1", nullptr},
      {"/sx", nullptr},  // "/s" is no prefix
      {"/hx", nullptr},
      {"INSTALL_SILENT", nullptr},  // a key needs a value
      {"INSTALL_SILENT=1", "INSTALL_SILENT"},
      {"install_silent=Enable", "INSTALL_SILENT"},
      {"install_silent:Enable", "INSTALL_SILENT"},
      {"INSTALLDIR=C:\\Program Files\\Quor", "INSTALLDIR"},
      {"INSTALLDIR:C:\\x", "INSTALLDIR"},
      {"INSTALLDIR =C:\\x", nullptr},  // the key part is compared in full
      {" INSTALLDIR=C:\\x", nullptr},
      {"INSTALLDIRX=1", nullptr},
      {"/INSTALLDIRPUBQPK=C:\\p", "/INSTALLDIRPUBQPK"},
      {"/installurl:http://127.0.0.1/x", "/installurl"},
      {"/INSTALLMETHOD=m", "/installmethod"},
      {"ADDLOCAL=x", "ADDLOCAL"},
      {"REBOOT=ReallySuppress", "REBOOT"},
      {"/lang=1031", "/lang"},
      {"/l=x", nullptr},
      {"=1", nullptr},
      {"bogus", nullptr},
      {"#INSTALLDIR=x", nullptr},
  };
  for (const auto& c : cases) {
    const KeyDescriptor* d = matchArgument(c.argument);
    if (c.descriptor == nullptr) {
      // The message is put together only when the check fails, and d is not null then.
      EXPECT_EQ(nullptr, d) << c.argument << " matched " << d->name;
    } else {
      ASSERT_NE(nullptr, d) << c.argument;
      EXPECT_STREQ(c.descriptor, d->name) << c.argument;
    }
  }
}

// A null pointer in the map stands for a key without value, an empty string for an empty value,
// and a missing entry for an absent key.
KeyLookup lookupOf(const std::map<std::string, const char*>& entries) {
  // The map is captured by copy, so the lookup still works after a temporary map is gone.
  return [entries](const std::string& key) {
    KeyState state;
    auto it = entries.find(key);
    if (it == entries.end()) return state;
    state.present = true;
    if (it->second != nullptr) {
      state.hasValue = true;
      state.value = it->second;
    }
    return state;
  };
}

// The map sorts its entries by name, so the expected order can only come from the table. /s has
// neither the property flag nor a value. Values pass as given: 1 is not turned into Enable.
TEST(InstallerPropertiesTextTest, DescriptorOrderQuotedWithQuotesDoubled) {
  EXPECT_EQ("", installerPropertiesText(lookupOf({})));
  EXPECT_EQ(
      " INSTALL_SILENT=\"1\" AUTO_UPDATE=\"Disable\" INSTALLDIR=\"C:\\Program Files\\Quor\" "
      "WEB_QUOR_SECURITY_LEVEL=\"M\"",
      installerPropertiesText(lookupOf({{"WEB_QUOR_SECURITY_LEVEL", "M"},
                                        {"INSTALLDIR", "C:\\Program Files\\Quor"},
                                        {"AUTO_UPDATE", "Disable"},
                                        {"INSTALL_SILENT", "1"},
                                        {"COUNTRYOVERRIDE", "DE"},  // not a property
                                        {"/s", nullptr}})));
  // A value cannot close its quotes and add a property of its own.
  EXPECT_EQ(" /installmethod=\"x\"\" REBOOT=\"\"Force\"",
            installerPropertiesText(lookupOf({{"/installmethod", "x\" REBOOT=\"Force"}})));
  // An empty value is passed with empty quotes, not dropped.
  EXPECT_EQ(" /installmethod=\"\"", installerPropertiesText(lookupOf({{"/installmethod", ""}})));
}

// No descriptor is called unknown, so that entry is not asked for and gets no line.
TEST(ConfigTableTextTest, OneLinePerKeyPresent) {
  EXPECT_EQ(
      "|------Config to export--------|\n\n"
      "INSTALL_SILENT = Enable\n"
      "AUTO_UPDATE = 0\n"
      "INSTALLDIR = C:\\x\n"
      "/s = 1\n"
      "/q = 1\n"
      "|-------------------------------------|\n",
      configTableText("Config to export", lookupOf({{"/q", nullptr},
                                                    {"INSTALLDIR", "C:\\x"},
                                                    {"/s", nullptr},
                                                    {"AUTO_UPDATE", "0"},
                                                    {"INSTALL_SILENT", "Enable"},
                                                    {"unknown", "x"}})));
}

// Compares the whole text, so order, spelling and the last line break are fixed; a key added to
// kDefaults needs its line here.
TEST(KeyTablesTest, DefaultsText) {
  EXPECT_EQ(
      "INSTALL_SILENT=Disable\nSTATIC=Disable\nAUTO_UPDATE=Enable\nWEB_ANALYTICS=Enable\n"
      "EULA=Disable\nSPONSORS=Enable\nOEMUPDATE=Disable\n",
      defaultsText());
}

// Where descriptor order differs from the index tables, the command line
// and the log tables follow descriptor order.
TEST(KeyTablesTest, DescriptorOrderGovernsTheCommandLineAndTheLogTables) {
  // Claims a value for each key asked, so a key absent from CMDLINE was left out for its flags,
  // not for want of a value.
  KeyLookup all = [](const std::string& key) {
    KeyState state;
    state.present = state.hasValue = true;
    state.value = key == "WEB_QUOR_SECURITY_LEVEL" ? "M" : "v";
    return state;
  };
  const std::string cmdline = installerPropertiesText(all);
  EXPECT_LT(cmdline.find(" REINSTALL_NO_PROMPT="), cmdline.find(" NOSTARTMENU="));
  // A missing left name gives npos, the largest position, and fails the comparison too.
  EXPECT_LT(cmdline.find(" NOSTARTMENU="), cmdline.find(" INSTALLDIR="));
  EXPECT_LT(cmdline.find(" /INSTALLDIRPUBQPK="), cmdline.find(" INSTALLCFG="));
  // Starting at the total length less its own length means being last. Of the three integer keys,
  // which follow the text keys, only this one is an installer property.
  EXPECT_EQ(cmdline.size() - std::string(" WEB_QUOR_SECURITY_LEVEL=\"M\"").size(),
            cmdline.find(" WEB_QUOR_SECURITY_LEVEL="));
  // Persisted but never a property, switches and keys of the launcher alone
  // never reach the installer.
  for (const char* absent : {"COUNTRYOVERRIDE", "ADDLOCAL", "REBOOT", "MSI_CMDLINE", "CMDLINE",
                             "/lang", "NO_VERIFY", "TEST_FINAL_DIALOG", "/s", "/q"}) {
    // The blank before and the = after search for a whole name, so CMDLINE would not be found
    // inside MSI_CMDLINE.
    EXPECT_EQ(std::string::npos, cmdline.find(std::string(" ") + absent + "=")) << absent;
  }

  const std::string table = configTableText("all", all);
  // The line break ties each name to the start of a line. By index NOSTARTMENU (16) would precede
  // TEST_RETRYSPLASH_DIALOG (23); in the table it follows.
  EXPECT_LT(table.find("\nTEST_RETRYSPLASH_DIALOG = "), table.find("\nNOSTARTMENU = "));
  EXPECT_LT(table.find("\nTEST_CONFIG_FILE_ERRORS = "), table.find("\n/s = "));
  EXPECT_LT(table.find("\n/q = "), table.find("\n/l = "));
}

}  // namespace
