/*
 * Checks the key decision with one table of presses, each built by a small helper and passed to
 * isSwallowed on its own. The rows pair a swallowed key with near neighbours that must pass, such
 * as Ctrl+R with plain R.
 */
#include "core/html/browser_keys.h"

#include <gtest/gtest.h>

namespace {

using browser_keys::KeyPress;

// The defaults describe a plain key press outside a text field, so a row names only what differs.
// The flags are positional: control, alt, inEditField, then the message.
KeyPress press(unsigned key, bool control = false, bool alt = false, bool inEditField = false,
               unsigned message = browser_keys::kKeyDown) {
  KeyPress p;
  p.message = message;
  p.key = key;
  p.control = control;
  p.alt = alt;
  p.inEditField = inEditField;
  return p;
}

TEST(BrowserKeysTest, TheBrowsersCommandsAreKeptFromIt) {
  using namespace browser_keys;
  // Backspace appears with two messages: as kKeyDown it is swallowed, while the same value 0x08 as
  // kChar passes, because the message is tested before the key.
  const struct {
    const char* name;
    KeyPress press;
    bool swallowed;
  } cases[] = {
      {"F5", press(kF5), true},
      {"Ctrl+F5", press(kF5, true), true},
      {"F5 in a text field", press(kF5, false, false, true), true},
      {"Alt+F5", press(kF5, false, true, false, kSysKeyDown), true},
      {"the refresh key", press(kBrowserRefresh), true},
      {"the back key", press(kBrowserBack), true},
      {"the forward key", press(kBrowserForward), true},
      {"the search key", press(kBrowserSearch), true},
      {"Ctrl+R", press('R', true), true},
      {"Ctrl+P", press('P', true), true},
      {"Ctrl+O", press('O', true), true},
      {"Ctrl+L", press('L', true), true},
      {"Ctrl+N", press('N', true), true},
      {"Ctrl+F", press('F', true), true},
      {"Ctrl+P in a text field", press('P', true, false, true), true},
      {"R alone types", press('R'), false},
      {"AltGr+R types", press('R', true, true, false, kSysKeyDown), false},
      {"Ctrl+A selects", press('A', true), false},
      {"Ctrl+C copies", press('C', true), false},
      {"Backspace outside a text field", press(kBack), true},
      {"Backspace in a text field", press(kBack, false, false, true), false},
      {"Alt+Left", press(kLeft, false, true, false, kSysKeyDown), true},
      {"Alt+Right", press(kRight, false, true, false, kSysKeyDown), true},
      {"Left alone", press(kLeft), false},
      {"Tab", press(0x09), false},
      {"Enter", press(0x0D), false},
      {"Space", press(0x20), false},
      {"Alt+F4 closes the window", press(0x73, false, true, false, kSysKeyDown), false},
      {"the release of F5", press(kF5, false, false, false, kKeyUp), false},
      {"the character of Backspace", press(0x08, false, false, false, kChar), false},
  };
  for (const auto& c : cases) {
    // All rows share one test, so the row's name is printed to tell which press failed.
    EXPECT_EQ(c.swallowed, browser_keys::isSwallowed(c.press)) << c.name;
  }
}

}  // namespace
