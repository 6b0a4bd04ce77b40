// Resources of a module: the launcher's own (packages, pages, pictures) and
// the string tables of any loaded module.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>

class Resource {
 public:
  // A resource with a numeric name of a named type, e.g. (103,
  // "QUOR_INSTALLER"); `module` null means the program file.
  Resource(unsigned id, const std::string& type, HMODULE module = nullptr);
  // A resource with a numeric name of a numeric type, e.g. (1, RT_VERSION).
  Resource(unsigned id, unsigned typeId, HMODULE module = nullptr);
  // A resource with a text name.
  Resource(const std::string& name, const std::string& type, HMODULE module = nullptr);

  struct Data {
    const void* data = nullptr;  // inside the module image: valid while it stays loaded
    std::size_t size = 0;        // in bytes
  };

  // The resource's data. For a string table the entry's UTF-16 characters
  // (not terminated; an entry missing from an existing block has size 0).
  // Throws VexError<SysError> "cannot find resource (name='#103',
  // type='QUOR_INSTALLER'). System error [1813](...)" or "cannot load
  // resource ...".
  Data getPtr() const;

  HMODULE module() const { return module_; }
  const std::string& nameText() const { return nameText_; }
  const std::string& typeText() const { return typeText_; }

 protected:
  HMODULE module_;
  std::string nameText_;  // "#" + id for a numeric name
  unsigned nameId_;       // the numeric name, or 0 for a text name
  std::string typeText_;  // "#" + id for a numeric type
  unsigned typeId_;       // the numeric type, or 0 for a text type
};

// One entry of a string table.
class StringResource : public Resource {
 public:
  explicit StringResource(unsigned id, HMODULE module = nullptr);

  // The entry as UTF-8; on any failure the default, after logging the error
  // (site "StringResource::string").
  std::string string(const std::string& defaultText = std::string()) const;
};
