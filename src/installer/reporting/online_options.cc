/*
 * Downloads the options document, settles the country and fetches the banner, in that order,
 * because the document supplies the addresses for the other two. GetOptionsFromXmlIfOnline drives
 * the sequence and looks for a country only when the document was read with result 1. The banner
 * comes last and is skipped once the caller has cancelled. Results leave through the callbacks of
 * OnlineContext, while failed requests are caught and logged here, so that the caller sees
 * defaults instead of exceptions.
 */
#include "installer/reporting/online_options.h"

#include <windows.h>

#include <stdexcept>

#include "core/base/build_constants.h"
#include "core/base/log.h"
#include "core/base/tstrings.h"
#include "core/base/vex_error.h"
#include "core/services/allowed_address.h"
#include "core/services/options_document.h"
#include "installer/install_state/product_key.h"
#include "installer/shared/policy_key.h"
#include "installer/shared/service_addresses.h"
#include "installer/shared/time_limits.h"
#include "platform/checksum.h"
#include "platform/http_connection.h"
#include "platform/locale_win.h"
#include "platform/resources.h"
#include "resource_ids.h"

namespace {

constexpr std::size_t kMaxDocumentAddress = 2047;

// The product key's InstallerXmlURL, else the configured address.
std::string optionsAddress() {
  std::string address;
  // A text of 1 to 2047 characters is taken; an empty one, or one of 2048 characters, falls back
  // to the configured address instead of being cut.
  if (GetProductValue("InstallerXmlURL", address) && !address.empty() &&
      address.size() <= kMaxDocumentAddress) {
    return address;
  }
  return service_addresses::optionsDocument();
}

// The SHA-256 of `bytes` in hexadecimal, or empty.
std::string digestOf(const std::vector<char>& bytes) {
  // Room for the 64 hexadecimal digits of a SHA-256 and the terminating zero.
  char digest[65] = "";
  return getCheckSumOfBytes(bytes.data(), bytes.size(), digest) ? std::string(digest)
                                                                : std::string();
}

// The picture of the user's language, handed on only when its digest is the
// one this build carries for that language. Nothing is written here: the run
// keeps the picture through its package store.
void fetchBanner(const std::string& base, const std::string& languageTag,
                 const OnlineContext& context) {
  const std::string address = services::bannerAddress(base, languageTag);
  const std::string digest = StringResource(IDS_BANNER_DIGEST).string();
  std::vector<char> bytes;
  try {
    HttpConnection connection(address);
    // Plain http is accepted for this request; what arrives is still compared with the digest
    // below before it is handed on.
    connection.allowHttp = true;
    connection.timeoutMs = time_limits::waitMs(time_limits::banner());
    connection.service = "Banner";
    connection.cancel = context.cancel;
    connection.connect(true).saveToBuffer(bytes);
  } catch (...) {
    QLOG(Info) << "No banner from <" << address << ">";
    return;
  }
  // The empty digest is refused by a test of its own: without it, a failed checksum would equal an
  // empty digest resource and the bytes would be handed on.
  if (const std::string received = digestOf(bytes); received.empty() || received != digest) {
    QLOG(Error) << "The banner from <" << address << "> is not this build's picture (" << received
                << "); it is not kept";
    return;
  }
  QLOG(Info) << "The banner from <" << address << "> is this build's picture";
  if (context.bannerArrived) context.bannerArrived(std::move(bytes));
}

// The machine-wide Country value when it is a country code: any other text
// (which every later run would reuse in its ping) is ignored, so that the
// service is asked again and its answer replaces it.
bool readStoredCountry(std::string& country, std::size_t size) {
  // Read into a local first, so that `country` keeps its former text on both false returns.
  std::string stored;
  if (!GetPolicyValue(stored, "Country", size)) return false;
  if (!services::isCountryCode(stored)) {
    QLOG(Warning) << "The stored country value '" << stored
                  << "' is not a country code; it is looked up again";
    return false;
  }
  country = stored;
  return true;
}

}  // namespace

int GetOptionsFromXmlIfOnline(RunTexts& texts, std::string& offlineOptions,
                              const OnlineContext& context) {
  // Cleared before the first request, so that texts left over from earlier cannot outlive a
  // failure.
  offlineOptions.clear();
  texts.statusAddress.clear();
  const std::string languageTag = locale_win::preferredLocale().languageTag();
  services::OnlineOptions options;
  int result = 0;
  try {
    HttpConnection connection(optionsAddress());
    connection.timeoutMs = time_limits::waitMs(time_limits::optionsDocument());
    connection.service = "OptionsDocument";
    connection.cancel = context.cancel;
    const std::string document = connection.connect(true).contentText();
    result = services::readOptionsDocument(document, languageTag, options);
  } catch (...) {
    LOG_CURRENT_EXCEPTION_AS("GetOptionsFromXmlIfOnline");
    result = 0;
  }
  // These copies run after a failure too. When the request itself failed, `options` still holds
  // its initial values, and those replace the texts.
  offlineOptions = options.offlineOptions;
  texts.statusAddress = options.statusAddress;
  texts.bannerBase = options.bannerBase;
  // Any result but 1 makes this publication the final one, as no country lookup follows. With
  // result 1 it is provisional, and the one after the lookup is final.
  if (context.publish) context.publish(texts, result != 1);

  if (result == 1) {
    std::string country;
    if (readStoredCountry(country, 4)) {
      texts.country = country;
    } else {
      GetCountry(options.countryAddress, texts, context);
    }
    if (context.publish) context.publish(texts, true);
  }
  // Fetched after the final publication, so that nobody waiting for the texts is held up by the
  // picture. A null `cancel` means the run cannot be cancelled, not that it was.
  if (context.cancel == nullptr || !context.cancel->cancelled()) {
    fetchBanner(texts.bannerBase, languageTag, context);
  }
  return result;
}

int GetCountry(const std::string& address, RunTexts& texts, const OnlineContext& context) {
  // Set first, so that every early return and every failure below leaves "YY"; only a checked
  // country code replaces it.
  texts.country = "YY";
  // Checked before the stored value is read: an empty or unallowed address gives 0 and "YY" even
  // when a country is stored.
  if (address.empty() || !services::isAllowedUrl(address, service_addresses::allowedHosts())) {
    return 0;
  }
  std::string country;
  if (readStoredCountry(country, 3)) {
    texts.country = country;
    return 1;
  }
  int result = 0;
  try {
    HttpConnection connection(address);
    // The answer is a header, so no body has to be asked for.
    connection.method = HttpConnection::kHead;
    connection.agent = "qucheck";
    connection.allowHttp = true;
    connection.timeoutMs = time_limits::waitMs(time_limits::countryLookup());
    connection.service = "CountryLookup";
    connection.cancel = context.cancel;
    const std::vector<std::string> allowed = service_addresses::allowedHosts();
    // The list is captured by copy, so the check does not depend on the local variable, and
    // redirects pass the same test as the first address.
    connection.redirectAllowed = [allowed](const std::string& target) {
      return services::isAllowedUrl(target, allowed);
    };
    const std::string value = connection.connect(true).headerText("COUNTRY", "");
    // A missing header reads as empty text. Throwing leads a bad value to the same handler as a
    // failed request: it is logged, and 0 and "YY" stay.
    if (!services::isCountryCode(value)) {
      VEX_THROW(std::runtime_error, "Invalid country value : '" + value + "'");
    }
    texts.country = value;
    result = 1;
    // Called only for a country the service gave; a stored one returned earlier and is not
    // reported as looked up.
    if (context.countryLookedUp) context.countryLookedUp(value);
  } catch (...) {
    LOG_CURRENT_EXCEPTION_AS("GetCountry");
  }
  return result;
}
