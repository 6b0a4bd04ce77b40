/*
 * Answers a page's script through IDispatch. A name is resolved by GetIDsOfNames, and the
 * resulting number comes back through Invoke, which turns the arguments into UTF-8 text and passes
 * them to call(). From there a method is either carried out here or handed to the host's
 * WindowHandler. Both entrances ask admitted() first, which compares the top document's address
 * with the program's base address. Exceptions thrown during a call end in Invoke as a log record.
 */
#include "html/browser_external.h"

#include <cwchar>
#include <stdexcept>

#include "core/base/log.h"
#include "core/base/vex_error.h"
#include "core/html/page_address.h"
#include "html/window_handler.h"
#include "platform/com_utils.h"
#include "platform/tstrings_win.h"

namespace ui {

namespace {

// In the order of their DISPIDs.
constexpr const wchar_t* kMethodNames[] = {L"getLocale",     L"notify", L"log",
                                           L"setWindowProp", L"delay",  L"getTexts"};
// The log's level names, in the order of their values.
constexpr const char* kLevelNames[] = {"TRACE", "INFO", "WARNING", "ERROR"};

// Where the records of the page's calls are placed in the log; those who
// read the log know them by these names.
constexpr char kInvokeSite[] = "ui::BrowserControl::BrowserExternal::Invoke";
constexpr char kLogSite[] = "ui::BrowserControl::BrowserExternal::log";

// Reads a delay as a text stream reads an unsigned number: blanks first are
// skipped, the digits up to the first other character count. Empty on
// success, else what is wrong with the text.
std::string readMilliseconds(const std::string& text, DWORD& value) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  // A sign is no digit, so "-5" is refused here instead of wrapping round to a huge delay.
  if (i == text.size() || text[i] < '0' || text[i] > '9') {
    return "not an unsigned decimal number";
  }
  // Wider than DWORD so that the range check sees the true value: before each step the number is
  // at most 0xFFFFFFFF, and ten times that plus 9 still fits.
  unsigned long long number = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    number = number * 10 + static_cast<unsigned>(text[i] - '0');
    if (number > 0xFFFFFFFFull) return "number out of range";
  }
  // Written only on success; on an error the caller's value stays as it was.
  value = static_cast<DWORD>(number);
  return std::string();
}

// A localisation file's name: letters, digits and "_", then ".wxl".
bool isTextsFileName(const std::string& name) {
  const std::string extension = ".wxl";
  // The length test must come first: for a shorter name the subtraction would wrap round and
  // substr would throw. Its "<=" also refuses a bare ".wxl".
  if (name.size() <= extension.size() ||
      tstrings::toLower(name.substr(name.size() - extension.size())) != extension) {
    return false;
  }
  // Checks the stem only. Dots and slashes fail, so "..\quorscrub_de.wxl" ends at its first
  // character.
  for (std::size_t i = 0; i + extension.size() < name.size(); ++i) {
    const char c = name[i];
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::string carriedTexts(const std::string& fileName, HMODULE module) {
  // Checked before the lookup, so that a page cannot fetch a resource of another kind. It also
  // rules out a leading "#", which FindResourceW would read as a resource number.
  if (!isTextsFileName(fileName)) return std::string();
  if (module == nullptr) module = GetModuleHandleW(nullptr);
  const std::wstring name = tstrings::toUtf16(fileName);
  const HRSRC found = FindResourceW(module, name.c_str(), MAKEINTRESOURCEW(23));  // RT_HTML
  if (found == nullptr) return std::string();
  const HGLOBAL loaded = LoadResource(module, found);
  const void* data = loaded != nullptr ? LockResource(loaded) : nullptr;
  if (data == nullptr) return std::string();
  // The data need not end in a null character, so the length comes from the resource itself. The
  // text is copied, and neither handle has to be freed.
  return std::string(static_cast<const char*>(data), SizeofResource(module, found));
}

// Both interfaces are answered with the same pointer; a refusal nulls *object, so the caller is
// not left with a stale one.
HRESULT BrowserExternal::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch)) {
    *object = static_cast<IDispatch*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

HRESULT BrowserExternal::GetTypeInfoCount(UINT* count) {
  if (count == nullptr) return E_INVALIDARG;
  *count = 0;
  return S_OK;
}

HRESULT BrowserExternal::GetTypeInfo(UINT /*index*/, LCID /*locale*/, ITypeInfo** info) {
  if (info != nullptr) *info = nullptr;
  return E_NOTIMPL;
}

HRESULT BrowserExternal::GetIDsOfNames(REFIID /*iid*/, LPOLESTR* names, UINT count, LCID /*locale*/,
                                       DISPID* ids) {
  if (count != 0 && (names == nullptr || ids == nullptr)) return E_INVALIDARG;
  // Asked once for the whole batch: a refused document gets the same answer as for names that do
  // not exist.
  const bool open = admitted();
  HRESULT hr = S_OK;
  for (UINT i = 0; i < count; ++i) {
    ids[i] = DISPID_UNKNOWN;
    // DISPIDs start at 1 and the table at 0, hence id - 1: "log" stands at index 2 and gets 3. A
    // null name matches nothing and stays unknown.
    for (DISPID id = kGetLocale; open && id <= kGetTexts && names[i] != nullptr; ++id) {
      if (std::wcscmp(names[i], kMethodNames[id - 1]) == 0) {
        ids[i] = id;
        break;
      }
    }
    if (ids[i] == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;
  }
  return hr;
}

HRESULT BrowserExternal::Invoke(DISPID id, REFIID /*iid*/, LCID /*locale*/, WORD flags,
                                DISPPARAMS* params, VARIANT* result, EXCEPINFO* /*exception*/,
                                UINT* argumentError) {
  // Repeated for every call, because the number may have been resolved while another document was
  // on top.
  if (!admitted()) return DISP_E_MEMBERNOTFOUND;
  // Only the method bit is tested, since scripts may set DISPATCH_PROPERTYGET beside it.
  if ((flags & DISPATCH_METHOD) == 0) return E_FAIL;
  if (id < kGetLocale || id > kGetTexts) return DISP_E_MEMBERNOTFOUND;
  if (params != nullptr && params->cNamedArgs != 0) return DISP_E_NONAMEDARGS;
  // Initialised, not cleared: the caller may have left anything in it. Methods without an answer
  // leave it VT_EMPTY.
  if (result != nullptr) VariantInit(result);
  try {
    // The browser passes the arguments last first.
    const UINT count = params != nullptr ? params->cArgs : 0;
    std::vector<std::string> arguments(count);
    for (UINT i = 0; i < count; ++i) {
      ScopedVariant text;
      // VARIANT_ALPHABOOL gives "True" and "False" instead of numbers. All arguments are converted
      // before the call, so a mismatch means that nothing has been carried out.
      if (FAILED(VariantChangeType(text.put(), &params->rgvarg[i], VARIANT_ALPHABOOL, VT_BSTR))) {
        if (argumentError != nullptr) *argumentError = i;
        return DISP_E_TYPEMISMATCH;
      }
      const BSTR value = V_BSTR(&text.get());
      // Turns the order round: of three arguments, rgvarg[0] becomes arguments[2].
      arguments[count - 1 - i] = tstrings::toUtf8(value, SysStringLen(value));
    }
    const std::string value = call(static_cast<Method>(id), arguments);
    if (result != nullptr && (id == kGetLocale || id == kGetTexts)) {
      const std::wstring wide = tstrings::toUtf16(value);
      V_BSTR(result) = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
      if (V_BSTR(result) == nullptr) VEX_THROW(std::runtime_error, "out of memory");
      // Set only after the allocation has succeeded, so a failure leaves an empty result and not a
      // VT_BSTR without a string.
      V_VT(result) = VT_BSTR;
    }
  } catch (...) {
    LOG_CURRENT_EXCEPTION_AS(kInvokeSite);
  }
  return S_OK;
}

bool BrowserExternal::admitted() {
  try {
    const std::string url = host_.topDocumentUrl();
    if (page_address::isUnder(url, defaultBaseUrl())) return true;
    // The flag is needed because refusedUrl_ starts out equal to the address of a missing
    // document, whose first refusal would otherwise go unlogged.
    if (!refusalLogged_ || url != refusedUrl_) {
      QLOG(Warning) << "window.external refused to the document at '" << url << "'";
      refusedUrl_ = url;
      refusalLogged_ = true;
    }
  } catch (...) {
    LOG_CURRENT_EXCEPTION();  // nothing may escape towards the page
  }
  // Also reached when the address could not be determined: failure counts as refusal.
  return false;
}

std::string BrowserExternal::call(Method method, const std::vector<std::string>& arguments) {
  WindowHandler* handler = host_.handler();
  switch (method) {
    case kGetLocale:
      return handler != nullptr ? handler->getLocale() : "en";
    case kNotify:
    case kSetWindowProp: {
      // Tested before the arguments, so that even a call without any logs nothing at this stage.
      if (handler == nullptr) break;  // the browser is going away
      const bool notify = method == kNotify;
      if (arguments.empty()) {
        VEX_THROW(std::runtime_error, notify ? "external.notify: no parameters specified"
                                             : "external.setWindowProp: no parameters specified");
      }
      const std::vector<std::string> rest(arguments.begin() + 1, arguments.end());
      if (notify) {
        handler->onEvent(arguments.front(), rest);
      } else {
        handler->setWindowProp(arguments.front(), rest);
      }
      break;
    }
    case kLog:
      log(arguments);
      break;
    case kDelay:
      delay(arguments);
      break;
    case kGetTexts: {
      const std::string name = arguments.empty() ? std::string() : arguments.front();
      std::string texts = carriedTexts(name);
      if (texts.empty()) {
        QLOG(Warning) << "No texts carried as '" << name << "'";
      }
      return texts;
    }
  }
  return std::string();
}

void BrowserExternal::log(const std::vector<std::string>& arguments) {
  int level = static_cast<int>(LogLevel::Error);
  std::string message;
  if (arguments.empty()) {
    message = "empty message";
  } else {
    std::size_t first = 0;
    // Only an exact level name is taken off the message: "WARNING", "message" logs "message" as a
    // warning, while "warning", "x" logs "warningx" as an error.
    for (int i = 0; i < 4; ++i) {
      if (arguments.front() == kLevelNames[i]) {
        level = i;
        first = 1;
        break;
      }
    }
    for (std::size_t i = first; i < arguments.size(); ++i) message += arguments[i];
  }
  const LogLevel logLevel = static_cast<LogLevel>(level);
  if (logAccepts(logLevel)) logAt(logLevel, __LINE__, message, __FILE__, kLogSite);
}

void BrowserExternal::delay(const std::vector<std::string>& arguments) {
  DWORD milliseconds = 0;
  if (!arguments.empty()) {
    const std::string error = readMilliseconds(arguments.front(), milliseconds);
    if (!error.empty()) {
      QLOG(Error) << "cannot get parameter value (" << arguments.front() << "): " << error;
      milliseconds = 0;
    }
  }
  // Blocks the page and the whole user interface: the page's localisation
  // loader waits for its document this way.
  Sleep(milliseconds);
}

}  // namespace ui
