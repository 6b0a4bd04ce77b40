#include "standin.h"

#include <mutex>

#include "platform/tstrings_win.h"

namespace standin {

namespace {

HMODULE g_module = nullptr;

std::wstring journalPath() {
  wchar_t path[MAX_PATH];
  const DWORD length = GetEnvironmentVariableW(L"QUOR_BROWSER_STEPS", path, MAX_PATH);
  // Zero means the variable is unset or empty; a length of MAX_PATH or more means it did not fit.
  // Both give an empty path, which turns the journal off.
  if (length == 0 || length >= MAX_PATH) return std::wstring();
  return std::wstring(path) + L".journal";
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes byte by byte, so an escaped multi-byte UTF-8 character comes out whole. "a%20b" becomes
// "a b", while an incomplete or invalid escape such as "100%" or "%4x" is kept as it stands.
std::string percentDecoded(const std::string& text) {
  std::string decoded;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && hexDigit(text[i + 1]) >= 0 &&
        hexDigit(text[i + 2]) >= 0) {
      decoded += static_cast<char>(hexDigit(text[i + 1]) * 16 + hexDigit(text[i + 2]));
      i += 2;
    } else {
      decoded += text[i];
    }
  }
  return decoded;
}

}  // namespace

HMODULE module() { return g_module; }
void setModule(HMODULE module) { g_module = module; }

void journal(const std::string& line) {
  static std::mutex lock;
  // The environment is read once, at the first record; later changes to the variable have no
  // effect.
  static const std::wstring path = journalPath();
  if (path.empty()) return;
  std::lock_guard<std::mutex> hold(lock);
  // The file is opened for appending and closed again for each record, so a reader can follow it
  // while the program runs. A record is dropped silently when the file cannot be opened.
  const HANDLE file = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr,
                                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  const std::string text = line + "\n";
  DWORD written = 0;
  WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(file);
}

std::string jsonText(const std::string& text) {
  std::string quoted = "\"";
  for (const char c : text) {
    // Where char is signed, UTF-8 bytes from 0x80 up would be negative and pass the test for
    // control characters below; as unsigned bytes they are copied through unchanged.
    const unsigned char byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += c;
    } else if (c == '\n') {
      quoted += "\\n";
    } else if (c == '\r') {
      quoted += "\\r";
    } else if (c == '\t') {
      quoted += "\\t";
    } else if (byte < 0x20) {
      static const char kHex[] = "0123456789abcdef";
      quoted += "\\u00";
      quoted += kHex[byte >> 4];
      quoted += kHex[byte & 15];
    } else {
      quoted += c;
    }
  }
  return quoted + "\"";
}

std::string record(const char* kind, const std::string& fields) {
  // `fields` has to bring its own leading comma: kind "alert" with ", \"x\": 1" gives {"kind":
  // "alert", "x": 1}.
  return "{\"kind\": " + jsonText(kind) + fields + "}";
}

const VARIANT& dereferenced(const VARIANT& value) {
  const VARIANT* current = &value;
  // Follows a chain of references to its end. Other by-reference types, such as a reference to a
  // BSTR, are returned as they are. The result points into the caller's data and lives no longer
  // than that.
  while (V_VT(current) == (VT_BYREF | VT_VARIANT) && V_VARIANTREF(current) != nullptr) {
    current = V_VARIANTREF(current);
  }
  return *current;
}

std::string textOf(const VARIANT& value) {
  const VARIANT& actual = dereferenced(value);
  if (V_VT(&actual) == VT_EMPTY || V_VT(&actual) == VT_NULL) return std::string();
  ScopedVariant text;
  if (FAILED(VariantChangeType(text.put(), const_cast<VARIANT*>(&actual), VARIANT_ALPHABOOL,
                               VT_BSTR))) {
    return std::string();
  }
  const BSTR wide = V_BSTR(&text.get());
  std::string utf8 = tstrings::toUtf8(wide, SysStringLen(wide));
  // The conversion writes booleans as "True" and "False"; scripts and JSON use lower case.
  if (V_VT(&actual) == VT_BOOL) utf8 = V_BOOL(&actual) ? "true" : "false";
  return utf8;
}

ScopedVariant bstr(const std::string& text) {
  ScopedVariant holder;
  VARIANT* value = holder.put();
  const std::wstring wide = tstrings::toUtf16(text);
  // The explicit length keeps null characters inside the text. The type is set after the
  // allocation, so that a failed one leaves an empty value and not a BSTR type with a null
  // pointer.
  V_BSTR(value) = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
  V_VT(value) = V_BSTR(value) != nullptr ? VT_BSTR : VT_EMPTY;
  return holder;
}

std::string reportedAddress(const std::string& url) {
  wchar_t form[32];
  const DWORD length = GetEnvironmentVariableW(L"QUOR_BROWSER_ADDRESS_FORM", form, 32);
  if (length == 0 || length >= 32) return url;
  const std::wstring name(form, length);
  std::string reported = url;
  static const char kScheme[] = "res://";
  if ((name == L"decoded" || name == L"decoded-upper") &&
      reported.compare(0, sizeof kScheme - 1, kScheme) == 0) {
    const std::size_t nameAt = reported.rfind('/');
    if (nameAt != std::string::npos && nameAt >= sizeof kScheme - 1) {
      const std::size_t from = sizeof kScheme - 1;
      reported = reported.substr(0, from) + percentDecoded(reported.substr(from, nameAt - from)) +
                 reported.substr(nameAt);
    }
  }
  if (name == L"upper" || name == L"decoded-upper") {
    for (char& c : reported) {
      // Changes ASCII letters only, which leaves the bytes of other UTF-8 characters intact.
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    }
  }
  return reported;
}

std::string withoutFragment(const std::string& url) {
  // Without "?" or "#" the search gives npos, and substr then returns the whole address.
  return url.substr(0, url.find_first_of("?#"));
}

bool readModule(const wchar_t* name, std::string& content) {
  const HRSRC resource = FindResourceW(g_module, name, MAKEINTRESOURCEW(10));  // RT_RCDATA
  const HGLOBAL loaded = resource != nullptr ? LoadResource(g_module, resource) : nullptr;
  const void* data = loaded != nullptr ? LockResource(loaded) : nullptr;
  if (data == nullptr) return false;
  // Resource data has no terminator, so its length comes from SizeofResource.
  content.assign(static_cast<const char*>(data), SizeofResource(g_module, resource));
  return true;
}

bool readResource(const std::string& url, std::string& content) {
  static const char kScheme[] = "res://";
  // Compares the six characters of the scheme in any case. A shorter address yields a null
  // character and fails here, so the substr below stays within range.
  for (std::size_t i = 0; i + 1 < sizeof kScheme; ++i) {
    const char c = i < url.size() ? url[i] : '\0';
    if ((c >= 'A' && c <= 'Z' ? c + 32 : c) != kScheme[i]) return false;
  }
  // The query and fragment are cut before decoding, so an escaped "?" or "#" in the path or name
  // is not taken for their start.
  std::string rest = withoutFragment(url.substr(sizeof kScheme - 1));
  const std::size_t nameAt = rest.rfind('/');
  if (nameAt == std::string::npos) return false;
  const std::wstring name = tstrings::toUtf16(percentDecoded(rest.substr(nameAt + 1)));
  rest.resize(nameAt);
  // A type between the module and the name, when the module's path has a
  // further "/" (the path's own separators are escaped or backslashes).
  std::wstring typeName;
  LPCWSTR type = MAKEINTRESOURCEW(23);
  const std::size_t typeAt = rest.rfind('/');
  if (typeAt != std::string::npos) {
    std::string part = percentDecoded(rest.substr(typeAt + 1));
    rest.resize(typeAt);
    // The part is already decoded, so "%2323" arrives as "#23" and gives type 23, just as "23"
    // does.
    if (!part.empty() && part[0] == '#') part.erase(0, 1);
    if (!part.empty() && part.find_first_not_of("0123456789") == std::string::npos) {
      type = MAKEINTRESOURCEW(std::stoi(part));
    } else {
      typeName = tstrings::toUtf16(part);
      type = typeName.c_str();
    }
  }
  const std::wstring path = tstrings::toUtf16(percentDecoded(rest));
  if (path.empty() || name.empty()) return false;
  // Loaded as data, the module is mapped for its resources without its code being run.
  const HMODULE file = LoadLibraryExW(path.c_str(), nullptr,
                                      LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  if (file == nullptr) return false;
  bool found = false;
  if (const HRSRC resource = FindResourceW(file, name.c_str(), type)) {
    const HGLOBAL loaded = LoadResource(file, resource);
    const void* data = loaded != nullptr ? LockResource(loaded) : nullptr;
    if (data != nullptr) {
      // The bytes are copied out before FreeLibrary, which ends the life of the mapped data.
      content.assign(static_cast<const char*>(data), SizeofResource(file, resource));
      // A UTF-8 byte order mark is removed, so that the text begins with its first real character.
      if (content.compare(0, 3, "\xEF\xBB\xBF") == 0) content.erase(0, 3);
      found = true;
    }
  }
  FreeLibrary(file);
  return found;
}

}  // namespace standin
