// netops.exe COMMAND ...: the launcher's HTTP client and the inventory of
// installed runtimes, with the launcher's own code and log, for scenarios.
//
//   get URL [--allow-http] [--head] [--post BODY] [--timeout MS]
//       [--no-check] [--header NAME] [--allowed-hosts LIST] [--service NAME]
//       one request; prints "status=<n>", "bytes=<n>", "body=<text>" (for
//       bodies up to 200 bytes) and "header=<value>", or
//       "error=<class> <message>"; exits 0, or 1 after an error
//   check URL TIMEOUT_MS    the connectivity check's request: exit 1 when it answers
//   inventory               prints the installed runtimes, "<version>/<bits>"
//   outofdate [VERSION]     the out-of-date versions against the configured
//                           document and VERSION (default: this build's):
//                           "<version>/<bits>[*]" (* preselected), or "error=..."
//
// Usage errors exit with 99.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/base/build_constants.h"
#include "core/removal/out_of_date.h"
#include "core/services/allowed_address.h"
#include "platform/http_connection.h"
#include "platform/process_startup.h"
#include "platform/tstrings_win.h"
#include "removal/inventory.h"

namespace {

// The message without the throw site that VexError puts before it.
std::string messageOf(const std::exception& e) {
  const std::string text = e.what();
  const std::size_t site = text.find("(): ");
  return site != std::string::npos ? text.substr(site + 4) : text;
}

int get(const std::vector<std::string>& args) {
  HttpConnection connection(args.at(1));
  bool checkStatus = true;
  std::string header;
  for (std::size_t i = 2; i < args.size(); ++i) {
    if (args[i] == "--allow-http") {
      connection.allowHttp = true;
    } else if (args[i] == "--head") {
      connection.method = HttpConnection::kHead;
    } else if (args[i] == "--post" && i + 1 < args.size()) {
      connection.method = HttpConnection::kPost;
      connection.body.assign(args[i + 1].begin(), args[i + 1].end());
      ++i;
    } else if (args[i] == "--timeout" && i + 1 < args.size()) {
      connection.timeoutMs = static_cast<DWORD>(std::strtoul(args[++i].c_str(), nullptr, 10));
    } else if (args[i] == "--no-check") {
      checkStatus = false;
    } else if (args[i] == "--header" && i + 1 < args.size()) {
      header = args[++i];
    } else if (args[i] == "--allowed-hosts" && i + 1 < args.size()) {
      // Redirects judged as the ping's and the country lookup's are.
      const std::vector<std::string> hosts = services::parseHostList(args[++i]);
      connection.redirectAllowed = [hosts](const std::string& target) {
        return services::isAllowedUrl(target, hosts);
      };
    } else if (args[i] == "--service" && i + 1 < args.size()) {
      connection.service = args[++i];
    } else {
      return 99;
    }
  }
  try {
    const HttpConnection::Response response = connection.connect(checkStatus);
    std::printf("status=%ld\n", response.getIntHeaderValue(HTTP_QUERY_STATUS_CODE));
    if (!header.empty()) std::printf("header=%s\n", response.headerText(header, "<none>").c_str());
    const std::string body = response.contentText();
    std::printf("bytes=%zu\n", body.size());
    if (body.size() <= 200) std::printf("body=%s\n", body.c_str());
    return 0;
  } catch (const HttpConnection::export_compliance_error& e) {
    std::printf("error=export_compliance_error %s\n", messageOf(e).c_str());
  } catch (const HttpConnection::http_error& e) {
    std::printf("error=http_error %s\n", messageOf(e).c_str());
  } catch (const HttpConnection::redirect_refused& e) {
    std::printf("error=redirect_refused %s\n", messageOf(e).c_str());
  } catch (const HttpConnection::content_is_too_big& e) {
    std::printf("error=content_is_too_big %s\n", messageOf(e).c_str());
  } catch (const HttpConnection::network_error& e) {
    std::printf("error=network_error %lu %s\n", e.code(), messageOf(e).c_str());
  } catch (const HttpConnection::exception& e) {
    std::printf("error=exception %s\n", messageOf(e).c_str());
  }
  return 1;
}

int run(const std::vector<std::string>& args) {
  if (args.empty()) return 99;
  if (args[0] == "get" && args.size() >= 2) return get(args);
  if (args[0] == "check" && args.size() == 3) {
    return NetUtils::answersConnectivityCheck(
               args[1], static_cast<DWORD>(std::strtoul(args[2].c_str(), nullptr, 10)))
               ? 1
               : 0;
  }
  if (args[0] == "inventory") {
    for (const InstalledVersion& v : qscrub::installedVersions()) {
      std::printf("%s/%d\n", toString(v.version).c_str(), v.bitness);
    }
    return 0;
  }
  if (args[0] == "outofdate" && args.size() <= 2) {
    try {
      const std::string own = args.size() == 2 ? args[1] : build_constants::kFullVersion;
      for (const InstalledVersion& v : qscrub::getOutOfDateVersions(own)) {
        std::printf("%s/%d%s\n", toString(v.version).c_str(), v.bitness, v.preselected ? "*" : "");
      }
      return 0;
    } catch (const std::exception& e) {
      std::printf("error=%s\n", messageOf(e).c_str());
      return 1;
    }
  }
  return 99;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  initializeProcessFacts();
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(tstrings::toUtf8(argv[i]));
  const int result = run(args);
  std::fflush(stdout);
  return result;
}
