/*
 * Supplies the base destructor and text that derived ipc errors inherit.
 */
#include "core/ipc/ipc_error.h"

namespace ipc {

Error::~Error() = default;

const char* Error::what() const noexcept { return "ipc error"; }

}  // namespace ipc
