/*
 * Turns Windows error codes into UTF-8 text for logs, exceptions and messages to the user.
 * errorDescription gives one flat line, which sysErrorText and comErrorText wrap with the code;
 * systemMessageText keeps the sentence as the system wrote it. makeMessage adds the caller's
 * context and looks up the module of the failed function, and SysError takes its text from there
 * while keeping the bare code.
 */
#include "platform/sys_error.h"

#include "core/base/tstrings.h"
#include "platform/tstrings_win.h"
#include "platform/win_handles.h"

std::string errorDescription(DWORD code, HMODULE module) {
  DWORD flags =
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_FROM_SYSTEM;
  if (module != nullptr) flags |= FORMAT_MESSAGE_FROM_HMODULE;
  wchar_t* buffer = nullptr;
  // With ALLOCATE_BUFFER the system stores a pointer to its own block, so the address of `buffer`
  // is passed under a cast. IGNORE_INSERTS is needed because no arguments are given for
  // placeholders such as %1.
  DWORD length =
      FormatMessageW(flags, module, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  const AutoLocalMemory holder(buffer);
  if (length == 0 || buffer == nullptr) return "No description available";
  for (DWORD i = 0; i < length; ++i) {
    if (buffer[i] < 32) buffer[i] = L' ';
  }
  // Cut trailing blanks and full stops, never the first character.
  while (length > 1 && (buffer[length - 1] <= L' ' || buffer[length - 1] == L'.')) --length;
  return tstrings::toUtf8(buffer, length);
}

std::string systemMessageText(DWORD code) {
  wchar_t* buffer = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, LANG_USER_DEFAULT, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  const AutoLocalMemory holder(buffer);
  std::string text;
  if (length != 0 && buffer != nullptr) {
    try {
      text = tstrings::toUtf8(buffer, length);
    } catch (const std::exception&) {
      text.clear();
    }
  }
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' ||
                           text.back() == '\t')) {
    text.pop_back();
  }
  return text;
}

std::string sysErrorText(DWORD code, HMODULE module) {
  return "system error " + std::to_string(static_cast<unsigned long>(code)) + " (" +
         errorDescription(code, module) + ")";
}

std::string comErrorText(HRESULT hr) {
  const DWORD value = static_cast<DWORD>(hr);
  // A Win32 error wrapped in an HRESULT is looked up by its low 16 bits: 0x80070005 masks to
  // 0x00070000, so 5 is described. 0x80004005 masks to 0 and is looked up whole.
  const DWORD described = (value & 0x1FFF0000u) == 0x00070000u ? (value & 0xFFFFu) : value;
  return tstrings::format("COM error 0x%08lX (%s)", static_cast<unsigned long>(value),
                          errorDescription(described).c_str());
}

std::string pointerText(const void* pointer) {
  // Two digits for each byte of a pointer: 0x12C gives 0000012C in a 32-bit process and 16 digits
  // in a 64-bit one.
  return tstrings::format("%0*llX", static_cast<int>(sizeof(void*) * 2),
                          static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(pointer)));
}

std::string makeMessage(const char* header, const void* api, const std::string& context,
                        DWORD code) {
  std::string text = std::string(header ? header : "Some error") + " [" +
                     std::to_string(static_cast<unsigned long>(code)) + "]";
  if (api != nullptr) {
    HMODULE module = nullptr;
    // Any address inside a module finds it. The reference count is left alone, so there is nothing
    // to release.
    if (!GetModuleHandleExA(
            GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
            static_cast<LPCSTR>(api), &module)) {
      module = nullptr;
      QLOG(Warning) << "GetModuleHandleEx() failed for " << pointerText(api) << " address.";
    }
    text += "(" + sysErrorText(code, module) + ")";
  }
  return joinMessages(context, text);
}

SysError::SysError(const void* api, const std::string& context, DWORD code, const char* header)
    : std::runtime_error(makeMessage(header, api, context, code)), code_(code) {}
