/*
 * Reads who owns an open file or folder and who may write it, and turns that into a reason for
 * distrust, empty when there is none. fileSecurityFacts gathers owner and entries as SID text,
 * untrustedReason hands them to file_trust together with the running user and adds link checks,
 * and untrustedFoldersReason repeats this upwards, folder by folder, until a protected root. The
 * readers of SIDs and facts throw when a system call fails; untrustedReason catches that and
 * returns the message, so unreadable rights count as distrust. While a ScopedWineOwners lives, the
 * shared wineOwners flag decides whether the facts are translated.
 */
#include "platform/security.h"

#include <aclapi.h>
#include <sddl.h>
#include <shlobj.h>

#include <algorithm>

#include "core/base/log.h"
#include "platform/final_path.h"
#include "platform/sys_error.h"
#include "platform/tstrings_win.h"
#include "platform/win_handles.h"

namespace {

bool wineOwners = false;

// The account Wine names as the owner of what the prefix's Unix user made.
const std::string& prefixAccount() {
  // Read once and kept for the life of the process; if the read throws, the next call tries again.
  static const std::string account = processUserSidText();
  return account;
}

// One step only: S-1-5-7 becomes the process's user and must not go on to become Administrators,
// so the order of the tests and the else matter.
void translateWineOwner(std::string& sid) {
  if (sid == prefixAccount()) {
    sid = well_known_sid::kAdministrators;
  } else if (sid == well_known_sid::kAnonymousLogon) {
    sid = prefixAccount();
  }
}

std::wstring fullPath(const std::string& path) {
  const std::wstring wide = tstrings::toUtf16(path);
  // With no buffer the call returns the size including the NUL, with one it returns the length
  // without it. A length not below the size means the path grew between the two calls; then, as on
  // failure, the path is returned as given.
  const DWORD size = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  std::wstring full(size, L'\0');
  const DWORD length = size != 0 ? GetFullPathNameW(wide.c_str(), size, &full[0], nullptr) : 0;
  if (length == 0 || length >= size) return wide;
  // Drops the NUL, then trailing backslashes, so that "C:\a\" and "C:\a" compare alike; "C:\",
  // three characters long, keeps its own.
  full.resize(length);
  while (full.size() > 3 && full.back() == L'\\') full.pop_back();
  return full;
}

// The folders the system keeps for itself, by their full paths.
std::vector<std::wstring> protectedRoots() {
  std::vector<std::wstring> roots;
  for (int folder :
       {CSIDL_COMMON_APPDATA, CSIDL_PROGRAM_FILES, CSIDL_PROGRAM_FILESX86, CSIDL_WINDOWS}) {
    wchar_t path[MAX_PATH];
    // A folder the system cannot name is left out, so the walk upwards judges more folders, not
    // fewer.
    if (SUCCEEDED(SHGetFolderPathW(nullptr, folder, nullptr, SHGFP_TYPE_CURRENT, path))) {
      roots.push_back(fullPath(tstrings::toUtf8(path)));
    }
  }
  return roots;
}

// The folder above `path`, or empty at the root of a volume (C:\) or of a
// share (\\server\share).
std::wstring parentOf(const std::wstring& path) {
  if (path.size() <= 3) return std::wstring();
  // In "\\server\share" no backslash follows the one after the server, so it is a root;
  // "\\server\share\a" has one more and yields "\\server\share".
  if (path.rfind(L"\\\\", 0) == 0) {
    const std::size_t server = path.find(L'\\', 2);
    if (server == std::wstring::npos || path.find(L'\\', server + 1) == std::wstring::npos) {
      return std::wstring();
    }
  }
  const std::size_t slash = path.find_last_of(L'\\');
  if (slash == std::wstring::npos || slash < 2) return std::wstring();
  std::wstring parent = path.substr(0, slash);
  // "C:\a" is cut to "C:", which Windows reads as the current folder of that drive, so the
  // backslash goes back on.
  if (parent.size() == 2 && parent[1] == L':') parent += L'\\';
  return parent;
}

}  // namespace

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
  // Expected to fail: it only reports the size needed. If it reports none, the second call fails
  // in turn and its error is thrown.
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<BYTE> buffer(size != 0 ? size : sizeof(TOKEN_USER));
  if (!GetTokenInformation(token, TokenUser, buffer.data(), static_cast<DWORD>(buffer.size()),
                           &size)) {
    VEX_THROW_SYS(SYS_API(GetTokenInformation), "GetTokenInformation(TokenUser) failed",
                  GetLastError());
  }
  // Points into buffer, so the SID is copied out before buffer goes away.
  PSID user = reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid;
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
  facts.names = info.nNumberOfLinks;

  PSID owner = nullptr;
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  // Returns its error code directly instead of through GetLastError. owner and dacl point into
  // descriptor, which holder must keep until the loop is done.
  const DWORD result =
      GetSecurityInfo(file, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                      &owner, nullptr, &dacl, nullptr, &descriptor);
  if (result != ERROR_SUCCESS) {
    VEX_THROW_SYS(SYS_API(GetSecurityInfo), "GetSecurityInfo failed", result);
  }
  AutoLocalMemory holder(descriptor);
  if (owner != nullptr) facts.owner = sidText(owner);
  if (wineOwners) translateWineOwner(facts.owner);
  // No access list at all grants everyone full access, while an empty one grants nothing, so the
  // two must stay apart.
  facts.hasAccessList = dacl != nullptr;
  for (DWORD i = 0; dacl != nullptr && i < dacl->AceCount; ++i) {
    void* ace = nullptr;
    if (!GetAce(dacl, i, &ace)) VEX_THROW_SYS(SYS_API(GetAce), "GetAce failed", GetLastError());
    const auto* header = static_cast<const ACE_HEADER*>(ace);
    AccessEntry entry;
    // Such an entry applies only to what is created below, not to this object.
    entry.inheritOnly = (header->AceFlags & INHERIT_ONLY_ACE) != 0;
    switch (header->AceType) {
      case ACCESS_ALLOWED_ACE_TYPE:
      case ACCESS_ALLOWED_CALLBACK_ACE_TYPE: {
        // Both share this layout.
        auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
        entry.mask = allowed->Mask;
        entry.sid = sidText(&allowed->SidStart);
        if (wineOwners) translateWineOwner(entry.sid);
        break;
      }
      case ACCESS_ALLOWED_OBJECT_ACE_TYPE:
      case ACCESS_ALLOWED_CALLBACK_OBJECT_ACE_TYPE:
        // Optional GUIDs may precede the SID in these entries, so its place varies; it is marked
        // unknown rather than read from the wrong offset.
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
  std::vector<BYTE> user = processUserSid();
  return sidText(user.data());
}

bool processIsElevated() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
    LOG_LAST_ERROR("OpenProcessToken");
    return false;
  }
  AutoHandle holder(token);
  TOKEN_ELEVATION elevation{};
  DWORD size = 0;
  if (!GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size)) {
    LOG_LAST_ERROR("GetTokenInformation(TokenElevation)");
    return false;
  }
  return elevation.TokenIsElevated != 0;
}

std::string trustedRunningUser() {
  return processIsElevated() ? std::string() : processUserSidText();
}

std::string untrustedReason(HANDLE handle, const std::string& path, file_trust::Role role) {
  try {
    FileSecurityFacts facts = fileSecurityFacts(handle);
    // A handle opened through a link describes the link's target, whereas this call describes the
    // link itself. If it fails, the facts from the handle stand.
    const DWORD attributes = GetFileAttributesW(tstrings::toUtf16(path).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
      facts.reparsePoint = true;
    }
    std::string reason = file_trust::untrustedReason(facts, role, trustedRunningUser());
    // Wine reports no link to a file as a reparse point, but names where it
    // led.
    if (reason.empty() && !isReachedByItsName(handle, fullPath(path))) {
      reason = "it is reached through a link (it is " +
               tstrings::toUtf8(withoutPrefix(finalPath(handle))) + ")";
    }
    return reason;
  } catch (const std::exception& e) {
    return e.what();  // rights that cannot be read cannot be trusted
  }
}

std::string untrustedFoldersReason(const std::string& folder, file_trust::Role role,
                                   HeldFolders& held) {
  const std::vector<std::wstring> roots = protectedRoots();
  // Collected apart from held, so that an early return closes these handles and leaves the
  // caller's list as it was.
  HeldFolders opened;
  for (std::wstring path = fullPath(folder); !path.empty(); path = parentOf(path)) {
    // The root itself is neither opened nor judged: for C:\Windows\a\b, b and a are judged and the
    // walk stops at C:\Windows. A folder that is a root passes at once.
    if (parentOf(path).empty() ||
        std::any_of(roots.begin(), roots.end(),
                    [&](const std::wstring& root) { return samePath(root, path); })) {
      break;
    }
    const std::string text = tstrings::toUtf8(path);
    // Leaving out FILE_SHARE_DELETE is what blocks renaming and removal while the handle is open.
    // Backup semantics are needed to open a folder, and the reparse flag opens a link itself
    // instead of following it.
    AutoHandle handle(CreateFileW(path.c_str(), READ_CONTROL | FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                  nullptr));
    if (!isValidHandle(handle.get())) {
      return text + " cannot be opened: " + sysErrorText(GetLastError());
    }
    const std::string reason = untrustedReason(handle.get(), text, role);
    if (!reason.empty()) return text + ": " + reason;
    opened.push_back(std::move(handle));
    // Only the first folder is judged by the caller's role.
    role = file_trust::Role::kFolderAbove;
  }
  for (AutoHandle& handle : opened) held.push_back(std::move(handle));
  return std::string();
}

std::string untrustedFileReason(HANDLE file, const std::string& path, HeldFolders& held) {
  const std::string reason = untrustedReason(file, path, file_trust::Role::kFile);
  if (!reason.empty()) return reason;
  const std::wstring parent = parentOf(fullPath(path));
  // The file's own handle is not added to held; keeping it open is up to the caller.
  if (parent.empty()) return std::string();
  return untrustedFoldersReason(tstrings::toUtf8(parent), file_trust::Role::kFolderAbove, held);
}

// Saves the earlier setting, so scopes can nest as long as they end in reverse order.
ScopedWineOwners::ScopedWineOwners(bool on) : before_(wineOwners) { wineOwners = on; }
ScopedWineOwners::~ScopedWineOwners() { wineOwners = before_; }
