// Links reach the browser's command line from pages and settings. Whatever
// the text, the result is empty or one quoted argument that a command-line
// parser reads back as one web address.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/base/fuzz_check.h"
#include "core/process/browser_address.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string argument = browserAddressArgument(text);
  if (argument.empty()) return 0;
  check(argument.size() >= 2 && argument.front() == '"' && argument.back() == '"');
  const std::string inner = argument.substr(1, argument.size() - 2);
  for (unsigned char c : inner) check(c > 0x20 && c < 0x7f && c != '"');
  std::string lower = inner;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  check(lower.compare(0, 7, "http://") == 0 || lower.compare(0, 8, "https://") == 0);
  return 0;
}
