// Status and country addresses arrive from the network. Whatever the text,
// the launcher's reading of it agrees with the generic URI grammar's, so no
// address passes whose host is not allowed.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/base/fuzz_check.h"
#include "core/services/allowed_address.h"
#include "core/services/ping_document.h"
#include "core/services/reference_url.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 512) return 0;  // every rule shows on short texts; long ones only cost time
  const std::string text(reinterpret_cast<const char*>(data), size);
  static const std::vector<std::string> kHosts = {"quorsoft.example", "localhost"};
  check(services::isAllowedUrl(text, kHosts) == services::testing::referenceAllows(text, kHosts));

  // A refused address in the log: as long as it was, no query or user
  // information left.
  const std::string masked = services::maskedAddress(text);
  check(masked.size() == text.size());
  const std::size_t query = masked.find_first_of("?#");
  check(query == std::string::npos || masked.find_first_not_of('X', query) == std::string::npos);

  // The same bytes as values of a ping: the log never shows the token, and
  // the document stays one element per field.
  ping::Fields fields;
  fields.statusAddress = text;
  fields.proofToken = "5ecre7";
  fields.osName = text;
  fields.country = text;
  fields.deployStatus = text;
  const std::string document = ping::composeDocument(fields);
  check(document.find('<', document.find("<evar6>") + 7) == document.find("</evar6>"));
  check(ping::loggedValues(document).find("5ecre7") == std::string::npos ||
        text.find("5ecre7") != std::string::npos);
  return 0;
}
