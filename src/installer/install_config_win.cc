#include "installer/install_config_win.h"

#include <aclapi.h>
#include <sddl.h>
#include <shellapi.h>

#include <memory>

#include "core/base/log.h"
#include "core/settings/file_name.h"
#include "core/settings/parser.h"
#include "core/settings/settings_error.h"
#include "platform/resources.h"
#include "platform/security.h"
#include "platform/sys_error.h"
#include "platform/tstrings_win.h"
#include "platform/win_handles.h"

namespace install_config {
namespace {

// wchar_t is 16 bits wide on Windows, so the UTF-16 units can be taken over as they are.
std::wstring widePath(const settings_impl::FileName& name) {
  const std::u16string& wide = name.widePath();
  return std::wstring(reinterpret_cast<const wchar_t*>(wide.data()), wide.size());
}

bool isMissing(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

}  // namespace

WindowsConfigPlatform::WindowsConfigPlatform(HINSTANCE instance) : instance_(instance) {}

bool WindowsConfigPlatform::splitCommandLine(const std::u16string& commandLine,
                                             std::vector<std::string>& arguments) {
  const std::wstring line(commandLine.begin(), commandLine.end());
  int count = 0;
  LPWSTR* argv = CommandLineToArgvW(line.c_str(), &count);
  if (argv == nullptr) {
    LOG_LAST_ERROR("CommandLineToArgvW");
    return false;
  }
  // The pointers and the strings are one block, freed as a whole, so it must outlive the loop
  // below.
  AutoLocalMemory holder(argv);
  arguments.clear();
  for (int i = 0; i < count; ++i) arguments.push_back(tstrings::toUtf8(argv[i]));
  return true;
}

std::string WindowsConfigPlatform::loadString(unsigned id) {
  return StringResource(id, instance_).string();
}

void WindowsConfigPlatform::showErrorBox(const std::string& text, const std::string& title) {
  MessageBoxW(nullptr, tstrings::toUtf16(text).c_str(), tstrings::toUtf16(title).c_str(),
              MB_ICONERROR);
}

int WindowsConfigPlatform::readRuntimeConfigFile(const std::string& path, std::string& bytes) {
  try {
    const settings_impl::FileName name = settings_impl::FileName(path).canonical();
    // Without the flag for backup semantics CreateFileW refuses a folder, so a folder ends as
    // kCannotOpenFile.
    AutoHandle file(CreateFileW(widePath(name).c_str(), GENERIC_READ | READ_CONTROL,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!isValidHandle(file.get())) {
      const DWORD error = GetLastError();
      // A missing file is an ordinary case and is not logged.
      if (!isMissing(error)) LOG_FAILED_CALL("CreateFileW(" + path + ")", sysErrorText(error));
      return settings::kCannotOpenFile;
    }

    const std::string reason =
        untrustedFileReason(fileSecurityFacts(file.get()), processUserSidText());
    if (!reason.empty()) {
      QLOGF(Error, "The runtime configuration file %s is not read: %s", path.c_str(),
            reason.c_str());
      return 305;
    }

    const std::size_t limit = settings_impl::PlainTextFileConfigParser::kMaxFileSize;
    std::string content(limit, '\0');
    std::size_t total = 0;
    while (total < limit) {
      DWORD read = 0;
      if (!ReadFile(file.get(), &content[total], static_cast<DWORD>(limit - total), &read,
                    nullptr)) {
        LOG_LAST_ERROR("ReadFile(" + path + ")");
        return settings::kReadError;
      }
      if (read == 0) break;
      total += read;
    }
    // A full buffer counts as too large, because the loop stops there without knowing whether more
    // follows: with a limit of 1048576, a file of 1048575 bytes is the largest accepted.
    if (total >= limit) return settings::kFileTooLarge;
    content.resize(total);
    // The only write to `bytes`, so the caller's string is unchanged after a failure.
    bytes = std::move(content);
    return 0;
  } catch (const settings::Exception& e) {
    // Covers a path that FileName refuses, such as one with a name of 300 characters.
    return e.code();
  } catch (...) {
    // Rights that cannot be read cannot be trusted.
    LOG_CURRENT_EXCEPTION();
    return 305;
  }
}

// With read sharing only, this is also false while another program has the file open for writing.
bool WindowsConfigPlatform::canOpenForReading(const std::string& path) {
  AutoHandle file(CreateFileW(tstrings::toUtf16(path).c_str(), GENERIC_READ, FILE_SHARE_READ,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  return isValidHandle(file.get());
}

bool WindowsConfigPlatform::deleteFile(const std::string& path) {
  // A file that is already gone counts as deleted.
  if (DeleteFileW(tstrings::toUtf16(path).c_str()) || isMissing(GetLastError())) return true;
  LOG_LAST_ERROR("DeleteFileW(" + path + ")");
  return false;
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
  const DWORD result =
      GetSecurityInfo(file, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                      &owner, nullptr, &dacl, nullptr, &descriptor);
  if (result != ERROR_SUCCESS) {
    VEX_THROW_SYS(SYS_API(GetSecurityInfo), "GetSecurityInfo failed", result);
  }
  AutoLocalMemory holder(descriptor);
  if (owner != nullptr) facts.owner = sidText(owner);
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
        entry.sid = sidText(&allowed->SidStart);
        break;
      }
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
  std::vector<BYTE> user = ::processUserSid();
  return sidText(user.data());
}

std::string getAnsiStringAt(const InstallConfigData& data, StringKey key) {
  return tstrings::toAnsi(data.getStringAt(key));
}

}  // namespace install_config
