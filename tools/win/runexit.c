/* runexit.exe [--timeout=SECONDS] PROGRAM [ARGUMENTS...]
 *
 * Runs PROGRAM with the rest of this program's command line and prints its
 * full 32-bit exit code, which Wine cuts to 8 bits on the way to the shell:
 *     exit code: -80 (0xFFFFFFB0)
 * Exits with 0 when the program ran, 2 when it could not be started and 3
 * when it was ended after the time-out. */
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <wchar.h>

/* Skips one command-line token (with the quoting rules of the C runtime). */
static const wchar_t* skipToken(const wchar_t* p) {
  int quoted = 0;
  while (*p == L' ' || *p == L'\t') ++p;
  for (; *p; ++p) {
    if (*p == L'"') {
      quoted = !quoted;
    } else if (!quoted && (*p == L' ' || *p == L'\t')) {
      break;
    }
  }
  while (*p == L' ' || *p == L'\t') ++p;
  return p;
}

int main(void) {
  const wchar_t* rest = skipToken(GetCommandLineW());
  DWORD timeout = INFINITE;
  if (wcsncmp(rest, L"--timeout=", 10) == 0) {
    timeout = (DWORD)wcstoul(rest + 10, NULL, 10) * 1000u;
    rest = skipToken(rest);
  }
  if (*rest == 0) {
    fprintf(stderr, "usage: runexit.exe [--timeout=SECONDS] PROGRAM [ARGUMENTS...]\n");
    return 2;
  }
  size_t length = wcslen(rest);
  wchar_t* commandLine = (wchar_t*)calloc(length + 1, sizeof(wchar_t));
  if (commandLine == NULL) return 2;
  wcscpy(commandLine, rest);

  STARTUPINFOW startup;
  PROCESS_INFORMATION info;
  ZeroMemory(&startup, sizeof startup);
  startup.cb = sizeof startup;
  /* Wine now and then fails a start under load with ERROR_INTERNAL_ERROR
   * (1359) before the program runs at all: that start is tried again, and
   * said on standard error. */
  BOOL started = FALSE;
  DWORD error = 0;
  for (int attempt = 0; attempt < 3 && !started; ++attempt) {
    if (attempt > 0) {
      fprintf(stderr, "runexit: start failed with error 1359, trying again\n");
      Sleep(500);
    }
    started = CreateProcessW(NULL, commandLine, NULL, NULL, FALSE, 0, NULL, NULL, &startup, &info);
    error = started ? 0 : GetLastError();
    if (!started && error != ERROR_INTERNAL_ERROR) break;
  }
  if (!started) {
    fprintf(stderr, "runexit: cannot start %ls: error %lu\n", rest, error);
    return 2;
  }
  CloseHandle(info.hThread);
  if (WaitForSingleObject(info.hProcess, timeout) != WAIT_OBJECT_0) {
    TerminateProcess(info.hProcess, 1);
    printf("exit code: timeout\n");
    fflush(stdout);
    return 3;
  }
  DWORD code = 0;
  GetExitCodeProcess(info.hProcess, &code);
  CloseHandle(info.hProcess);
  printf("exit code: %ld (0x%08lX)\n", (long)(LONG)code, (unsigned long)code);
  fflush(stdout);
  return 0;
}
