/*
 * Loads libraries by path, by system folder or as plain data, and frees each one once. Ownership
 * travels with the module handle: a move empties the source, and reset() is the one place that
 * calls FreeLibrary, reached from the destructor and from move assignment. Failed loads throw from
 * the class, while the free function for gdiplus.dll logs and returns null instead.
 */
#include "platform/dll.h"

#include <vector>

#include "core/base/log.h"
#include "core/base/tstrings.h"
#include "platform/file_utils.h"
#include "platform/sys_error.h"
#include "platform/sys_info.h"
#include "platform/tstrings_win.h"

Dll::Dll(const std::string& path) {
  std::wstring widePath = tstrings::toUtf16(path);
  HMODULE module = LoadLibraryW(widePath.c_str());
  if (module == nullptr) {
    VEX_THROW_SYS_AS(SYS_API(LoadLibraryW), "LoadLibraryW(" + path + ") failed", GetLastError(),
                     "Dll::Dll");
  }
  // Reached only after a successful load, so a Dll that owns a module has a non-null handle.
  module_ = module;
  owned_ = true;
  path_ = std::move(widePath);
}

Dll::~Dll() { reset(); }

Dll::Dll(Dll&& other) noexcept
    : module_(std::exchange(other.module_, nullptr)),
      owned_(std::exchange(other.owned_, false)),
      path_(std::move(other.path_)) {}

Dll& Dll::operator=(Dll&& other) noexcept {
  if (this != &other) {
    // The module held so far is freed first; otherwise its only handle would be overwritten and
    // the library would stay loaded.
    reset();
    module_ = std::exchange(other.module_, nullptr);
    owned_ = std::exchange(other.owned_, false);
    path_ = std::move(other.path_);
  }
  return *this;
}

void Dll::reset() {
  if (owned_ && module_ != nullptr && !FreeLibrary(module_)) {
    LOG_LAST_ERROR_AS("Dll::~Dll", "FreeLibrary(" + pointerText(module_) + ")");
  }
  module_ = nullptr;
  owned_ = false;
}

Dll Dll::fromSystemFolder(const std::string& name) {
  // A full path leaves LoadLibraryW nothing to search for.
  return Dll(FileUtils::combine(SysInfo::getSystem32Dir(), name));
}

Dll Dll::asDataFile(const std::string& path) {
  std::wstring widePath = tstrings::toUtf16(path);
  HMODULE module = LoadLibraryExW(widePath.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (module == nullptr) {
    VEX_THROW_SYS_AS(SYS_API(LoadLibraryExW), "LoadLibraryExW(" + path + ") failed", GetLastError(),
                     "Dll::asDataFile");
  }
  // Filled in by hand, because the constructor taking a path would load the library for execution.
  Dll dll;
  dll.module_ = module;
  dll.owned_ = true;
  dll.path_ = std::move(widePath);
  return dll;
}

FARPROC Dll::getProcAddress(const std::string& name) const {
  // Holds for a default-made or moved-from Dll.
  if (module_ == nullptr) return nullptr;
  return GetProcAddress(module_, name.c_str());
}

HMODULE QPK_System_LoadLibrary() {
  static const char* const kSite = "QPK_System_LoadLibrary";
  std::vector<wchar_t> folder(MAX_PATH);
  const UINT length = GetSystemDirectoryW(folder.data(), MAX_PATH);
  // Success gives the length without the terminator, at most 259 here; a buffer too small gives
  // the size needed with it, so a 260-character folder answers 261.
  if (length == 0 || length > MAX_PATH) {
    QLOGF_AS(Error, kSite, "GetSystemDirectory failed.  Return Code: %d, ErrorCode: %d",
             static_cast<int>(length), static_cast<int>(GetLastError()));
    return nullptr;
  }
  std::string path;
  try {
    path =
        tstrings::format("%s\\%s", tstrings::toUtf8(folder.data(), length).c_str(), "gdiplus.dll");
  } catch (const std::exception&) {
    QLOGF_AS(Error, kSite, "_snprintf failed.  ErrorCode: %d", static_cast<int>(GetLastError()));
    return nullptr;
  }
  HMODULE module = LoadLibraryW(tstrings::toUtf16(path).c_str());
  if (module == nullptr) {
    QLOGF_AS(Error, kSite, "LoadLibrary(%s) failed.  ErrorCode: %d", path.c_str(),
             static_cast<int>(GetLastError()));
  }
  return module;
}
