/*
 * Splits the command line, reads the runtime configuration file, and probes or deletes files for
 * the install configuration on Windows. The guarded read runs in a fixed order: make the name
 * canonical, open one handle, have the owner and access rights judged on that handle, then read
 * through it. The caller's buffer is assigned only after the last step, so a failed read leaves it
 * as it was. Failures come back as codes or false, and the reader turns exceptions into codes too.
 */
#include "installer/configuration/run_configuration_win.h"

#include <shellapi.h>

#include <memory>

#include "core/base/log.h"
#include "core/settings/file_name.h"
#include "core/settings/parser.h"
#include "core/settings/settings_error.h"
#include "platform/security.h"
#include "platform/sys_error.h"
#include "platform/tstrings_win.h"
#include "platform/win_handles.h"

namespace install_config {
namespace {

std::wstring widePath(const settings_impl::FileName& name) {
  // wchar_t is 16 bits wide on Windows, so the units and their count carry over unchanged.
  const std::u16string& wide = name.widePath();
  return std::wstring(reinterpret_cast<const wchar_t*>(wide.data()), wide.size());
}

// A missing parent folder is reported as ERROR_PATH_NOT_FOUND, so both codes mean that there is no
// such file.
bool isMissing(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

}  // namespace

bool WindowsConfigPlatform::splitCommandLine(const std::u16string& commandLine,
                                             std::vector<std::string>& arguments) {
  const std::wstring line(commandLine.begin(), commandLine.end());
  int count = 0;
  LPWSTR* argv = CommandLineToArgvW(line.c_str(), &count);
  if (argv == nullptr) {
    LOG_LAST_ERROR("CommandLineToArgvW");
    return false;
  }
  // CommandLineToArgvW returns one block that the caller must free; the holder does so even when a
  // conversion below throws.
  AutoLocalMemory holder(argv);
  arguments.clear();
  for (int i = 0; i < count; ++i) arguments.push_back(tstrings::toUtf8(argv[i]));
  return true;
}

int WindowsConfigPlatform::readRuntimeConfigFile(const std::string& path, std::string& bytes) {
  try {
    const settings_impl::FileName name = settings_impl::FileName(path).canonical();
    // READ_CONTROL lets the owner and access list be queried through the same handle that reads
    // the bytes.
    AutoHandle file(CreateFileW(widePath(name).c_str(), GENERIC_READ | READ_CONTROL,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!isValidHandle(file.get())) {
      const DWORD error = GetLastError();
      // Having no runtime file is an ordinary case and stays out of the log, though the caller
      // gets the same code as for other open failures.
      if (!isMissing(error)) LOG_FAILED_CALL("CreateFileW(" + path + ")", sysErrorText(error));
      return settings::kCannotOpenFile;
    }

    // What an administrator's run reads must be what administrators wrote,
    // and stay so while it is read.
    HeldFolders folders;
    const std::string reason =
        untrustedFileReason(file.get(), tstrings::toUtf8(widePath(name)), folders);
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
    // A full buffer cannot tell a file of exactly the limit from a longer one, so both are
    // refused; the largest file accepted is one byte shorter.
    if (total >= limit) return settings::kFileTooLarge;
    content.resize(total);
    bytes = std::move(content);
    return 0;
  } catch (const settings::Exception& e) {
    return e.code();
  } catch (...) {
    // Rights that cannot be read cannot be trusted.
    LOG_CURRENT_EXCEPTION();
    return 305;
  }
}

bool WindowsConfigPlatform::canOpenForReading(const std::string& path) {
  // Sharing reads only makes this fail while another program has the file open for writing.
  AutoHandle file(CreateFileW(tstrings::toUtf16(path).c_str(), GENERIC_READ, FILE_SHARE_READ,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  return isValidHandle(file.get());
}

bool WindowsConfigPlatform::deleteFile(const std::string& path) {
  // The error code is asked for only when the deletion failed; a file that is already gone counts
  // as deleted.
  if (DeleteFileW(tstrings::toUtf16(path).c_str()) || isMissing(GetLastError())) return true;
  LOG_LAST_ERROR("DeleteFileW(" + path + ")");
  return false;
}

std::string getAnsiStringAt(const InstallConfigData& data, StringKey key) {
  return tstrings::toAnsi(data.getStringAt(key));
}

}  // namespace install_config
