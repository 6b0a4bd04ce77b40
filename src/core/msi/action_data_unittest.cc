/*
 * Pins the exact text of the installer command line, first for single values and then for base and
 * properties together. The expected strings also fix the property order, which comes from the map
 * and not from the order of the setProperty calls.
 */
#include "core/msi/action_data.h"

#include <gtest/gtest.h>

namespace {

// A blank or tab brings the enclosing quotes, while a quote inside the value is only doubled.
TEST(QuotePropertyValueTest, Table) {
  struct Case {
    const char* value;
    const char* expected;
  } cases[] = {
      {"", "\"\""},
      {"1", "1"},
      {"a\"b", "a\"\"b"},
      {"\"", "\"\""},
      {"C:\\Program Files\\Quor\\", "\"C:\\Program Files\\Quor\\\""},
      {"say \"hi\" now", "\"say \"\"hi\"\" now\""},
      {"tab\there", "\"tab\there\""},
      {":1031", ":1031"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.expected, msi::quotePropertyValue(c.value)) << c.value;
}

TEST(CommandLineTest, BaseThenPropertiesInByteOrder) {
  msi::ActionData action;
  // The outer blanks are trimmed, and a single blank joins the base to the properties.
  action.baseCommandLine = " REBOOT=ReallySuppress ";
  action.setProperty("TRANSFORMS", ":1031");
  action.setProperty("SKIPLICENSE", "1");
  action.setProperty("PROG", "0");
  action.setProperty("ENDDIALOG", "0");
  action.setProperty("INSTALLDIR", "C:\\Program Files\\Quor\\");
  EXPECT_EQ(
      "REBOOT=ReallySuppress ENDDIALOG=0 INSTALLDIR=\"C:\\Program Files\\Quor\\\" PROG=0 "
      "SKIPLICENSE=1 TRANSFORMS=:1031",
      action.commandLine());
}

TEST(CommandLineTest, EdgeCases) {
  msi::ActionData empty;
  EXPECT_EQ("", empty.commandLine());

  msi::ActionData baseOnly;
  baseOnly.baseCommandLine = " \tADDLOCAL=x /qn ";
  EXPECT_EQ("ADDLOCAL=x /qn", baseOnly.commandLine());

  msi::ActionData leadingSpace;  // only CMDLINE given: the base starts with a blank
  leadingSpace.baseCommandLine = " INSTALL_SILENT=\"1\"";
  leadingSpace.setProperty("PROG", "0");
  EXPECT_EQ("INSTALL_SILENT=\"1\" PROG=0", leadingSpace.commandLine());

  msi::ActionData props;
  // B sorts before a because the map compares bytes; the second INSTALLDIR replaces the first.
  props.setProperty("a", "x");
  props.setProperty("B", "");
  props.setProperty("INSTALLDIR", "C:\\one");
  props.setProperty("INSTALLDIR", "C:\\two");
  props.setProperty("NAME WITH SPACE", "v");
  EXPECT_EQ("B=\"\" INSTALLDIR=C:\\two NAME WITH SPACE=v a=x", props.commandLine());
}

}  // namespace
