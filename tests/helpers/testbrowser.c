/* A stand-in for a web browser. Copied under a browser's file name, it
 * appends one line to "<its own path>.starts" once its window is up:
 *
 *   pid=<process id> user=<account> args=<command line after the program>
 *
 * (UTF-8), then runs until its window closes. The window closes on
 * WM_CLOSE; built with IGNORE_CLOSE (testbrowser-stubborn.exe) it ignores
 * WM_CLOSE, so only termination ends it. With "--exit" it records its start
 * and ends at once.
 *
 * Built with RECORD_ONLY (recordargs.exe) it stands in for any program a
 * test wants to see started, such as msiexec.exe: it records its start and
 * ends at once with the number in "<its own path>.exitcode" (0 without
 * one); with "hang" there, it never ends (a program that hangs). Several
 * numbers there are the answers of its starts in turn, the last one
 * answering every later start. */
#include <windows.h>

#include <stdio.h>
#include <string.h>
#include <wchar.h>

#ifndef RECORD_ONLY
static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CLOSE:
#ifdef IGNORE_CLOSE
      return 0;
#else
      DestroyWindow(window);
      return 0;
#endif
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}
#endif

/* The command line without the program, as the system gives it. */
static const wchar_t* argumentsOf(const wchar_t* line) {
  int quoted = 0;
  while (*line && (quoted || (*line != L' ' && *line != L'\t'))) {
    if (*line == L'"') quoted = !quoted;
    ++line;
  }
  while (*line == L' ' || *line == L'\t') ++line;
  return line;
}

static void record(void) {
  wchar_t path[MAX_PATH + 16];
  DWORD length = GetModuleFileNameW(NULL, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return;
  wcscat(path, L".starts");
  wchar_t user[256] = L"?";
  DWORD userSize = 256;
  GetUserNameW(user, &userSize);
  wchar_t line[8192];
  _snwprintf(line, 8191, L"pid=%lu user=%ls args=%ls\r\n", GetCurrentProcessId(), user,
             argumentsOf(GetCommandLineW()));
  line[8191] = 0;
  char bytes[3 * 8192];
  int size = WideCharToMultiByte(CP_UTF8, 0, line, -1, bytes, sizeof(bytes), NULL, NULL);
  if (size <= 1) return;
  /* Several copies may start at once: retry while another holds the file. */
  for (int attempt = 0; attempt < 200; ++attempt) {
    HANDLE file = CreateFileW(path, FILE_APPEND_DATA, 0, NULL, OPEN_ALWAYS, 0, NULL);
    if (file != INVALID_HANDLE_VALUE) {
      DWORD written = 0;
      WriteFile(file, bytes, (DWORD)(size - 1), &written, NULL);
      CloseHandle(file);
      return;
    }
    Sleep(10);
  }
}

#ifdef RECORD_ONLY
static int exitCodeToGive(void) {
  wchar_t path[MAX_PATH + 16];
  DWORD length = GetModuleFileNameW(NULL, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return 0;
  wcscat(path, L".exitcode");
  FILE* file = _wfopen(path, L"r");
  if (file == NULL) return 0;
  int code = 0;
  char word[8] = "";
  if (fscanf(file, "%d", &code) != 1) {
    code = 0;
    if (fscanf(file, "%7s", word) == 1 && strcmp(word, "hang") == 0) {
      fclose(file);
      for (;;) Sleep(INFINITE);
    }
  }
  /* This start's number: one line per start so far, this one's included. */
  int starts = 0;
  path[length] = 0;
  wcscat(path, L".starts");
  FILE* recorded = _wfopen(path, L"rb");
  if (recorded != NULL) {
    int c;
    while ((c = fgetc(recorded)) != EOF) starts += c == '\n';
    fclose(recorded);
  }
  int next = 0;
  for (int n = 1; n < starts && fscanf(file, "%d", &next) == 1; ++n) code = next;
  fclose(file);
  return code;
}

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE previous, PWSTR commandLine, int show) {
  (void)instance;
  (void)previous;
  (void)commandLine;
  (void)show;
  record();
  return exitCodeToGive();
}
#else
int WINAPI wWinMain(HINSTANCE instance, HINSTANCE previous, PWSTR commandLine, int show) {
  (void)previous;
  (void)show;
  if (wcsstr(commandLine, L"--exit") != NULL) {
    record();
    return 0;
  }
  WNDCLASSW windowClass = {0};
  windowClass.lpfnWndProc = windowProc;
  windowClass.hInstance = instance;
  windowClass.lpszClassName = L"QuorTestBrowser";
  RegisterClassW(&windowClass);
  HWND window = CreateWindowW(L"QuorTestBrowser", L"Test browser", WS_OVERLAPPEDWINDOW, 10, 10, 300,
                              200, NULL, NULL, instance, NULL);
  if (window == NULL) return 2;
  ShowWindow(window, SW_SHOWNOACTIVATE);
  record();
  MSG message;
  while (GetMessageW(&message, NULL, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return 0;
}
#endif
