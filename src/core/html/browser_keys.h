// The keys a page window keeps from the browser control: those that would
// make the browser reload the page, print it, open another address or a new
// window, search it or go back, none of which a dialog made of a page can
// live with (a reload, for one, empties the page's lists while the dialog
// keeps what it showed, and fires no completed load).
#pragma once

namespace browser_keys {

// Values of the system's window messages and virtual keys that the decision
// reads, so that it needs no system header.
constexpr unsigned kKeyDown = 0x0100;     // WM_KEYDOWN
constexpr unsigned kKeyUp = 0x0101;       // WM_KEYUP
constexpr unsigned kChar = 0x0102;        // WM_CHAR
constexpr unsigned kSysKeyDown = 0x0104;  // WM_SYSKEYDOWN (with Alt, or F10)
constexpr unsigned kBack = 0x08;          // VK_BACK
constexpr unsigned kLeft = 0x25;          // VK_LEFT
constexpr unsigned kRight = 0x27;         // VK_RIGHT
constexpr unsigned kF5 = 0x74;            // VK_F5
constexpr unsigned kBrowserBack = 0xA6;   // VK_BROWSER_BACK
constexpr unsigned kBrowserForward = 0xA7;
constexpr unsigned kBrowserRefresh = 0xA8;
constexpr unsigned kBrowserSearch = 0xAA;

struct KeyPress {
  unsigned message = 0;      // the window message
  unsigned key = 0;          // its virtual key (wParam)
  bool control = false;      // Ctrl held
  bool alt = false;          // Alt held
  bool inEditField = false;  // the page's focus is in a text field
};

// Whether the host swallows the key: F5 (with any modifiers) and the
// browser's refresh, back, forward and search keys; Ctrl+R, Ctrl+P, Ctrl+O,
// Ctrl+L, Ctrl+N and Ctrl+F (not with Alt: Ctrl+Alt is AltGr, which types);
// Alt+Left and Alt+Right; Backspace outside a text field. Only key presses
// count: what follows a swallowed press (its character, its release) never
// reaches the browser as a command.
bool isSwallowed(const KeyPress& press);

}  // namespace browser_keys
