#include "core/config/install_config_keys.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using namespace install_config;

std::vector<std::string> namesWith(unsigned flag) {
  std::vector<std::string> names;
  for (const KeyDescriptor& d : keyDescriptors()) {
    if (flag == 0 || (d.flags & flag) != 0) names.push_back(d.name);
  }
  return names;
}

TEST(KeyTablesTest, DescriptorOrderAndFlags) {
  EXPECT_EQ((std::vector<std::string>{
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
                "TEST_FINAL_DIALOG",
                "TEST_PROGRESS_DIALOG",
                "TEST_WELCOME_DIALOG",
                "TEST_CHANGE_DIALOG",
                "TEST_SETUPERROR_DIALOG",
                "TEST_ERRORHELP_DIALOG",
                "TEST_RETRYSPLASH_DIALOG",
                "NOSTARTMENU",
                "INSTALLDIR",
                "/INSTALLDIRPUBQPK",
                "INSTALLCFG",
                "COUNTRYOVERRIDE",
                "/installurl",
                "/installmethod",
                "SPONSORPREF",
                "ADDLOCAL",
                "REBOOT",
                "USAGETRACKER_CFG",
                "DEPLOYMENT_RULE_SET",
                "MSI_CMDLINE",
                "CMDLINE",
                "WEB_QUOR_SECURITY_LEVEL",
                "/lang",
                "TEST_CONFIG_FILE_ERRORS",
                "/s",
                "/h",
                "-download",
                "-no_override",
                "/q",
                "/l",
            }),
            namesWith(0));
  EXPECT_EQ((std::vector<std::string>{"INSTALL_SILENT", "AUTO_UPDATE", "SPONSORS", "WEB_ANALYTICS",
                                      "EULA"}),
            namesWith(kPersisted));
  EXPECT_EQ((std::vector<std::string>{
                "INSTALL_SILENT", "STATIC", "AUTO_UPDATE", "SPONSORS", "WEB_QUOR", "WEB_ANALYTICS",
                "EULA", "OEMUPDATE", "REPAIRMODE", "PIP", "REINSTALL_NO_PROMPT", "NOSTARTMENU",
                "INSTALLDIR", "/INSTALLDIRPUBQPK", "INSTALLCFG", "/installmethod",
                "USAGETRACKER_CFG", "DEPLOYMENT_RULE_SET", "WEB_QUOR_SECURITY_LEVEL"}),
            namesWith(kInstallerProperty));
  EXPECT_EQ((std::vector<std::string>{"ADDLOCAL", "REBOOT", "/q", "/l"}),
            namesWith(kInstallerSwitch));
  EXPECT_EQ((std::vector<std::string>{"/s", "/h", "-download", "-no_override", "/q", "/l"}),
            namesWith(kCommandLineSwitch));
  EXPECT_EQ((std::vector<std::string>{"USAGETRACKER_CFG", "DEPLOYMENT_RULE_SET"}),
            namesWith(kEnterpriseOnly));
  EXPECT_EQ((std::vector<std::string>{"USAGETRACKER_CFG", "DEPLOYMENT_RULE_SET"}),
            namesWith(kReadableFile));
}

TEST(KeyTablesTest, IndexTables) {
  EXPECT_STREQ("INSTALL_SILENT", boolKeyName(kInstallSilent));
  EXPECT_STREQ("NOSTARTMENU", boolKeyName(kNoStartMenu));  // 16 here, last in descriptor order
  EXPECT_EQ(16, kNoStartMenu);
  EXPECT_STREQ("TEST_RETRYSPLASH_DIALOG", boolKeyName(kTestRetrySplashDialog));
  EXPECT_EQ(24, kBoolKeyCount);
  EXPECT_STREQ("INSTALLCFG", stringKeyName(kInstallCfg));
  EXPECT_STREQ("/INSTALLDIRPUBQPK", stringKeyName(kInstallDirPubQpk));
  EXPECT_STREQ("CMDLINE", stringKeyName(kCmdLine));
  EXPECT_EQ(13, kStringKeyCount);
  EXPECT_STREQ("/lang", intKeyName(kLang));
  EXPECT_STREQ("TEST_CONFIG_FILE_ERRORS", intKeyName(kTestConfigFileErrors));
  // Every index name has its descriptor.
  for (int i = 0; i < kBoolKeyCount; ++i)
    EXPECT_NE(nullptr, findDescriptor(boolKeyName(BoolKey(i))));
  for (int i = 0; i < kStringKeyCount; ++i) {
    EXPECT_NE(nullptr, findDescriptor(stringKeyName(StringKey(i))));
  }
  for (int i = 0; i < kIntKeyCount; ++i) EXPECT_NE(nullptr, findDescriptor(intKeyName(IntKey(i))));
  EXPECT_EQ(nullptr, findDescriptor("installdir"));  // exact names only
}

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
      EXPECT_EQ(nullptr, d) << c.argument << " matched " << d->name;
    } else {
      ASSERT_NE(nullptr, d) << c.argument;
      EXPECT_STREQ(c.descriptor, d->name) << c.argument;
    }
  }
}

KeyLookup lookupOf(const std::map<std::string, const char*>& entries) {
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
  EXPECT_EQ(" /installmethod=\"\"", installerPropertiesText(lookupOf({{"/installmethod", ""}})));
}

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

TEST(KeyTablesTest, DefaultsText) {
  EXPECT_STREQ(
      "INSTALL_SILENT=Disable\nSTATIC=Disable\nAUTO_UPDATE=Enable\nWEB_ANALYTICS=Enable\n"
      "EULA=Disable\nSPONSORS=Enable\nOEMUPDATE=Disable\n",
      kDefaultsText);
}

}  // namespace
