/*
 * Tests the validators one by one, then the builder's replacement rules, the key mapper, and
 * finally a parser that uses validator and mapper together. Results are mostly flattened to short
 * strings, so that type, number, text and kind of failure are compared in one expectation. The
 * last test follows whole lines of a settings text through mapping, validation and error
 * reporting.
 */
#include "core/settings/validator.h"

#include <gtest/gtest.h>

#include <string>

#include "core/settings/config_builder.h"
#include "core/settings/key_mapper.h"
#include "core/settings/parser.h"
#include "core/settings/settings_error.h"

namespace settings_impl {
namespace {

// "ok <type> <number or text>" or "refused".
std::string verdict(const IConfigValueValidator& validator, const std::string& text) {
  try {
    const Value value = validator.validate(text);
    return "ok " + std::to_string(value.type()) + " " +
           (value.type() == kIntegerValue ? std::to_string(value.intNumber()) + " " : "") +
           value.text();
  } catch (const ConfigValidator::Error&) {
    // Both families of refusal give the same word here; the builder test below tells them apart.
    return "refused";
  } catch (const settings::Exception&) {
    return "refused";
  }
}

TEST(FixedValueValidatorTest, FlagsDecideCaseAndText) {
  const FixedValueValidator exact({{"Enable", 1, kFixedValueExact}});
  EXPECT_EQ("ok 102 1 Enable", verdict(exact, "Enable"));
  EXPECT_EQ("refused", verdict(exact, "enable"));

  // Without flags both sides are lowered for the comparison, yet the value keeps the spelling it
  // was given.
  const FixedValueValidator anyCase({{"Enable", 1, 0}});
  EXPECT_EQ("ok 102 1 ENABLE", verdict(anyCase, "ENABLE"));
  const FixedValueValidator ownText({{"Enable", 1, kFixedValueOwnText}});
  EXPECT_EQ("ok 102 1 Enable", verdict(ownText, "ENABLE"));

  // Searched from the end: the last matching element decides.
  const FixedValueValidator both({{"on", 1, 0}, {"ON", 2, 0}});
  // "On" equals neither entry exactly but matches both once lowered, so the 2 shows which entry
  // was met first.
  EXPECT_EQ("ok 102 2 On", verdict(both, "On"));
  EXPECT_EQ("refused", verdict(both, "off"));
}

TEST(DirnameValidatorTest, AbsolutePathsWithDrive) {
  const DirnameValidator absolute(false);
  // Either slash will do, a bare drive is enough, and ".." stays in the text because the value is
  // never normalized.
  for (const char* text : {"C:\\x", "c:/Program Files/Quor", "C:", "C:\\a\\..\\b"}) {
    EXPECT_EQ(std::string("ok 101 ") + text, verdict(absolute, text)) << text;
  }
  // In turn: no drive at all, a rooted path and a network share, reserved device names with and
  // without an extension, characters a file name cannot hold, drives that are not a single letter,
  // the empty text, and a drive without a slash before the name.
  for (const char* text :
       {"relative\\path", "\\rooted", "\\\\server\\share\\x", "C:\\CON", "C:\\dir\\con.txt",
        "C:\\a?b", "C:\\a\tb", "CC:\\x", "1:\\x", "", "C:x"}) {
    EXPECT_EQ("refused", verdict(absolute, text)) << text;
  }
  const DirnameValidator relative(true);
  // Angle brackets are not valid in a Windows file name; they pass because FileName is not
  // consulted when relative paths are allowed.
  EXPECT_EQ("ok 101 any <text>", verdict(relative, "any <text>"));
}

TEST(TypeValidatorTest, ConvertsToItsType) {
  // The number is converted while the text keeps its hexadecimal spelling.
  EXPECT_EQ("ok 102 31 0x1F", verdict(TypeValidator(kIntegerValue), "0x1F"));
  EXPECT_EQ("refused", verdict(TypeValidator(kIntegerValue), "x"));
  EXPECT_EQ("ok 101 maybe", verdict(TypeValidator(kTextValue), "maybe"));
  EXPECT_EQ("refused", verdict(TypeValidator(kBooleanValue), "maybe"));
  EXPECT_EQ("ok 104 1.5", verdict(TypeValidator(kRealValue), "1.5"));
}

TEST(ConfigValidatorBuilderTest, LaterRuleKindsReplaceEarlierOnes) {
  ConfigValidatorBuilder builder;
  builder.addTypeKey("T", kIntegerValue);
  // The third field is the flags; 1 is kFixedValueExact.
  builder.addFixedValues("T", {{"x", 5, 1}});  // drops the type rule
  builder.addFixedValues("F", {{"a", 1, 1}, {"b", 2, 1}});
  builder.addFixedValues("F", {{"a", 3, 1}});  // replaces the element "a" in place
  builder.addTypeKey("F", kRealValue);         // drops the fixed values
  builder.addDirnameKey("D", false);
  builder.addTypeKey("D", kTextValue);  // keeps the directory rule, which is built later
  builder.addFixedValues("R", {{"a", 1, 1}, {"b", 2, 1}});
  // Same steps as for "F" but with no type rule after them, so the merged list can be seen: "a"
  // now gives 3 and "b" still gives 2.
  builder.addFixedValues("R", {{"a", 3, 1}});
  builder.addTypeKey("X", kIntegerValue);
  builder.addDirnameKey("X", true);  // drops the type rule
  const std::unique_ptr<ConfigValidator> validator = builder.build();

  // Gives type and number, or type and text, and a different string for each kind of failure, so a
  // check also proves which validator answered.
  auto check = [&](const std::string& key, const std::string& text) {
    try {
      const Value value = validator->validate(text, key);
      return std::to_string(value.type()) + " " +
             (value.type() == kIntegerValue ? std::to_string(value.intNumber()) : value.text());
    } catch (const ConfigValidator::InavlidKeyError&) {
      return std::string("invalid key");
    } catch (const ConfigValidator::InavlidValueError&) {
      return std::string("invalid value");
    } catch (const settings::Exception& e) {
      return "code " + std::to_string(e.code());
    }
  };
  EXPECT_EQ("102 5", check("T", "x"));
  // "7" would convert if the integer rule were still there, so the refusal proves that it was
  // dropped.
  EXPECT_EQ("invalid value", check("T", "7"));
  EXPECT_EQ("104 2.5", check("F", "2.5"));
  // A text rule would accept "relative"; the refusal shows that the directory rule won over the
  // type rule added after it.
  EXPECT_EQ("invalid value", check("D", "relative"));
  EXPECT_EQ("101 C:\\x", check("D", "C:\\x"));
  EXPECT_EQ("102 3", check("R", "a"));
  EXPECT_EQ("102 2", check("R", "b"));
  EXPECT_EQ("101 relative", check("X", "relative"));
  // Code 302 comes from the conversion to a real number; a remaining fixed value list would have
  // given "invalid value".
  EXPECT_EQ("code 302", check("F", "x"));
  // Keys are exact; unknown keys are refused unless accepted.
  EXPECT_EQ("invalid key", check("t", "x"));
  // The flag is copied into the validator by build(), so a new one has to be built to see the
  // change.
  builder.setAcceptUnknownKeys(true);
  EXPECT_EQ("100 anything", [&] {
    const Value value = builder.build()->validate("anything", "unknown");
    return std::to_string(value.type()) + " " + value.text();
  }());
}

TEST(KeyMapperTest, LastMatchingRuleWins) {
  // The third argument decides the comparison: false ignores letter case, true needs the exact
  // key. Hence "installdir" is mapped while "ALIAS" is not.
  KeyMapperBuilder list;
  list.addMapping("INSTALLDIR", "INSTALLDIR", false);
  list.addMapping("alias", "FIRST", true);
  list.addMapping("alias", "SECOND", true);
  list.addMapping("Case", "EXACT", true);
  const std::unique_ptr<KeyMapper> mapper = list.build();
  ASSERT_EQ(4u, mapper->size());
  struct Case {
    const char* key;
    const char* mapped;
  } cases[] = {
      {"installdir", "INSTALLDIR"},
      {"InstallDir", "INSTALLDIR"},
      {"INSTALLDIR", "INSTALLDIR"},
      {"alias", "SECOND"},
      {"ALIAS", "ALIAS"},
      {"Case", "EXACT"},
      {"case", "case"},
      {"other", "other"},
  };
  // A key that no rule matches comes back unchanged, in its own spelling.
  for (const Case& c : cases) EXPECT_EQ(c.mapped, mapper->map(c.key)) << c.key;
}

// Collects the messages in the order they are reported. The cursor is not needed, since the text
// already names line and character.
class Texts : public IParserErrorListener {
 public:
  std::vector<std::string> texts;
  void onError(const IParserCursor&, const std::string& text) override { texts.push_back(text); }
};

TEST(ConfigBuilderTest, MapsValidatesAndReports) {
  ConfigValidatorBuilder rules;
  rules.addFixedValues("INSTALL_SILENT", {{"Enable", 1, 1}, {"Disable", 0, 1}});
  rules.addDirnameKey("INSTALLDIR", false);
  rules.addTypeKey("COUNT", kIntegerValue);
  const auto validator = rules.build();
  // "COUNT" has no mapping and needs none, as the input spells it exactly like its rule.
  KeyMapperBuilder list;
  list.addMapping("INSTALLDIR", "INSTALLDIR", false);
  list.addMapping("INSTALL_SILENT", "INSTALL_SILENT", false);
  const auto mapper = list.build();

  Texts listener;
  PlainTextFileConfigParser parser(
      "installdir=C:\\x\n"
      "install_silent=Enable\n"
      "INSTALL_SILENT=enable\n"
      "unknown=1\n"
      "INSTALLDIR=rel\n"
      "COUNT=0x10\n"
      "switch\n");
  parser.setValidator(validator.get());
  parser.setKeyMapper(mapper.get());
  parser.setErrorListener(&listener);
  // Needed for the lines after the first refused one to be read at all.
  parser.setStopOnError(false);
  // Lets "switch" in without a value; it causes no error even though the validator has no rule for
  // it.
  parser.setAllowKeyWithoutValue(true);
  const std::unique_ptr<Config> config = parser.parse();
  ASSERT_NE(nullptr, config);
  // Each key appears once, under its mapped name and in sorted order, not in the order of the
  // input.
  EXPECT_EQ((std::vector<std::string>{"COUNT", "INSTALLDIR", "INSTALL_SILENT", "switch"}),
            config->keys());
  EXPECT_EQ("C:\\x", config->getString("INSTALLDIR"));
  EXPECT_EQ(1, config->getInt("INSTALL_SILENT"));
  EXPECT_EQ(16, config->getInt("COUNT"));
  EXPECT_FALSE(config->hasValue("switch"));
  EXPECT_EQ((std::vector<std::string>{"\"Invalid value\" at line 3; char 1",
                                      "\"Invalid key\" at line 4; char 1",
                                      "\"Invalid value\" at line 5; char 1"}),
            listener.texts);
}

}  // namespace
}  // namespace settings_impl
