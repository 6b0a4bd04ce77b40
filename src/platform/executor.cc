#include "platform/executor.h"

#include <objidl.h>
#include <sddl.h>
#include <shlobj.h>

#include <algorithm>
#include <atomic>
#include <vector>

#include "core/base/exit_codes.h"
#include "core/base/file_security.h"
#include "core/base/log.h"
#include "core/base/tstrings.h"
#include "platform/com_utils.h"
#include "platform/file_utils.h"
#include "platform/message_pump.h"
#include "platform/security.h"
#include "platform/sys_error.h"
#include "platform/sys_info.h"
#include "platform/tstrings_win.h"
#include "platform/win_handles.h"

namespace {

constexpr DWORD kFunctionFailed = exit_code::kProcessFailed;

// A failed COM call as a system error code: its Win32 code where it carries
// one, else ERROR_FUNCTION_FAILED; never 0.
DWORD codeOf(HRESULT hr) {
  if (HRESULT_FACILITY(hr) == FACILITY_WIN32 && HRESULT_CODE(hr) != 0) return HRESULT_CODE(hr);
  return kFunctionFailed;
}

// --- the work folder of the desktop-user start ------------------------------

// Administrators and the system may do anything, everyone else may only
// look; nothing is inherited from the parent. The owner is the creator's
// default: the administrators for an elevated launcher.
constexpr wchar_t kWorkFolderSecurity[] = L"D:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;FRFX;;;WD)";

// A number for new names that another program cannot guess in advance.
unsigned nextNameNumber() {
  static std::atomic<unsigned> counter{0};
  LARGE_INTEGER now{};
  QueryPerformanceCounter(&now);
  unsigned value = static_cast<unsigned>(now.QuadPart) ^ (GetCurrentProcessId() << 16) ^
                   (counter.fetch_add(1) * 2654435761u);
  value ^= value >> 15;
  value *= 2246822519u;
  value ^= value >> 13;
  return value;
}

// Empty when the folder is an ordinary folder owned by the administrators,
// the system, the installer service or the user the launcher runs as; else
// why it must not be used.
std::string untrustedFolderReason(const std::string& path) {
  AutoHandle folder(
      CreateFileW(tstrings::toUtf16(path).c_str(), READ_CONTROL | FILE_READ_ATTRIBUTES,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                  FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!isValidHandle(folder.get())) return "it cannot be opened: " + sysErrorText(GetLastError());
  // Wine reports a link to a folder by its path only, Windows through both.
  const DWORD attributes = GetFileAttributesW(tstrings::toUtf16(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return "its attributes cannot be read";
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return "it is a link";
  try {
    const FileSecurityFacts facts = fileSecurityFacts(folder.get());
    if (facts.reparsePoint) return "it is a link";
    for (const char* trusted : {well_known_sid::kAdministrators, well_known_sid::kLocalSystem,
                                well_known_sid::kTrustedInstaller}) {
      if (facts.owner == trusted) return {};
    }
    if (facts.owner == processUserSidText()) return {};
    return "it is owned by " + (facts.owner.empty() ? std::string("nobody") : facts.owner);
  } catch (const std::exception& e) {
    return e.what();
  }
}

// Creates `path` with the work folder's security; false with the last error
// set when it exists or cannot be made.
bool createProtectedFolder(const std::string& path) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(kWorkFolderSecurity, SDDL_REVISION_1,
                                                            &descriptor, nullptr)) {
    LOG_LAST_ERROR("ConvertStringSecurityDescriptorToSecurityDescriptor");
    return false;
  }
  AutoLocalMemory holder(descriptor);
  SECURITY_ATTRIBUTES attributes{sizeof(attributes), descriptor, FALSE};
  return CreateDirectoryW(tstrings::toUtf16(path).c_str(), &attributes) != FALSE;
}

// The folder that receives the shortcut: "Varkol\tmpinstall" under the
// common application data folder, made with an access list of its own when
// missing. Any user may create folders there before the launcher runs, so
// one that is a link or belongs to someone else is left alone and a new
// folder with a unique name beside it is used instead. Throws
// VexError<SysError> when no folder can be had.
std::string workFolder() {
  const std::string common = SysInfo::getCommonAppDataDir();
  std::string parent = FileUtils::combine(common, "Varkol");
  std::string base = "tmpinstall";
  if (!CreateDirectoryW(tstrings::toUtf16(parent).c_str(), nullptr) &&
      GetLastError() != ERROR_ALREADY_EXISTS) {
    LOG_LAST_ERROR("ExecProcessAsDesktopUser: CreateDirectory(" + parent + ")");
  }
  const std::string parentReason = untrustedFolderReason(parent);
  if (!parentReason.empty()) {
    QLOG(Warning) << "ExecProcessAsDesktopUser: " << parent << " is not used: " << parentReason;
    parent = common;
    base = "Varkol-tmpinstall";
  }
  const std::string usual = FileUtils::combine(parent, base);
  if (createProtectedFolder(usual)) return usual;
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    const std::string reason = untrustedFolderReason(usual);
    if (reason.empty()) return usual;
    QLOG(Warning) << "ExecProcessAsDesktopUser: " << usual << " is not used: " << reason;
  } else {
    LOG_LAST_ERROR("ExecProcessAsDesktopUser: CreateDirectory(" + usual + ")");
  }
  DWORD code = ERROR_ALREADY_EXISTS;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string sibling =
        FileUtils::combine(parent, tstrings::format("%s-%08x", base.c_str(), nextNameNumber()));
    if (createProtectedFolder(sibling)) return sibling;
    code = GetLastError();
    if (code != ERROR_ALREADY_EXISTS) break;
  }
  VEX_THROW_SYS(SYS_API(CreateDirectoryW), "cannot create a work folder under " + parent, code);
}

// Writes a shortcut to `application` with `arguments` as a new file in
// `folder`; its path, or empty with `code` set (the failure is logged).
std::string writeShortcut(const std::string& folder, const std::string& application,
                          const std::string& arguments, DWORD& code) {
  ComInitializer com;
  // Logs the step's own line and the call's error; sets `code`.
  auto failed = [&code](const std::string& step, const char* call, HRESULT hr) {
    QLOG(Error) << step;
    LOG_FAILED_CALL(call, comErrorText(hr));
    code = codeOf(hr);
    return std::string();
  };
  ComPtr<IShellLinkW> link;
  HRESULT hr = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                link.putVoid());
  if (FAILED(hr)) {
    return failed("CreateShortCutItem() - pQuorShortCutItem.CoCreateInstance call failed",
                  "CoCreateInstance(CLSID_ShellLink)", hr);
  }
  hr = link->SetPath(tstrings::toUtf16(application).c_str());
  if (FAILED(hr)) {
    return failed(
        "ExecProcessAsDesktopUser: pQuorShortCutItem->SetPath(" + application + ") call failed",
        "IShellLink::SetPath", hr);
  }
  hr = link->SetArguments(tstrings::toUtf16(arguments).c_str());
  if (FAILED(hr)) {
    return failed(
        "ExecProcessAsDesktopUser: pQuorShortCutItem->SetArguments(" + arguments + ") call failed",
        "IShellLink::SetArguments", hr);
  }
  ComPtr<IPersistStream> persist;
  hr = link->QueryInterface(IID_IPersistStream, persist.putVoid());
  if (FAILED(hr)) {
    return failed("CreateShortCutItem() - pQuorShortCutItem->QueryInterface call failed",
                  "IShellLink::QueryInterface(IPersistStream)", hr);
  }
  // The shortcut is made in memory and written to a file that did not exist
  // before (never through a link or over another program's file).
  ComPtr<IStream> stream;
  hr = CreateStreamOnHGlobal(nullptr, TRUE, stream.put());
  if (SUCCEEDED(hr)) hr = persist->Save(stream.get(), TRUE);
  HGLOBAL memory = nullptr;
  if (SUCCEEDED(hr)) hr = GetHGlobalFromStream(stream.get(), &memory);
  if (FAILED(hr)) {
    return failed("CreateShortCutItem() - pQuorShortCutItemFile->Save call failed",
                  "IPersistStream::Save", hr);
  }
  ULARGE_INTEGER size{};
  const LARGE_INTEGER zero{};
  stream->Seek(zero, STREAM_SEEK_CUR, &size);
  std::vector<char> bytes(static_cast<std::size_t>(size.QuadPart));
  if (const void* data = GlobalLock(memory)) {
    std::copy_n(static_cast<const char*>(data), bytes.size(), bytes.begin());
    GlobalUnlock(memory);
  }

  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string path =
        FileUtils::combine(folder, tstrings::format("quortmp-%08x.lnk", nextNameNumber()));
    AutoHandle file(CreateFileW(tstrings::toUtf16(path).c_str(), GENERIC_WRITE, 0, nullptr,
                                CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!isValidHandle(file.get())) {
      code = lastErrorOr(kFunctionFailed);
      if (code == ERROR_FILE_EXISTS) continue;
      break;
    }
    DWORD written = 0;
    if (WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
        written == bytes.size()) {
      return path;
    }
    code = lastErrorOr(ERROR_WRITE_FAULT);
    file.reset();
    DeleteFileW(tstrings::toUtf16(path).c_str());
    break;
  }
  QLOG(Error) << "CreateShortCutItem() - pQuorShortCutItemFile->Save call failed";
  LOG_FAILED_CALL("CreateShortCutItem() - write " + folder, sysErrorText(code));
  return {};
}

}  // namespace

Executor::Executor(const std::string& application) : command_(application) {}

Executor::~Executor() {
  closeHANDLE(processInfo_.hProcess);
  closeHANDLE(processInfo_.hThread);
}

DWORD Executor::exec() {
  started_ = startExecution();
  if (started_) return finishExecution();
  const DWORD code = lastErrorOr(kFunctionFailed);
  LOG_FAILED_CALL("Executor.exec(): CreateProcess", sysErrorText(code));
  return code;
}

bool Executor::startExecution() {
  QLOG(Info) << "Executor.exec(): " << command_.commandLine();
  startupInfo_ = STARTUPINFOW{};
  startupInfo_.cb = sizeof(startupInfo_);
  processInfo_ = PROCESS_INFORMATION{};
  DWORD flags = 0;
  if (hidden_) {
    startupInfo_.dwFlags = STARTF_USESHOWWINDOW;
    startupInfo_.wShowWindow = SW_HIDE;
    flags |= CREATE_NO_WINDOW;
  }
  const std::wstring application = tstrings::toUtf16(command_.applicationPath());
  std::wstring commandLine = tstrings::toUtf16(command_.commandLine());
  if (application.empty() || commandLine.empty()) {
    SetLastError(ERROR_NO_UNICODE_TRANSLATION);
    return false;
  }
  return CreateProcessW(application.c_str(), &commandLine[0], nullptr, nullptr, FALSE, flags,
                        nullptr, nullptr, &startupInfo_, &processInfo_) != FALSE;
}

DWORD Executor::finishExecution() {
  DWORD result = 0;
  bool waited = false;
  if (wait_) {
    result = WaitForSingleObject(processInfo_.hProcess, waitLimitMs_);
    QLOG(Info) << "Executor.finishExecution(): WaitForSingleObject exited with code " << result;
    waited = true;
  } else if (messageLoop_) {
    result = waitDispatchingMessages(processInfo_.hProcess, waitLimitMs_);
    waited = true;
  }
  if (result == WAIT_TIMEOUT) {
    QLOG(Error) << "Executor.finishExecution(): " << command_.commandLine()
                << " has not ended after " << waitLimitMs_ << " ms; it is no longer waited for";
    closeHANDLE(std::exchange(processInfo_.hProcess, nullptr));
    closeHANDLE(std::exchange(processInfo_.hThread, nullptr));
    return ERROR_TIMEOUT;
  }
  if (waited) {
    DWORD exitCode = 0;
    if (GetExitCodeProcess(processInfo_.hProcess, &exitCode)) {
      result = exitCode;
    } else {
      result = lastErrorOr(kFunctionFailed);
      LOG_FAILED_CALL("Executor.finishExecution(): GetExitCodeProcess()", sysErrorText(result));
    }
    QLOG(Info) << "Executor.finishExecution(): ExitCode = " << result;
    if (result != 0) LOG_LAST_ERROR("Executor.finishExecution(): Process execution ");
  }
  closeHANDLE(std::exchange(processInfo_.hProcess, nullptr));
  closeHANDLE(std::exchange(processInfo_.hThread, nullptr));
  return result;
}

DWORD Executor::run(const char* operation, const std::string& application,
                    const std::string& arguments, bool hidden, bool wait, bool messageLoop,
                    DWORD waitLimitMs) {
  try {
    Executor executor(application);
    executor.setArguments(arguments);
    executor.setHidden(hidden);
    executor.setWait(wait);
    executor.setMessageLoop(messageLoop);
    executor.setWaitLimit(waitLimitMs);
    return executor.exec();
  } catch (const ExecutorError& e) {
    QLOG(Error) << "ExecutorError in Executor::" << operation << " " << e.what();
    return kFunctionFailed;
  }
}

DWORD Executor::ExecProcess(const std::string& application, const std::string& arguments) {
  return run("ExecProcess", application, arguments, false, false, false);
}

DWORD Executor::ExecProcessWaitForFinish(const std::string& application,
                                         const std::string& arguments, bool hidden,
                                         DWORD waitLimitMs) {
  return run("ExecProcessWaitForFinish", application, arguments, hidden, true, false, waitLimitMs);
}

DWORD Executor::ExecProcessWithAtlMessageLoop(const std::string& application,
                                              const std::string& arguments, DWORD waitLimitMs) {
  return run("ExecProcessWithAtlMessageLoop", application, arguments, false, false, true,
             waitLimitMs);
}

DWORD Executor::ExecProcessAsDesktopUser(const std::string& application,
                                         const std::string& arguments) {
  QTRACE_SCOPE("ExecProcessAsDesktopUser");
  std::string program;
  try {
    program = ExecutorCommand(application).applicationPath();
  } catch (const ExecutorError& e) {
    if (tstrings::trim(application).empty()) {
      QLOG(Error) << "ExecProcessAsDesktopUser: appPath is empty";
    } else {
      QLOG(Error) << "ExecProcessAsDesktopUser: " << e.what();
    }
    return kFunctionFailed;
  }

  std::string explorer;
  std::string folder;
  DWORD code = kFunctionFailed;
  try {
    explorer = FileUtils::combine(
        SysInfo::isWow64() ? SysInfo::getSystem32Dir() : SysInfo::getWindowsDir(), "explorer.exe");
    folder = workFolder();
  } catch (const VexError<SysError>& e) {
    QLOG(Error) << "ExecProcessAsDesktopUser: " << e.what();
    code = e.code();
  } catch (const std::exception& e) {
    QLOG(Error) << "ExecProcessAsDesktopUser: " << e.what();
    code = ERROR_PATH_NOT_FOUND;
  }

  const std::string shortcut =
      folder.empty() ? std::string() : writeShortcut(folder, program, arguments, code);
  if (shortcut.empty()) {
    LOG_FAILED_CALL("ExecProcessAsDesktopUser failed to create temporary shortcut",
                    sysErrorText(code));
    if (!folder.empty()) RemoveDirectoryW(tstrings::toUtf16(folder).c_str());
    return code;
  }

  DWORD result = 0;
  try {
    Executor shell(explorer);
    shell.setArguments("\"" + shortcut + "\"");
    shell.setWait(true);
    const DWORD answer = shell.exec();  // Explorer's exit code says nothing about the program
    if (!shell.started()) {
      result = answer;
      LOG_FAILED_CALL("ExecProcessAsDesktopUser: Executor.exec()", sysErrorText(result));
    }
  } catch (const ExecutorError& e) {
    QLOG(Error) << "ExecutorError in Executor::ExecProcessAsDesktopUser " << e.what();
    result = kFunctionFailed;
  }
  if (!DeleteFileW(tstrings::toUtf16(shortcut).c_str())) {
    LOG_LAST_ERROR("ExecProcessAsDesktopUser: DeleteFile(" + shortcut + ")");
  }
  RemoveDirectoryW(tstrings::toUtf16(folder).c_str());  // kept while others use it
  return result;
}
