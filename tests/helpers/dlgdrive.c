/* dlgdrive.exe COMMAND...   drives a dialog of another process for tests.
 *
 *   wait=TITLE[@SECONDS]  waits for a visible top-level window with that title
 *                         (default 20 s) and makes it the current window
 *   list                  prints every child control: id, class, check state, text
 *   text=ID               prints the text of control ID
 *   click=ID              presses button ID (BM_CLICK, returns once handled)
 *   post=ID               posts WM_COMMAND for ID (for buttons that end a dialog)
 *   settext=ID:TEXT       sets the text of control ID
 *   close                 posts WM_CLOSE to the current window
 *   gone[@SECONDS]        waits until the current window no longer exists
 *   key=VK                posts a key press (WM_KEYDOWN, WM_KEYUP) of virtual key
 *                         VK (decimal, 13 for Enter) to the current window, as
 *                         the keyboard would reach a dialog
 *   sleep=MILLISECONDS    waits
 *   watchpos=ID[@SECONDS] prints "pos N" for each new position of progress bar
 *                         ID, polled every 50 ms until the current window is
 *                         gone (default 120 s)
 *   windows               prints the titles of all visible top-level windows
 *   gaps=TITLE[@SECONDS]  until a window with that title is visible (it becomes
 *                         the current window), polls every 20 ms whether any
 *                         visible top-level window has a title that begins
 *                         with "Quor"; prints "gap MS", the longest time none
 *                         had
 *   answers[@SECONDS]     sends WM_NULL to the current window every 50 ms while
 *                         it is visible (default 120 s), each waited for at
 *                         most 10 s; prints "answers N longest MS": how many
 *                         were answered and the longest one waited
 *
 * Prints one line per result; exits with 1 at the first command that fails. */
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static HWND current;

struct FindData {
  const wchar_t* title;
  HWND found;
};

static BOOL CALLBACK findTopLevel(HWND window, LPARAM param) {
  struct FindData* data = (struct FindData*)param;
  wchar_t title[512];
  if (!IsWindowVisible(window)) return TRUE;
  GetWindowTextW(window, title, 512);
  if (wcscmp(title, data->title) == 0) {
    data->found = window;
    return FALSE;
  }
  return TRUE;
}

static void printUtf8(const wchar_t* text);

static BOOL CALLBACK printTopLevel(HWND window, LPARAM param) {
  (void)param;
  wchar_t title[512], className[128];
  if (!IsWindowVisible(window)) return TRUE;
  GetWindowTextW(window, title, 512);
  GetClassNameW(window, className, 128);
  printf("window class=");
  printUtf8(className);
  printf(" title=");
  printUtf8(title);
  printf("\n");
  return TRUE;
}

static void printUtf8(const wchar_t* text) {
  char buffer[4096];
  int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, buffer, sizeof buffer, NULL, NULL);
  if (n <= 0) buffer[0] = 0;
  /* Line breaks of a control's text are shown as \n so that one control is one line. */
  for (char* p = buffer; *p; ++p) {
    if (*p == '\r') continue;
    if (*p == '\n')
      fputs("\\n", stdout);
    else
      fputc(*p, stdout);
  }
}

static BOOL CALLBACK listChild(HWND child, LPARAM param) {
  (void)param;
  wchar_t className[128], text[2048];
  GetClassNameW(child, className, 128);
  GetWindowTextW(child, text, 2048);
  LRESULT check = SendMessageW(child, BM_GETCHECK, 0, 0);
  printf("control %d class=", GetDlgCtrlID(child));
  printUtf8(className);
  printf(" visible=%d enabled=%d checked=%d text=", IsWindowVisible(child) ? 1 : 0,
         IsWindowEnabled(child) ? 1 : 0, wcscmp(className, L"Button") == 0 ? (int)check : -1);
  printUtf8(text);
  printf("\n");
  return TRUE;
}

static wchar_t* widen(const char* text) {
  int n = MultiByteToWideChar(CP_UTF8, 0, text, -1, NULL, 0);
  wchar_t* wide = (wchar_t*)calloc((size_t)n + 1, sizeof(wchar_t));
  MultiByteToWideChar(CP_UTF8, 0, text, -1, wide, n);
  return wide;
}

/* TITLE[@SECONDS] into `title` and `seconds` (unchanged without "@"). */
static void titleAndSeconds(const char* argument, char (*title)[512], double* seconds) {
  strncpy(*title, argument, sizeof *title - 1);
  (*title)[sizeof *title - 1] = 0;
  char* at = strrchr(*title, '@');
  if (at) {
    *at = 0;
    *seconds = atof(at + 1);
  }
}

static int waitFor(const char* argument) {
  char title[512];
  double seconds = 20;
  titleAndSeconds(argument, &title, &seconds);
  struct FindData data = {widen(title), NULL};
  DWORD deadline = GetTickCount() + (DWORD)(seconds * 1000);
  for (;;) {
    data.found = NULL;
    EnumWindows(findTopLevel, (LPARAM)&data);
    if (data.found) break;
    if ((LONG)(GetTickCount() - deadline) > 0) {
      printf("no window '%s'\n", title);
      return 0;
    }
    Sleep(50);
  }
  current = data.found;
  /* Give the dialog time to finish its initialisation. */
  Sleep(200);
  printf("window '%s'\n", title);
  return 1;
}

static BOOL CALLBACK findLauncherWindow(HWND window, LPARAM param) {
  wchar_t title[512];
  if (!IsWindowVisible(window)) return TRUE;
  GetWindowTextW(window, title, 512);
  if (wcsncmp(title, L"Quor", 4) != 0) return TRUE;
  *(BOOL*)param = TRUE;
  return FALSE;
}

static int watchGaps(const char* argument) {
  char title[512];
  double seconds = 120;
  titleAndSeconds(argument, &title, &seconds);
  struct FindData data = {widen(title), NULL};
  const DWORD start = GetTickCount();
  DWORD lastSeen = start;
  DWORD longest = 0;
  for (;;) {
    data.found = NULL;
    EnumWindows(findTopLevel, (LPARAM)&data);
    const DWORD now = GetTickCount();
    if (data.found) break;
    BOOL any = FALSE;
    EnumWindows(findLauncherWindow, (LPARAM)&any);
    if (any) {
      lastSeen = now;
    } else if (now - lastSeen > longest) {
      longest = now - lastSeen;
    }
    if (now - start > (DWORD)(seconds * 1000)) {
      printf("no window '%s'\n", title);
      return 0;
    }
    Sleep(20);
  }
  current = data.found;
  printf("gap %lu\n", (unsigned long)longest);
  return 1;
}

static HWND control(const char* id) {
  HWND item = GetDlgItem(current, atoi(id));
  if (item == NULL) printf("no control %s\n", id);
  return item;
}

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const char* command = argv[i];
    int ok = 1;
    if (strncmp(command, "wait=", 5) == 0) {
      ok = waitFor(command + 5);
    } else if (strcmp(command, "windows") == 0) {
      EnumWindows(printTopLevel, 0);
    } else if (strncmp(command, "gaps=", 5) == 0) {
      ok = watchGaps(command + 5);
    } else if (!current && strncmp(command, "sleep=", 6) != 0) {
      printf("no current window for %s\n", command);
      ok = 0;
    } else if (strcmp(command, "list") == 0) {
      wchar_t title[512];
      GetWindowTextW(current, title, 512);
      printf("title=");
      printUtf8(title);
      printf("\n");
      EnumChildWindows(current, listChild, 0);
    } else if (strncmp(command, "text=", 5) == 0) {
      HWND item = control(command + 5);
      if ((ok = item != NULL)) {
        wchar_t text[4096];
        GetWindowTextW(item, text, 4096);
        printUtf8(text);
        printf("\n");
      }
    } else if (strncmp(command, "click=", 6) == 0) {
      HWND item = control(command + 6);
      if ((ok = item != NULL)) {
        DWORD_PTR result;
        SendMessageTimeoutW(item, BM_CLICK, 0, 0, SMTO_NORMAL, 5000, &result);
        printf("clicked %s\n", command + 6);
      }
    } else if (strncmp(command, "post=", 5) == 0) {
      int id = atoi(command + 5);
      ok = PostMessageW(current, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                        (LPARAM)GetDlgItem(current, id));
      printf("posted %d\n", id);
    } else if (strncmp(command, "settext=", 8) == 0) {
      char id[16] = {0};
      const char* colon = strchr(command + 8, ':');
      if (colon && colon - (command + 8) < 15) {
        memcpy(id, command + 8, (size_t)(colon - (command + 8)));
        HWND item = control(id);
        if ((ok = item != NULL)) SetWindowTextW(item, widen(colon + 1));
      } else {
        ok = 0;
      }
    } else if (strcmp(command, "close") == 0) {
      ok = PostMessageW(current, WM_CLOSE, 0, 0);
    } else if (strncmp(command, "gone", 4) == 0) {
      double seconds = command[4] == '@' ? atof(command + 5) : 20;
      DWORD deadline = GetTickCount() + (DWORD)(seconds * 1000);
      while (IsWindow(current) && (LONG)(GetTickCount() - deadline) <= 0) Sleep(50);
      ok = !IsWindow(current);
      printf(ok ? "gone\n" : "still there\n");
    } else if (strncmp(command, "key=", 4) == 0) {
      WPARAM key = (WPARAM)atoi(command + 4);
      ok = PostMessageW(current, WM_KEYDOWN, key, 1) &&
           PostMessageW(current, WM_KEYUP, key, 0xC0000001);
      printf("pressed %d\n", (int)key);
    } else if (strncmp(command, "watchpos=", 9) == 0) {
      char id[16] = {0};
      const char* at = strchr(command + 9, '@');
      size_t length = at ? (size_t)(at - (command + 9)) : strlen(command + 9);
      double seconds = at ? atof(at + 1) : 120;
      if (length < 15) memcpy(id, command + 9, length);
      HWND bar = control(id);
      if ((ok = bar != NULL)) {
        DWORD deadline = GetTickCount() + (DWORD)(seconds * 1000);
        DWORD_PTR last = (DWORD_PTR)-1;
        while (IsWindow(current) && (LONG)(GetTickCount() - deadline) <= 0) {
          DWORD_PTR pos = 0;
          if (SendMessageTimeoutW(bar, 0x408 /* PBM_GETPOS */, 0, 0, SMTO_ABORTIFHUNG, 1000,
                                  &pos) &&
              pos != last) {
            printf("pos %lu\n", (unsigned long)pos);
            fflush(stdout);
            last = pos;
          }
          Sleep(50);
        }
      }
    } else if (strcmp(command, "answers") == 0 || strncmp(command, "answers@", 8) == 0) {
      double seconds = command[7] == '@' ? atof(command + 8) : 120;
      DWORD deadline = GetTickCount() + (DWORD)(seconds * 1000);
      DWORD longest = 0;
      unsigned answered = 0;
      while (IsWindow(current) && IsWindowVisible(current) &&
             (LONG)(GetTickCount() - deadline) <= 0) {
        DWORD_PTR result = 0;
        const DWORD sent = GetTickCount();
        const BOOL got =
            SendMessageTimeoutW(current, WM_NULL, 0, 0, SMTO_BLOCK, 10000, &result) != 0;
        const DWORD waited = GetTickCount() - sent;
        if (got) answered++;
        /* A window destroyed meanwhile answers nothing, without being hung. */
        if ((got || IsWindow(current)) && waited > longest) longest = waited;
        Sleep(50);
      }
      printf("answers %u longest %lu\n", answered, (unsigned long)longest);
    } else if (strncmp(command, "sleep=", 6) == 0) {
      Sleep((DWORD)atoi(command + 6));
    } else {
      printf("unknown command %s\n", command);
      ok = 0;
    }
    fflush(stdout);
    if (!ok) return 1;
  }
  return 0;
}
