// The settings library's result codes and its one exception type.
#pragma once

#include <stdexcept>

#include "core/base/vex_error.h"

namespace settings {

// Result codes of the entry points; settings::Exception carries one of them.
enum ResultCode : int {
  kSuccess = 0,
  kGeneralFailure = 200,   // a system call failed, or an unexpected exception
  kNullArgument = 300,     // a required argument is null
  kKeyWithoutValue = 301,  // or a getter that does not match the value's type
  kInvalidText = 302,      // not valid UTF-8, or not convertible to the type
  kKeyNotFound = 303,
  kCannotOpenFile = 304,  // a file cannot be opened or created
  kInvalidComment = 305,
  kFileNotWritten = 306,  // a file was not written completely
  kReadError = 307,
  kFileNameTooLong = 310,
  kInvalidFileName = 311,  // or creating a directory failed
  kFileNameNotUtf8 = 312,
  kTextHadErrors = 313,  // the context's error lines tell where
  kFileContentNotUtf8 = 314,
  kFileTooLarge = 315,
};

// The message is empty: the code is the whole statement. Thrown decorated
// with its site, as VexError<Exception> or VexError<ExceptionCode<N>>.
class Exception : public std::runtime_error {
 public:
  explicit Exception(int code) : std::runtime_error(std::string()), code_(code) {}
  int code() const noexcept { return code_; }

 private:
  int code_;
};

}  // namespace settings

namespace settings_impl {

// Codes between the parser and the receiver of its lines (onEntry, onError).
namespace parse_result {
constexpr int kAccepted = 300;
constexpr int kKeyWithoutValue = 301;
constexpr int kEmptyKey = 302;
constexpr int kInvalidKey = 303;
constexpr int kInvalidValue = 304;
constexpr int kInvalidComment = 305;
}  // namespace parse_result

template <int N>
class ExceptionCode : public settings::Exception {
 public:
  ExceptionCode() : settings::Exception(N) {}
};

}  // namespace settings_impl

#define SETTINGS_THROW(code) \
  throw ::VexError<::settings::Exception>(::settings::Exception(code), VEX_HERE)
#define SETTINGS_THROW_CODE(N) \
  throw ::VexError<::settings_impl::ExceptionCode<N>>(::settings_impl::ExceptionCode<N>(), VEX_HERE)
