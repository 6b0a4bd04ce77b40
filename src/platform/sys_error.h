// Failed Windows calls: their texts, their exception, and the one log form
// "%s failed with %s".
#pragma once

#include <windows.h>

#include <stdexcept>
#include <string>

#include "core/base/log.h"
#include "core/base/vex_error.h"

// The system's description of an error code, with line breaks turned into
// blanks and trailing blanks and full stops removed; "No description
// available" when the system has none. `module` adds that module's message
// table to the search.
std::string errorDescription(DWORD code, HMODULE module = nullptr);

// The system's description of an error code as a message shown to the user
// gives it: in the user's language, line breaks kept, only the trailing line
// break and blanks removed; empty when the system has none.
std::string systemMessageText(DWORD code);

// "system error 5 (Access is denied)".
std::string sysErrorText(DWORD code, HMODULE module = nullptr);

// "COM error 0x80070005 (Access is denied)".
std::string comErrorText(HRESULT hr);

// "<context>. System error [1813](system error 1813 (...))"; the module that
// holds `api` supplies the message table.
std::string makeMessage(const char* header, const void* api, const std::string& context,
                        DWORD code);

// Exception for a failed Windows call; always thrown as VexError<SysError>.
class SysError : public std::runtime_error {
 public:
  SysError(const void* api, const std::string& context, DWORD code,
           const char* header = "System error");
  DWORD code() const { return code_; }

 private:
  DWORD code_;
};

// The address of a Windows function, for SysError.
#define SYS_API(function) (reinterpret_cast<const void*>(&(function)))

#define VEX_THROW_SYS(api, context, code) \
  throw ::VexError<::SysError>(::SysError((api), (context), (code), "System error"), VEX_HERE)
#define VEX_THROW_SYS_AS(api, context, code, function)                               \
  throw ::VexError<::SysError>(::SysError((api), (context), (code), "System error"), \
                               VEX_HERE_AS(function))

// Logs "<label> failed with <error text>" at ERROR when the log accepts it.
#define LOG_FAILED_CALL(label, errorText) \
  QLOGF(Error, "%s failed with %s", std::string(label).c_str(), std::string(errorText).c_str())
#define LOG_FAILED_CALL_AS(function, label, errorText)                         \
  QLOGF_AS(Error, (function), "%s failed with %s", std::string(label).c_str(), \
           std::string(errorText).c_str())

// The same with the thread's last error, which is kept for the caller.
#define LOG_LAST_ERROR(label)                                 \
  do {                                                        \
    const DWORD quorLastError_ = ::GetLastError();            \
    LOG_FAILED_CALL((label), ::sysErrorText(quorLastError_)); \
    ::SetLastError(quorLastError_);                           \
  } while (0)
#define LOG_LAST_ERROR_AS(function, label)                                   \
  do {                                                                       \
    const DWORD quorLastError_ = ::GetLastError();                           \
    LOG_FAILED_CALL_AS((function), (label), ::sysErrorText(quorLastError_)); \
    ::SetLastError(quorLastError_);                                          \
  } while (0)

// The thread's last error, or `fallback` when it is 0: a failure must never
// read as success.
inline DWORD lastErrorOr(DWORD fallback) {
  const DWORD code = ::GetLastError();
  return code != ERROR_SUCCESS ? code : fallback;
}

// Text of a handle or address as "%p" prints it on Windows: 0000012C.
std::string pointerText(const void* pointer);
