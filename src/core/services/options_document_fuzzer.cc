// The options document arrives from the network. Whatever the bytes,
// reading ends, every value fits its field, and a status address is never
// the "0" that means none.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/base/fuzz_check.h"
#include "core/services/options_document.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  for (const char* tag : {"en", "de"}) {
    services::OnlineOptions options;
    const int result = services::readOptionsDocument(text, tag, options);
    check(result == 0 || result == 1);
    check(result == 0 || options.statusAddress != "0");
    for (const std::string* value : {&options.offlineOptions, &options.statusAddress,
                                     &options.countryAddress, &options.bannerBase}) {
      check(value->size() <= services::kMaxOptionText);
    }
  }
  return 0;
}
