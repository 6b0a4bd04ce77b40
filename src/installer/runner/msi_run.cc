#include "installer/runner/msi_run.h"

#include <msi.h>

#include "core/base/exit_codes.h"
#include "core/base/log.h"
#include "platform/dll.h"
#include "platform/file_utils.h"
#include "platform/message_pump.h"
#include "platform/resources.h"
#include "platform/sys_error.h"
#include "platform/sys_info.h"
#include "platform/tstrings_win.h"

namespace msi {
namespace {

using SetInternalUIFn = INSTALLUILEVEL WINAPI(INSTALLUILEVEL, HWND*);
using EnableLogWFn = UINT WINAPI(DWORD, LPCWSTR, DWORD);
using SetExternalUIWFn = INSTALLUI_HANDLERW WINAPI(INSTALLUI_HANDLERW, DWORD, LPVOID);
using InstallProductWFn = UINT WINAPI(LPCWSTR, LPCWSTR);

constexpr DWORD kVerboseLog = 0x1000;  // INSTALLLOGMODE_VERBOSE
constexpr DWORD kAllMessages = 0xFFFFFFFF;

// The four installer functions, imported from the system's msi.dll by their
// ordinals, which are the same on every Windows version. Text goes through
// the wide entry points: the narrow ones would turn a path or value outside
// the ANSI code page into look-alike characters or "?".
class InstallerLibrary {
 public:
  InstallerLibrary() : dll_(Dll::fromSystemFolder("msi.dll")) {
    setInternalUI = ordinal<SetInternalUIFn>(141, "MsiSetInternalUI");
    enableLogW = ordinal<EnableLogWFn>(169, "MsiEnableLogW");
    setExternalUIW = ordinal<SetExternalUIWFn>(137, "MsiSetExternalUIW");
    installProductW = ordinal<InstallProductWFn>(88, "MsiInstallProductW");
  }

  static InstallerLibrary& get() {
    static InstallerLibrary library;
    return library;
  }

  SetInternalUIFn* setInternalUI;
  EnableLogWFn* enableLogW;
  SetExternalUIWFn* setExternalUIW;
  InstallProductWFn* installProductW;

 private:
  template <class Signature>
  Signature* ordinal(WORD number, const char* name) {
    FARPROC address = GetProcAddress(dll_.handle(), MAKEINTRESOURCEA(number));
    if (address == nullptr) {
      VEX_THROW(std::runtime_error, std::string("function ") + name + " is not available");
    }
    return reinterpret_cast<Signature*>(reinterpret_cast<void*>(address));
  }

  Dll dll_;
};

class StateImpl : public State {
 public:
  explicit StateImpl(const ActionData& data) : library_(InstallerLibrary::get()) {
    previousLevel_ = library_.setInternalUI(static_cast<INSTALLUILEVEL>(data.uiLevel), nullptr);
    try {
      if (!data.logFilePath.empty()) {
        const std::wstring path = tstrings::toUtf16(data.logFilePath);
        UINT result = library_.enableLogW(kVerboseLog, path.c_str(), 0);
        if (result != ERROR_SUCCESS) {
          // The installation goes on without its verbose log.
          LOG_FAILED_CALL("MsiEnableLogW(" + data.logFilePath + ")", sysErrorText(result));
        }
      } else {
        library_.enableLogW(0, nullptr, 0);
      }
      if (data.callback != nullptr) {
        library_.setExternalUIW(&CallbackTrigger::adapter, kAllMessages, data.callback);
        handlerInstalled_ = true;
      }
    } catch (...) {
      undo();
      throw;
    }
  }

  ~StateImpl() override { undo(); }

 private:
  void undo() {
    if (handlerInstalled_) library_.setExternalUIW(nullptr, 0, nullptr);
    handlerInstalled_ = false;
    library_.enableLogW(0, nullptr, 0);
    library_.setInternalUI(previousLevel_, nullptr);
  }

  InstallerLibrary& library_;
  INSTALLUILEVEL previousLevel_ = INSTALLUILEVEL_NOCHANGE;
  bool handlerInstalled_ = false;
};

}  // namespace

std::string makeInstallerMessage(const std::string& context, std::uint32_t code) {
  static const char* const kSite = "msi::`anonymous-namespace'::makeMessage";
  std::string detail = "MSI error [" + std::to_string(code) + "]";
  // The system's own copy: never one found through the search path.
  Dll texts;
  try {
    texts = Dll::asDataFile(FileUtils::combine(SysInfo::getSystem32Dir(), "msimsg.dll"));
  } catch (const SysError& e) {
    LOG_FAILED_CALL_AS(kSite, "LoadLibraryExW(msimsg.dll)", sysErrorText(e.code()));
  } catch (...) {
    LOG_CURRENT_EXCEPTION_AS(kSite);
  }
  if (texts.handle() != nullptr) {
    try {
      Resource::Data entry = StringResource(code, texts.handle()).getPtr();
      detail +=
          "(" +
          tstrings::toUtf8(static_cast<const wchar_t*>(entry.data), entry.size / sizeof(wchar_t)) +
          ")";
    } catch (...) {
      LOG_CURRENT_EXCEPTION_AS(kSite);
    }
  }
  return joinMessages(context, detail);
}

void action<install>::execute(const ActionData& data, const std::string& commandLine) {
  const std::wstring package = tstrings::toUtf16(data.packagePath);
  const std::wstring arguments = tstrings::toUtf16(commandLine);
  const UINT result = InstallerLibrary::get().installProductW(package.c_str(), arguments.c_str());
  if (result == ERROR_SUCCESS) return;
  const std::string context =
      "MsiInstallProduct(" + data.packagePath + ", " + commandLine + ") failed";
  throw VexError<Error>(Error(makeInstallerMessage(context, result), result),
                        VEX_HERE_AS("msi::action<class msi::install>::execute"));
}

INT WINAPI CallbackTrigger::adapter(LPVOID context, UINT messageWord, LPCWSTR text) {
  if (context == nullptr || text == nullptr) return 0;
  try {
    static_cast<Callback*>(context)->onMessage(messageWord & 0xFF000000u, messageWord & 0x00FFFFFFu,
                                               tstrings::toUtf8(text));
  } catch (...) {
    // Nothing the handler does may reach the installer or change its course.
    LOG_CURRENT_EXCEPTION_AS("msi::`anonymous-namespace'::CallbackTrigger::adapter");
  }
  // The installer runs on the thread that owns the progress dialog: its
  // messages are handled here, between the installer's own.
  dispatchPendingMessages();
  return 0;
}

std::unique_ptr<State> openState(const ActionData& data) {
  return std::make_unique<StateImpl>(data);
}

}  // namespace msi

int ExecCommand(msi::ActionData& action) {
  int result = exit_code::kInstallFailure;
  try {
    const auto state = msi::openState(action);
    msi::action<msi::install>::execute(action, action.commandLine());
    result = exit_code::kSuccess;
  } catch (const VexError<msi::Error>& e) {
    result = static_cast<int>(e.code());
    logCaughtException(e, VEX_HERE_AS("ExecCommand"));
  } catch (...) {
    LOG_CURRENT_EXCEPTION_AS("ExecCommand");
  }
  return result;
}
