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
#include "installer/shared/service_settings.h"
#include "installer/shared/working_folders.h"
#include "platform/checksum.h"
#include "platform/file_utils.h"
#include "platform/held_file.h"
#include "platform/http_connection.h"
#include "platform/locale_win.h"
#include "platform/resources.h"
#include "platform/tstrings_win.h"
#include "resource_ids.h"

namespace {

constexpr std::size_t kMaxDocumentAddress = 2047;

// The product key's InstallerXmlURL, else the configured address.
std::string optionsAddress(const service_settings::Service& service) {
  std::string address;
  if (GetProductValue("InstallerXmlURL", address) && !address.empty() &&
      address.size() <= kMaxDocumentAddress) {
    return address;
  }
  return service.url;
}

// The picture of the user's language, kept only when its digest is the one
// this build carries for that language: the progress page may show the file
// as soon as it is there.
void fetchBanner(const std::string& base, const std::string& languageTag,
                 const OnlineContext& context) {
  const std::string path = GetBannerPath();
  if (path.empty()) return;
  const std::string address = services::bannerAddress(base, languageTag);
  const std::string digest = StringResource(IDS_BANNER_DIGEST).string();
  try {
    HttpConnection connection(address);
    connection.allowHttp = true;
    connection.timeoutMs = service_settings::bannerTimeoutMs();
    connection.service = "Banner";
    connection.cancel = context.cancel;
    std::vector<char> bytes;
    connection.connect(true).saveToBuffer(bytes);
    char received[65] = "";
    if (!getCheckSumOfBytes(bytes.data(), bytes.size(), received) || digest != received) {
      QLOG(Error) << "The banner from <" << address << "> is not this build's picture (" << received
                  << "); it is not kept";
    } else {
      CreateDirectoryW(tstrings::toUtf16(path.substr(0, path.rfind('\\'))).c_str(), nullptr);
      // Written to a file made new in the held folders below the user data
      // folder, never through a link (a failure is logged).
      std::string userData;
      if (GetUserDataDir(userData)) {
        HeldFile banner;
        std::string failedStep;
        (void)WriteHeldFile(bytes.data(), bytes.size(), path, userData, banner, failedStep);
      }
    }
  } catch (...) {
    QLOG(Info) << "No banner from <" << address << ">";
  }
  // A picture an earlier run or somebody else left.
  if (!FileUtils::exists(path)) return;
  if (!verifyCheckSum(path.c_str(), digest.c_str()) && !FileUtils::tryDeleteFile(path)) {
    QLOG(Error) << "Cannot delete " << path;
  }
}

}  // namespace

std::string GetBannerPath() {
  std::string userData;
  if (!GetUserDataDir(userData)) return std::string();
  return GetProductWorkingFolder(userData, false) + "\\QuorBanner.jpg";
}

int GetOptionsFromXmlIfOnline(RunTexts& texts, std::string& offlineOptions,
                              const OnlineContext& context) {
  offlineOptions.clear();
  texts.statusAddress.clear();
  const std::string languageTag = locale_win::preferredLocale().languageTag();
  services::OnlineOptions options;
  int result = 0;
  try {
    const service_settings::Service service = service_settings::optionsDocument();
    HttpConnection connection(optionsAddress(service));
    connection.timeoutMs = service.timeoutMs;
    connection.service = "OptionsDocument";
    connection.cancel = context.cancel;
    const std::string document = connection.connect(true).contentText();
    result = services::readOptionsDocument(document, languageTag, options);
  } catch (...) {
    LOG_CURRENT_EXCEPTION_AS("GetOptionsFromXmlIfOnline");
    result = 0;
  }
  offlineOptions = options.offlineOptions;
  texts.statusAddress = options.statusAddress;
  texts.bannerBase = options.bannerBase;
  if (context.publish) context.publish(texts, result != 1);

  if (result == 1) {
    std::string country;
    if (GetPolicyValue(country, "Country", 4)) {
      texts.country = country;
    } else {
      GetCountry(options.countryAddress, texts, context);
    }
    if (context.publish) context.publish(texts, true);
  }
  if (context.cancel == nullptr || !context.cancel->cancelled()) {
    fetchBanner(texts.bannerBase, languageTag, context);
  }
  return result;
}

int GetCountry(const std::string& address, RunTexts& texts, const OnlineContext& context) {
  texts.country = "YY";
  if (address.empty() || !services::isAllowedUrl(address, service_settings::allowedHosts())) {
    return 0;
  }
  std::string country;
  if (GetPolicyValue(country, "Country", 3)) {
    texts.country = country;
    return 1;
  }
  int result = 0;
  try {
    HttpConnection connection(address);
    connection.method = HttpConnection::kHead;
    connection.agent = "qucheck";
    connection.allowHttp = true;
    connection.timeoutMs = service_settings::countryLookupTimeoutMs();
    connection.service = "CountryLookup";
    connection.cancel = context.cancel;
    const std::vector<std::string> allowed = service_settings::allowedHosts();
    connection.redirectAllowed = [allowed](const std::string& target) {
      return services::isAllowedUrl(target, allowed);
    };
    const std::string value = connection.connect(true).headerText("COUNTRY", "");
    if (!services::isCountryCode(value)) {
      VEX_THROW(std::runtime_error, "Invalid country value : '" + value + "'");
    }
    texts.country = value;
    result = 1;
    if (SetPolicyValue(&value, "Country")) {
      QLOG(Info) << "Save Country Code " << value << " after GetCountry()";
    }
  } catch (...) {
    LOG_CURRENT_EXCEPTION_AS("GetCountry");
  }
  return result;
}
