/*
 * Gathers the outcome of a run and the properties of the machine into one document and posts it.
 * PrepareHeadRequest decides whether a ping is due and composes the document, the SendHeadRequest
 * that takes an address posts it, and the other overload joins the two. Preparing is more than
 * reading: it takes the sponsors' count, updates the install counters and may delete policy
 * values, so it has effects even when nothing is sent afterwards.
 */
#include "installer/reporting/status_ping.h"

#include <windows.h>

#include "core/base/build_constants.h"
#include "core/base/exit_codes.h"
#include "core/base/log.h"
#include "core/services/allowed_address.h"
#include "core/services/ping_document.h"
#include "installer/reporting/install_metrics.h"
#include "installer/shared/installed_products.h"
#include "installer/shared/policy_key.h"
#include "installer/shared/service_addresses.h"
#include "platform/browsers.h"
#include "platform/http_connection.h"
#include "platform/reg_key.h"
#include "platform/sys_info.h"

namespace {

// Computed on the first ping of the process.
struct ProcessValues {
  std::string visitorId;
  // Stays "XX" when GetLatestQpkKey finds nothing.
  std::string previousVersion = "XX";
};

const ProcessValues& processValues() {
  // A local static is initialised once, even with several threads. Later pings of the process
  // therefore carry the same visitor id, also after the policy value has been deleted.
  static const ProcessValues values = [] {
    ProcessValues v;
    v.visitorId = EnsureVisitorId();
    std::string latest;
    if (GetLatestQpkKey(latest)) v.previousVersion = latest;
    return v;
  }();
  return values;
}

ping::ProofOfOrigin proofOfOrigin() {
  return {build_constants::kMetricsAddress, build_constants::kPingToken,
          build_constants::kPingWordHttps, build_constants::kPingWordPlain};
}

bool keyExists(const RegKey& root, const std::string& path) {
  try {
    return root.exists(path);
  } catch (const RegError&) {
    // A key that cannot be queried counts as absent, so the browser lookup goes on instead of
    // failing.
    return false;
  }
}

// The default value of an HKEY_CLASSES_ROOT key, or nothing.
bool classesDefault(const std::string& path, std::string& value) {
  try {
    value = HKCR.open(path).queryString("");
    return true;
  } catch (const RegError&) {
    return false;
  }
}

// The open command is looked at first and settles the answer when it names chrome.exe; otherwise
// the DDE application name decides. Without that key the answer depends on the system: 2 from
// Vista on, 0 before it.
int browserFromClasses(bool vistaOrLater) {
  std::string command;
  if (classesDefault("http\\shell\\open\\command", command) &&
      command.find("chrome.exe") != std::string::npos) {
    return 3;
  }
  const char kApplication[] = "http\\shell\\open\\ddeexec\\Application";
  if (vistaOrLater && !keyExists(HKCR, kApplication)) return 2;
  std::string application;
  if (!classesDefault(kApplication, application)) return 0;
  if (application == "IExplore") return 1;
  if (application == "Firefox") return 2;
  // Any other application name, an empty one included, counts as another browser.
  return 3;
}

}  // namespace

int GetDefaultBrowserId() {
  const bool vistaOrLater = SysInfo::isAtLeast(6, 0);
  if (!vistaOrLater) return browserFromClasses(false);
  try {
    RegKey choice;
    try {
      choice = HKCU.open(
          "Software\\Microsoft\\Windows\\Shell\\Associations\\UrlAssociations\\http\\UserChoice");
    } catch (const RegError& e) {
      // Only a missing key means that the user has made no choice, and then the classes are asked.
      // Any other error, such as denied access, gives 0 instead of a guess from the classes.
      if (e.code() != ERROR_FILE_NOT_FOUND) return 0;
      return browserFromClasses(true);
    }
    std::string progId;
    try {
      progId = choice.queryString("Progid");
    } catch (const RegError&) {
      // Reached when the value is missing or is not a string, for example a DWORD.
      return 0;
    }
    if (progId == "FirefoxURL") return 2;
    if (progId == "IE.HTTP") return 1;
    return 3;
  } catch (...) {
    return 0;
  }
}

std::string GetBrowserFlags(bool process32) {
  return ping::browserFlags(browsers::isInstalled(0, process32),
                            browsers::isInstalled(1, process32),
                            browsers::isInstalled(2, process32));
}

void LogHeadRequestBuffer(const std::string& document) {
  QLOG(Info) << "Ping Values: " << ping::loggedValues(document);
}

int SendHeadRequest(const std::string& address, const std::string& document, DWORD timeoutMs) {
  int result = 0;
  try {
    HttpConnection connection(address);
    connection.agent = "qupdate";
    connection.method = HttpConnection::kPost;
    connection.body.assign(document.begin(), document.end());
    connection.timeoutMs = timeoutMs;
    connection.service = "StatusPing";
    const std::vector<std::string> allowed = service_addresses::allowedHosts();
    connection.redirectAllowed = [allowed](const std::string& target) {
      return services::isAllowedUrl(target, allowed);
    };
    std::vector<char> discarded;
    // The answer's body is read and dropped. What counts is that nothing was thrown, because only
    // then is the result set to 1.
    connection.connect(true).saveToBuffer(discarded);
    result = 1;
  } catch (...) {
    LOG_CURRENT_EXCEPTION_AS("SendHeadRequest");
  }
  // Outside the try block, so that the values are logged after a failed send too.
  LogHeadRequestBuffer(document);
  return result;
}

std::optional<std::string> PrepareHeadRequest(const RunTexts& texts,
                                              const PingArguments& arguments) {
  // This check and the address check come before anything is read or written for the ping, so a
  // run refused by them leaves the counters and policy values as they were.
  if (!arguments.pingsEnabled) {
    logit("Pings disabled.");
    return std::nullopt;
  }
  logit("Pings enabled");
  if (texts.statusAddress.empty() ||
      !services::isAllowedUrl(texts.statusAddress, service_addresses::allowedHosts())) {
    QLOG(Error) << "No pings: unallowed url: " << texts.statusAddress;
    return std::nullopt;
  }
  const ProcessValues& process = processValues();
  // True only for a 64-bit process. A 32-bit process on 64-bit Windows runs under WOW64, so it
  // reports process32 and machineAmd64 both as true.
  const bool process64 = SysInfo::is64bitOS() && !SysInfo::isWow64();

  ping::Fields fields;
  fields.statusAddress = texts.statusAddress;
  fields.visitorId = process.visitorId;
  fields.proofToken = ping::proofOfOriginToken(texts.statusAddress, proofOfOrigin());
  if (arguments.hasDeployStatus) fields.deployStatus = arguments.deployStatus;
  fields.statusError = arguments.msiStatusError;
  fields.extendedStatusError = arguments.msiStatusExtendedError;
  fields.fullVersion = build_constants::kFullVersion;
  fields.offeredSponsorCount = static_cast<int>(TakeOfferedSPCount());
  fields.updaterResult = arguments.updaterResult;
  fields.carriedUpdaterVersion = build_constants::kUpdaterVersion;
  fields.updaterVersion = arguments.updaterVersion;
  fields.process32 = !process64;
  fields.machineAmd64 = SysInfo::is64bitOS();
  fields.osName = SysInfo::getOsName();
  fields.method = texts.method;
  fields.country = texts.country;

  const std::string& status = arguments.installStatus;
  // A reinstall leaves before the policy values and the install counters are touched, but after
  // the offered sponsors' count has been taken.
  if (status == "reinstall") {
    QLOG(Info) << "No pings: reinstall";
    return std::nullopt;
  }
  fields.installStatus = status;
  fields.adjustedResult = ping::adjustResult(arguments.result, status);
  // The visitor id was copied into the fields above, so the document of a failed run still carries
  // it although the stored value is deleted here. Success is judged by the adjusted result, not by
  // the raw one.
  if (!exit_code::isSuccess(fields.adjustedResult) || status == "decline") {
    SetPolicyValue(nullptr, "VisitorId");
    SetPolicyValue(nullptr, "Method");
  }
  // Must stay ahead of the decline return below, because a declined run is counted although it
  // sends no ping.
  GetUpdatedQpkMetrics(fields.machineCounted, fields.adjustedResult, fields.updateCount,
                       fields.installAttempts);
  fields.defaultBrowser = GetDefaultBrowserId();
  fields.browserFlags = GetBrowserFlags(fields.process32);
  if (arguments.hasPreviousVersionA) fields.previousVersionA = arguments.previousVersionA;
  if (arguments.hasPreviousVersionB) fields.previousVersionB = arguments.previousVersionB;
  fields.processPreviousVersion = process.previousVersion;
  if (status == "decline") {
    QLOG(Info) << "No pings: decline";
    return std::nullopt;
  }
  // A null report means that there is none, and the field keeps its initial value.
  if (arguments.removalReport != nullptr) {
    QLOG(Info) << "Quor Removal Tool ping: " << arguments.removalReport->text;
    fields.removalReport = arguments.removalReport->text;
  }
  return ping::composeDocument(fields);
}

int SendHeadRequest(const RunTexts& texts, const PingArguments& arguments, DWORD timeoutMs) {
  const std::optional<std::string> document = PrepareHeadRequest(texts, arguments);
  // A ping that was not due gives 1 like a sent one, so the result alone does not tell the two
  // apart.
  return document ? SendHeadRequest(texts.statusAddress, *document, timeoutMs) : 1;
}
