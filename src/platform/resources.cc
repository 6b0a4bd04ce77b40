/*
 * Looks up resources in a loaded module and hands out pointers into its image, without copying.
 * The constructors just record name and type, as text for messages and as numbers for the lookup;
 * the search, and any exception, comes with getPtr. StringResource goes the same way for string
 * tables, then converts the entry to UTF-8 and turns a failure into the caller's default.
 */
#include "platform/resources.h"

#include "core/base/log.h"
#include "platform/sys_error.h"
#include "platform/tstrings_win.h"

namespace {

constexpr unsigned kStringTable = 6;  // RT_STRING

// GetModuleHandleW(nullptr) gives the program file, even when this code runs inside a DLL.
HMODULE moduleOrProgram(HMODULE module) {
  return module != nullptr ? module : GetModuleHandleW(nullptr);
}

std::string numberText(unsigned id) { return "#" + std::to_string(id); }

}  // namespace

Resource::Resource(unsigned id, const std::string& type, HMODULE module)
    : module_(moduleOrProgram(module)),
      nameText_(numberText(id)),
      nameId_(id),
      typeText_(type),
      typeId_(0) {}

Resource::Resource(unsigned id, unsigned typeId, HMODULE module)
    : module_(moduleOrProgram(module)),
      nameText_(numberText(id)),
      nameId_(id),
      typeText_(numberText(typeId)),
      typeId_(typeId) {}

Resource::Resource(const std::string& name, const std::string& type, HMODULE module)
    : module_(moduleOrProgram(module)), nameText_(name), nameId_(0), typeText_(type), typeId_(0) {}

Resource::Data Resource::getPtr() const {
  const bool stringTable = typeId_ == kStringTable;
  // String tables are stored in blocks of 16 entries.
  const unsigned nameNumber = stringTable ? nameId_ / 16 + 1 : nameId_;
  // Entry 4015 lies in block 4015 / 16 + 1 = 251, entry 4016 in block 252. The stringTable test
  // keeps entry 0 numeric too, although 0 otherwise marks a text name.
  LPCSTR name = nameId_ != 0 || stringTable ? MAKEINTRESOURCEA(nameNumber) : nameText_.c_str();
  LPCSTR type = typeId_ != 0 ? MAKEINTRESOURCEA(typeId_) : typeText_.c_str();
  // Uses the recorded texts, so an error names the string entry asked for and not its block.
  const std::string quoted = " (name='" + nameText_ + "', type='" + typeText_ + "')";

  HRSRC found = FindResourceA(module_, name, type);
  if (found == nullptr) {
    VEX_THROW_SYS_AS(SYS_API(FindResourceA), "cannot find resource" + quoted, GetLastError(),
                     "Resource::getPtr");
  }
  Data result;
  if (stringTable) {
    const wchar_t* text = nullptr;
    // With a buffer size of 0 LoadStringW copies nothing and stores a pointer to the entry itself,
    // hence the cast. The block was found above, so a length of 0 means an empty or missing entry
    // and not an error.
    const int length = LoadStringW(module_, nameId_, reinterpret_cast<LPWSTR>(&text), 0);
    if (length > 0 && text != nullptr) {
      result.data = text;
      result.size = static_cast<std::size_t>(length) * sizeof(wchar_t);
    }
    return result;
  }
  result.size = SizeofResource(module_, found);
  HGLOBAL loaded = LoadResource(module_, found);
  if (loaded == nullptr) {
    VEX_THROW_SYS_AS(SYS_API(LoadResource), "cannot load resource" + quoted, GetLastError(),
                     "Resource::getPtr");
  }
  result.data = LockResource(loaded);
  return result;
}

StringResource::StringResource(unsigned id, HMODULE module) : Resource(id, kStringTable, module) {}

std::string StringResource::string(const std::string& defaultText) const {
  try {
    const Data entry = getPtr();
    // A missing entry of an existing block has size 0 and gives an empty string, not defaultText.
    return tstrings::toUtf8(static_cast<const wchar_t*>(entry.data), entry.size / sizeof(wchar_t));
  } catch (...) {
    LOG_CURRENT_EXCEPTION_AS("StringResource::string");
    return defaultText;
  }
}
