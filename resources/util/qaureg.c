/* Stand-in for the updater's registration program, installed by the updater
 * test package. It appends one line to "<its own path>.starts":
 *
 *   pid=<process id> args=<command line after the program>
 *
 * (UTF-8) and ends with the number in the DWORD "RegisterAnswer" of
 * HKLM\SOFTWARE\QuorTestDouble\Updater (32-bit view), 0 without one. */
#include <windows.h>

#include <stdio.h>
#include <wchar.h>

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
  wchar_t line[4096];
  _snwprintf(line, 4095, L"pid=%lu args=%ls\r\n", GetCurrentProcessId(),
             argumentsOf(GetCommandLineW()));
  line[4095] = 0;
  char bytes[3 * 4096];
  int size = WideCharToMultiByte(CP_UTF8, 0, line, -1, bytes, sizeof(bytes), NULL, NULL);
  if (size <= 1) return;
  HANDLE file = CreateFileW(path, FILE_APPEND_DATA, 0, NULL, OPEN_ALWAYS, 0, NULL);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(file, bytes, (DWORD)(size - 1), &written, NULL);
  CloseHandle(file);
}

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE previous, PWSTR commandLine, int show) {
  (void)instance;
  (void)previous;
  (void)commandLine;
  (void)show;
  record();
  DWORD answer = 0;
  DWORD size = sizeof answer;
  HKEY key = NULL;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\QuorTestDouble\\Updater", 0,
                    KEY_QUERY_VALUE | KEY_WOW64_32KEY, &key) == ERROR_SUCCESS) {
    if (RegQueryValueExW(key, L"RegisterAnswer", NULL, NULL, (BYTE*)&answer, &size) !=
        ERROR_SUCCESS) {
      answer = 0;
    }
    RegCloseKey(key);
  }
  return (int)answer;
}
