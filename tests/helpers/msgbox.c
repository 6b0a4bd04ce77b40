/* msgbox.exe TITLE TEXT: shows a message box with OK and Cancel and exits
 * with the button pressed (1 OK, 2 Cancel). The harness's own test dialog. */
#include <windows.h>

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) return 99;
  return MessageBoxW(NULL, argv[2], argv[1], MB_OKCANCEL | MB_ICONINFORMATION);
}
