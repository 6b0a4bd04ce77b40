// Windows builds of the portable code: the platform layer installs the
// settings library's file system at process start-up
// (platform/process_startup.h).
#include "core/settings/settings_files.h"

namespace settings_impl {

FileSystem* defaultFileSystem() { return nullptr; }

}  // namespace settings_impl
