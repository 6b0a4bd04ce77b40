/* holdfile.exe PATH SECONDS READY: opens PATH (creating it when missing) for
 * reading and writing without sharing, creates the file READY once it holds
 * PATH, keeps it for SECONDS and exits with 0; 1 when PATH cannot be opened.
 * Another program that opens PATH meanwhile meets a sharing violation. */
#include <windows.h>

#include <stdio.h>
#include <wchar.h>

int wmain(int argc, wchar_t** argv) {
  if (argc != 4) return 99;
  HANDLE held = CreateFileW(argv[1], GENERIC_READ | GENERIC_WRITE, 0, NULL, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, NULL);
  if (held == INVALID_HANDLE_VALUE) {
    printf("cannot open: error %lu\n", GetLastError());
    return 1;
  }
  HANDLE ready = CreateFileW(argv[3], GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
  if (ready != INVALID_HANDLE_VALUE) CloseHandle(ready);
  Sleep((DWORD)_wtoi(argv[2]) * 1000);
  CloseHandle(held);
  return 0;
}
