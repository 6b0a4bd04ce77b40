/*
 * Reads security identifiers and access lists from Windows and turns them into text and plain
 * facts. sidText does each conversion of a SID to text, for the process's user as well as for a
 * file's owner and entries. A failing system call ends in an exception, so a caller never gets
 * facts that are half filled.
 */
#include "platform/security.h"

#include <aclapi.h>
#include <sddl.h>

#include "platform/sys_error.h"
#include "platform/tstrings_win.h"
#include "platform/win_handles.h"

std::string sidText(PSID sid) {
  LPWSTR text = nullptr;
  if (!ConvertSidToStringSidW(sid, &text)) {
    VEX_THROW_SYS(SYS_API(ConvertSidToStringSidW), "ConvertSidToStringSidW failed", GetLastError());
  }
  // Windows allocates the text with LocalAlloc; the holder frees it after the conversion, also
  // when that throws.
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
  // Expected to fail: it just reports the size needed. If it reports none, the buffer gets the
  // size of the bare structure and the second call supplies the error.
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<BYTE> buffer(size != 0 ? size : sizeof(TOKEN_USER));
  if (!GetTokenInformation(token, TokenUser, buffer.data(), static_cast<DWORD>(buffer.size()),
                           &size)) {
    VEX_THROW_SYS(SYS_API(GetTokenInformation), "GetTokenInformation(TokenUser) failed",
                  GetLastError());
  }
  PSID user = reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid;
  // User.Sid points into `buffer`, which dies on return, so the SID is copied into a vector of its
  // own.
  std::vector<BYTE> sid(GetLengthSid(user));
  if (!CopySid(static_cast<DWORD>(sid.size()), sid.data(), user)) {
    VEX_THROW_SYS(SYS_API(CopySid), "CopySid failed", GetLastError());
  }
  return sid;
}

FileSecurityFacts fileSecurityFacts(HANDLE file) {
  FileSecurityFacts facts;
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(file, &info)) {
    VEX_THROW_SYS(SYS_API(GetFileInformationByHandle), "GetFileInformationByHandle failed",
                  GetLastError());
  }
  facts.reparsePoint = (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;

  PSID owner = nullptr;
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  // Returns its error code directly, so GetLastError is not used here. `owner` and `dacl` point
  // into `descriptor` and are valid as long as `holder` keeps it.
  const DWORD result =
      GetSecurityInfo(file, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                      &owner, nullptr, &dacl, nullptr, &descriptor);
  if (result != ERROR_SUCCESS) {
    VEX_THROW_SYS(SYS_API(GetSecurityInfo), "GetSecurityInfo failed", result);
  }
  AutoLocalMemory holder(descriptor);
  if (owner != nullptr) facts.owner = sidText(owner);
  // No list at all means full access for everyone, an empty list access for nobody. Both leave
  // `entries` empty, so this flag has to tell them apart.
  facts.hasAccessList = dacl != nullptr;
  for (DWORD i = 0; dacl != nullptr && i < dacl->AceCount; ++i) {
    void* ace = nullptr;
    if (!GetAce(dacl, i, &ace)) VEX_THROW_SYS(SYS_API(GetAce), "GetAce failed", GetLastError());
    const auto* header = static_cast<const ACE_HEADER*>(ace);
    AccessEntry entry;
    entry.inheritOnly = (header->AceFlags & INHERIT_ONLY_ACE) != 0;
    switch (header->AceType) {
      case ACCESS_ALLOWED_ACE_TYPE:
      case ACCESS_ALLOWED_CALLBACK_ACE_TYPE: {
        // Both share this layout.
        auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
        entry.mask = allowed->Mask;
        // SidStart is the first part of a SID stored inside the entry, so its address serves as
        // the PSID.
        entry.sid = sidText(&allowed->SidStart);
        break;
      }
      // Object entries may hold GUIDs before the SID, which shifts its place. The mask is read and
      // the SID is marked unknown.
      case ACCESS_ALLOWED_OBJECT_ACE_TYPE:
      case ACCESS_ALLOWED_CALLBACK_OBJECT_ACE_TYPE:
        entry.mask = static_cast<ACCESS_ALLOWED_OBJECT_ACE*>(ace)->Mask;
        entry.sidKnown = false;
        break;
      default:  // entries that deny or audit
        entry.allows = false;
        break;
    }
    facts.entries.push_back(entry);
  }
  return facts;
}

std::string processUserSidText() {
  // The vector owns the bytes and must live until sidText has read them.
  std::vector<BYTE> user = processUserSid();
  return sidText(user.data());
}
