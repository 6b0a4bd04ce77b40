// Loaded libraries and their exports.
#pragma once

#include <windows.h>

#include <string>
#include <utility>

#include "core/base/vex_error.h"

class Dll {
 public:
  Dll() = default;
  // LoadLibraryW of the path (UTF-8). Throws VexError<SysError>
  // "LoadLibraryW(<path>) failed. System error [..](..)".
  explicit Dll(const std::string& path);
  ~Dll();
  Dll(Dll&& other) noexcept;
  Dll& operator=(Dll&& other) noexcept;
  Dll(const Dll&) = delete;
  Dll& operator=(const Dll&) = delete;

  // The library of that name in the system folder, never one found through
  // the search path. This is how optional system exports are reached.
  static Dll fromSystemFolder(const std::string& name);
  // The library at `path` mapped as data only, for its resources: none of
  // its code runs. Throws VexError<SysError>
  // "LoadLibraryExW(<path>) failed. System error [..](..)".
  static Dll asDataFile(const std::string& path);

  // The export's address, or null when the library has none of that name.
  [[nodiscard]] FARPROC getProcAddress(const std::string& name) const;

  HMODULE handle() const { return module_; }
  const std::wstring& path() const { return path_; }

 private:
  void reset();

  HMODULE module_ = nullptr;
  bool owned_ = false;
  std::wstring path_;
};

// A typed export of a library, e.g.
//   DllFunction<BOOL WINAPI(HANDLE, PBOOL)> isWow64(kernel32, "IsWow64Process");
//   if (isWow64) isWow64()(GetCurrentProcess(), &result);
// The address is valid while the library stays loaded: keep the Dll alive.
template <class Signature>
class DllFunction {
 public:
  DllFunction(const Dll& dll, std::string name)
      : name_(std::move(name)),
        address_(reinterpret_cast<Signature*>(reinterpret_cast<void*>(dll.getProcAddress(name_)))) {
  }

  // False when the library has no such export; test this when the program
  // can do without it.
  explicit operator bool() const { return address_ != nullptr; }
  const std::string& name() const { return name_; }

  // The address; throws VexError<std::runtime_error> "function <name> is not
  // available" when there is none.
  Signature* operator()() const {
    if (address_ == nullptr) {
      VEX_THROW(std::runtime_error, "function " + name_ + " is not available");
    }
    return address_;
  }

 private:
  std::string name_;
  Signature* address_;
};

// "gdiplus.dll" from the system folder, or null (logged). The module is never
// freed; callers use it as the test that GDI+ is there.
HMODULE QPK_System_LoadLibrary();
