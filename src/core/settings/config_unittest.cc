#include "core/settings/config.h"

#include <gtest/gtest.h>

#include <string>

#include "core/settings/parser.h"
#include "core/settings/serializer.h"
#include "core/settings/settings_error.h"
#include "core/settings/settings_test_util.h"
#include "core/settings/validator.h"

namespace settings_impl {
namespace {

// Stop-on-error keeps its default of true and no listener is set, so the first bad line makes
// parse() return null, which becomes the exception here.
Config parsed(const std::string& text, const ConfigValidator* validator = nullptr) {
  PlainTextFileConfigParser parser(text);
  parser.setAllowKeyWithoutValue(true);
  parser.setValidator(validator);
  std::unique_ptr<Config> config = parser.parse();
  if (!config) throw std::runtime_error("text refused: " + text);
  return *config;
}

TEST(ConfigTest, GettersByTypeAndMissingKeys) {
  ConfigValidatorBuilder rules;
  // U and K have no rule below; accepting unknown keys lets them in untyped.
  rules.setAcceptUnknownKeys(true);
  rules.addTypeKey("I", kIntegerValue);
  rules.addTypeKey("B", kBooleanValue);
  rules.addTypeKey("D", kRealValue);
  rules.addTypeKey("S", kTextValue);
  const auto validator = rules.build();
  const Config config = parsed("I=0x1F\nB=Yes\nD=2.5\nS=12\nU=010\nK\n", validator.get());

  EXPECT_EQ(31, config.getInt("I"));
  EXPECT_TRUE(config.getBool("B"));
  EXPECT_DOUBLE_EQ(2.5, config.getDouble("D"));
  // An untyped value converts for every getter.
  EXPECT_EQ(8, config.getInt("U"));
  EXPECT_TRUE(config.getBool("U"));
  // The same text 010 is octal for getInt, giving 8, but decimal for getDouble, giving 10.
  EXPECT_DOUBLE_EQ(10.0, config.getDouble("U"));
  // The string getter returns the spelling of the text, not the converted 31.
  EXPECT_EQ("0x1F", config.getString("I"));
  EXPECT_EQ("12", config.copyString("S"));
  // A typed value answers only its own getter (and getString).
  EXPECT_EQ(301, codeOf([&] { config.getBool("I"); }));
  EXPECT_EQ(301, codeOf([&] { config.getInt("S"); }));
  EXPECT_EQ(301, codeOf([&] { config.getDouble("B"); }));
  // Keys without value, and missing keys.
  EXPECT_FALSE(config.hasValue("K"));
  EXPECT_EQ(301, codeOf([&] { config.getString("K"); }));
  EXPECT_EQ(301, codeOf([&] { config.getType("K"); }));
  // Keys are case-sensitive, so k is missing although K exists, and even hasValue throws for a
  // missing key.
  EXPECT_EQ(303, codeOf([&] { config.hasValue("k"); }));
  EXPECT_EQ(303, codeOf([&] { config.getString("missing"); }));
  // Untyped text that is no boolean gives 302, where a value typed as something else gives 301.
  EXPECT_EQ(302, codeOf([&] { parsed("X=maybe").getBool("X"); }));
}

TEST(ConfigTest, MergeLetsTheSecondWin) {
  const Config first = parsed("a=1\nb=2\nc\nd=4\n");
  const Config second = parsed("b=20\nc=30\nd\ne=50\n");
  const Config merged = mergeConfigs(first, second);
  EXPECT_EQ((std::vector<std::string>{"a", "b", "c", "d", "e"}), merged.keys());
  EXPECT_EQ("1", merged.getString("a"));
  EXPECT_EQ("20", merged.getString("b"));
  EXPECT_EQ("30", merged.getString("c"));  // a value replaces no value
  EXPECT_FALSE(merged.hasValue("d"));      // and no value replaces a value
  EXPECT_EQ("50", merged.getString("e"));
  // The inputs are copies, not shared.
  EXPECT_EQ("2", first.getString("b"));

  // In place, the same; a configuration merged with itself stays as it is.
  Config target = first;
  target.merge(second);
  EXPECT_TRUE(configsEqual(merged, target));
  target.merge(target);
  EXPECT_TRUE(configsEqual(merged, target));
}

TEST(ConfigTest, Equality) {
  struct Case {
    const char* first;
    const char* second;
    bool equal;
  } cases[] = {
      {"", "", true},           {"a=1\nb", "b\na=1", true},
      {"a=1", "a=1\nb", false}, {"a", "a=", false},  // no value differs from an empty value
      {"a", "a", true},         {"a=", "a=", true},
      {"a=1", "a=01", false},  // untyped values compare as text
      {"a=1", "A=1", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.equal, configsEqual(parsed(c.first), parsed(c.second)))
        << c.first << " | " << c.second;
  }
  ConfigValidatorBuilder rules;
  // Enable and 1 are two spellings of the value 1, so comparing them tells comparison by value
  // from comparison by text.
  rules.addFixedValues("E", {{"Enable", 1, 1}, {"1", 1, 1}, {"0", 0, 1}});
  rules.addTypeKey("T", kTextValue);
  const auto validator = rules.build();
  // Typed values compare by value, and never equal an untyped one.
  EXPECT_TRUE(configsEqual(parsed("E=Enable", validator.get()), parsed("E=1", validator.get())));
  EXPECT_FALSE(configsEqual(parsed("E=0", validator.get()), parsed("E=1", validator.get())));
  EXPECT_FALSE(configsEqual(parsed("T=x", validator.get()), parsed("T=x")));
}

TEST(SerializerTest, WritesEntriesInMapOrder) {
  // Only the first separator splits a line, so a gets the value "b = c" with its inner blanks; "/"
  // sorts before the letters.
  const Config config = parsed("z=last\n/s\na = b = c\nempty=\n");
  std::string out;
  PlainTextEntrySerializer serializer(out);
  serializeConfig(config, serializer);
  EXPECT_EQ("/s\na=b = c\nempty=\nz=last\n", out);
  EXPECT_EQ("/s\r\na=b = c\r\nempty=\r\nz=last\r\n", configFileText(config));
  // Without entries the file text is one space, which the parser reads as a blank line.
  EXPECT_EQ(" ", configFileText(Config()));
}

TEST(SerializerTest, WrittenTextReadsBackEqual) {
  // A "#" opens a comment only as the first non-blank character of a line, so the third text keeps
  // it in the value.
  const char* texts[] = {
      "k=v",
      "  spaced key  =  spaced value  ",
      "u=x:y=z#w",
      "switch\nk:v\n",
      "\xEF\xBB\xBFk=\xE2\x82\xAC",
      "a=\nb= \t\n",
      // A first key that itself starts with the byte-order mark's character.
      "\xEF\xBB\xBF\xEF\xBB\xBFk=1",
  };
  for (const char* text : texts) {
    const Config config = parsed(text);
    // Each parse drops one leading byte-order mark, so a key that begins with that character reads
    // back equal only if the written text has something before it.
    EXPECT_TRUE(configsEqual(config, parsed(configFileText(config)))) << text;
  }
}

}  // namespace
}  // namespace settings_impl
