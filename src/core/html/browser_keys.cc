/*
 * Judges one key press from its own fields and keeps nothing between calls, so the order of
 * presses never matters.
 */
#include "core/html/browser_keys.h"

namespace browser_keys {

bool isSwallowed(const KeyPress& press) {
  // Alt+Left arrives as kSysKeyDown, not kKeyDown, so both messages have to pass this test.
  if (press.message != kKeyDown && press.message != kSysKeyDown) return false;
  switch (press.key) {
    case kF5:
    case kBrowserBack:
    case kBrowserForward:
    case kBrowserRefresh:
    case kBrowserSearch:
      return true;
    case kBack:
      return !press.inEditField && !press.control && !press.alt;
    case kLeft:
    case kRight:
      return press.alt && !press.control;
    case 'R':
    case 'P':
    case 'O':
    case 'L':
    case 'N':
    case 'F':
      return press.control && !press.alt;
    default:
      return false;
  }
}

}  // namespace browser_keys
