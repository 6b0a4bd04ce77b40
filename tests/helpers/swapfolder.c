/* swapfolder.exe PACKAGE FOREIGN SECONDS: what another program of the user
 * can try against the launcher's package. Waits (up to SECONDS) until
 * PACKAGE is held by someone (it cannot be opened for writing), then tries
 * to rename each folder of its path, from its own folder outwards over three
 * levels, to "<name>.swapped"; after the first rename that succeeds it makes
 * the folders again and copies FOREIGN to PACKAGE. Prints one line per try
 * ("rename <folder>: <error>") and "swapped" or "refused"; exits with 0 when
 * it swapped, 2 when every rename was refused, 1 when PACKAGE was never
 * held. */
#include <windows.h>

#include <stdio.h>
#include <wchar.h>

static int isHeld(const wchar_t* path) {
  HANDLE file = CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            NULL, OPEN_EXISTING, 0, NULL);
  if (file != INVALID_HANDLE_VALUE) {
    CloseHandle(file);
    return 0;
  }
  return GetLastError() == ERROR_SHARING_VIOLATION;
}

static void parentOf(wchar_t* path) {
  wchar_t* last = wcsrchr(path, L'\\');
  if (last != NULL) *last = 0;
}

int wmain(int argc, wchar_t** argv) {
  if (argc != 4) return 99;
  const wchar_t* package = argv[1];
  const DWORD deadline = GetTickCount() + (DWORD)_wtoi(argv[3]) * 1000;
  while (!isHeld(package)) {
    if ((LONG)(GetTickCount() - deadline) > 0) {
      printf("never held\n");
      return 1;
    }
    Sleep(2);
  }
  wchar_t folder[MAX_PATH];
  wcsncpy(folder, package, MAX_PATH - 1);
  folder[MAX_PATH - 1] = 0;
  for (int level = 0; level < 3; ++level) {
    parentOf(folder);
    wchar_t moved[MAX_PATH + 16];
    swprintf(moved, MAX_PATH + 16, L"%ls.swapped", folder);
    if (MoveFileW(folder, moved)) {
      printf("rename %ls: 0\n", folder);
      /* The same path again, with another package in it. */
      wchar_t again[MAX_PATH];
      wcsncpy(again, package, MAX_PATH - 1);
      again[MAX_PATH - 1] = 0;
      for (wchar_t* p = again + 3; *p; ++p) {
        if (*p == L'\\') {
          *p = 0;
          CreateDirectoryW(again, NULL);
          *p = L'\\';
        }
      }
      if (!CopyFileW(argv[2], package, FALSE)) printf("copy: %lu\n", GetLastError());
      printf("swapped\n");
      return 0;
    }
    printf("rename %ls: %lu\n", folder, GetLastError());
  }
  printf("refused\n");
  return 2;
}
