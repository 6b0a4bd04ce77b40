/* limited.exe PROGRAM [ARGUMENTS...]: starts PROGRAM with the limited token
   linked to this process's elevated one, the token a user's own session
   has under UAC (a standard user's double-click), waits for it and ends
   with its exit code. Its own failures end with 9009 and a line on stderr. */
#include <windows.h>

#include <stdio.h>

/* The command line after this program's own name. */
static wchar_t* argumentsAfterProgram(wchar_t* line) {
  if (*line == L'"') {
    for (++line; *line != L'\0' && *line != L'"'; ++line) {
    }
    if (*line == L'"') ++line;
  } else {
    while (*line != L'\0' && *line != L' ' && *line != L'\t') ++line;
  }
  while (*line == L' ' || *line == L'\t') ++line;
  return line;
}

static int failed(const char* call) {
  fprintf(stderr, "limited: %s failed with %lu\n", call, GetLastError());
  return 9009;
}

int wmain(void) {
  wchar_t* command = argumentsAfterProgram(GetCommandLineW());
  HANDLE token = NULL;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
    return failed("OpenProcessToken");
  }
  TOKEN_LINKED_TOKEN linked;
  DWORD size = 0;
  if (!GetTokenInformation(token, TokenLinkedToken, &linked, sizeof linked, &size)) {
    return failed("GetTokenInformation(TokenLinkedToken)");
  }
  HANDLE primary = NULL;
  if (!DuplicateTokenEx(linked.LinkedToken, MAXIMUM_ALLOWED, NULL, SecurityImpersonation,
                        TokenPrimary, &primary)) {
    return failed("DuplicateTokenEx");
  }
  STARTUPINFOW startup;
  ZeroMemory(&startup, sizeof startup);
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process;
  if (!CreateProcessAsUserW(primary, NULL, command, NULL, NULL, FALSE, 0, NULL, NULL, &startup,
                            &process)) {
    return failed("CreateProcessAsUserW");
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 9009;
  GetExitCodeProcess(process.hProcess, &code);
  return (int)code;
}
