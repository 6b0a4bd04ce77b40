// Errors of the threading layer. Their text is always "ipc error": the throw
// site that VexError adds is what tells which operation failed.
#pragma once

#include <exception>

#include "core/base/vex_error.h"

namespace ipc {

class Error : public std::exception {
 public:
  ~Error() override;
  const char* what() const noexcept override;
};

// A failed call of the operating system.
class PlatformError : public Error {};

// A wait that ran out of time.
class TimeoutExpiredError : public Error {};

}  // namespace ipc

// Throws VexError<ipc::Type> at a site whose function name is fixed.
#define IPC_THROW_AS(Type, function) \
  throw ::VexError<::ipc::Type>(::ipc::Type(), VEX_HERE_AS(function))
