// deploy.dll: stands in for the product's deploy library in tests. It answers
// the four queries of RegisterDeployEx as a test asks and records every
// request it receives.
//
// Answers come from HKLM\SOFTWARE\QuorTestDouble\Deploy (the library's own
// registry view): "Answer<q>" (a DWORD read as a signed number; default 1
// for query 1, content enabled, and 0 for the others) and "Fail<q>" (non-zero:
// the call itself fails, returning 0). Each request is appended to
// "<the library's path>.requests" as one line:
//   query=<q> days=<d> bytes=<the 44 request bytes in hexadecimal>
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "ui/deploy_query.h"

namespace {

HMODULE self() {
  HMODULE module = nullptr;
  GetModuleHandleExW(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
      reinterpret_cast<LPCWSTR>(&self), &module);
  return module;
}

DWORD setting(const wchar_t* name, DWORD fallback) {
  DWORD value = 0;
  DWORD size = sizeof value;
  if (RegGetValueW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\QuorTestDouble\\Deploy", name, RRF_RT_REG_DWORD,
                   nullptr, &value, &size) != ERROR_SUCCESS) {
    return fallback;
  }
  return value;
}

void record(int query, const DeployQueryRequest& request) {
  wchar_t path[MAX_PATH + 16];
  const DWORD length = GetModuleFileNameW(self(), path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return;
  wcscat(path, L".requests");
  char line[256];
  int used = std::snprintf(line, sizeof line, "query=%d days=%u bytes=", query,
                           static_cast<unsigned>(request.days));
  const auto* bytes = reinterpret_cast<const unsigned char*>(&request);
  for (std::size_t i = 0; i < sizeof request && used < 240; ++i) {
    used += std::snprintf(line + used, sizeof line - used, "%02x", bytes[i]);
  }
  used += std::snprintf(line + used, sizeof line - used, "\r\n");
  HANDLE file =
      CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(file, line, static_cast<DWORD>(used), &written, nullptr);
  CloseHandle(file);
}

}  // namespace

extern "C" __declspec(dllexport) int __cdecl RegisterDeployEx(DeployQueryRequest* request,
                                                              DeployQueryResponse* response) {
  if (request == nullptr || response == nullptr || response->count < 1 ||
      response->results == nullptr) {
    return 0;
  }
  const int query = request->queryStatus      ? 1
                    : request->queryDecisions ? 2
                    : request->clearDecisions ? 3
                    : request->resetDecisions ? 4
                                              : 0;
  record(query, *request);
  if (query == 0) return 0;
  wchar_t name[16];
  _snwprintf(name, 16, L"Fail%d", query);
  if (setting(name, 0) != 0) return 0;
  _snwprintf(name, 16, L"Answer%d", query);
  response->results[0].answer = static_cast<int32_t>(setting(name, query == 1 ? 1 : 0));
  return 1;
}
