#include "platform/security.h"

#include <sddl.h>

#include "platform/sys_error.h"
#include "platform/tstrings_win.h"
#include "platform/win_handles.h"

std::string sidText(PSID sid) {
  LPWSTR text = nullptr;
  if (!ConvertSidToStringSidW(sid, &text)) {
    VEX_THROW_SYS(SYS_API(ConvertSidToStringSidW), "ConvertSidToStringSidW failed", GetLastError());
  }
  AutoLocalMemory holder(text);
  return tstrings::toUtf8(text);
}

std::vector<BYTE> processUserSid() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
    VEX_THROW_SYS(SYS_API(OpenProcessToken), "OpenProcessToken failed", GetLastError());
  }
  AutoHandle holder(token);
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<BYTE> buffer(size != 0 ? size : sizeof(TOKEN_USER));
  if (!GetTokenInformation(token, TokenUser, buffer.data(), static_cast<DWORD>(buffer.size()),
                           &size)) {
    VEX_THROW_SYS(SYS_API(GetTokenInformation), "GetTokenInformation(TokenUser) failed",
                  GetLastError());
  }
  PSID user = reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid;
  std::vector<BYTE> sid(GetLengthSid(user));
  if (!CopySid(static_cast<DWORD>(sid.size()), sid.data(), user)) {
    VEX_THROW_SYS(SYS_API(CopySid), "CopySid failed", GetLastError());
  }
  return sid;
}
