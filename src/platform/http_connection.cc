#include "platform/http_connection.h"

#include <algorithm>
#include <cstring>

#include "core/base/log.h"
#include "core/base/tstrings.h"
#include "core/base/vex_error.h"
#include "platform/sys_error.h"
#include "platform/tstrings_win.h"

namespace {

constexpr DWORD kStatusCode = HTTP_QUERY_STATUS_CODE;        // 19
constexpr DWORD kStatusText = HTTP_QUERY_STATUS_TEXT;        // 20
constexpr DWORD kContentLength = HTTP_QUERY_CONTENT_LENGTH;  // 5
constexpr DWORD kCustom = HTTP_QUERY_CUSTOM;                 // 0xFFFF
constexpr DWORD kErrorDialogFlags = FLAGS_ERROR_UI_FILTER_FOR_ERRORS |
                                    FLAGS_ERROR_UI_FLAGS_CHANGE_OPTIONS |
                                    FLAGS_ERROR_UI_FLAGS_GENERATE_DATA;

// Texts of WinINet's own codes live in its module.
HMODULE wininetModule() { return GetModuleHandleW(L"wininet.dll"); }

[[noreturn]] void throwNetworkError(const char* step, DWORD code, const SourceLocation& where) {
  throw VexError<HttpConnection::network_error>(HttpConnection::network_error(step, code), where);
}

std::wstring part(const wchar_t* text, DWORD length) {
  return text != nullptr ? std::wstring(text, length) : std::wstring();
}

// Set on every handle: each kind of handle keeps the options it knows.
void setTimeouts(HINTERNET internet, DWORD timeoutMs) {
  for (DWORD option : {INTERNET_OPTION_CONNECT_TIMEOUT, INTERNET_OPTION_SEND_TIMEOUT,
                       INTERNET_OPTION_RECEIVE_TIMEOUT, INTERNET_OPTION_DATA_SEND_TIMEOUT,
                       INTERNET_OPTION_DATA_RECEIVE_TIMEOUT}) {
    InternetSetOptionW(internet, option, &timeoutMs, sizeof(timeoutMs));
  }
}

}  // namespace

HttpConnection::network_error::network_error(const std::string& step, DWORD code)
    : exception(step + ": " + sysErrorText(code, wininetModule())), code_(code) {}

HttpConnection::http_error::http_error(int status)
    : exception("Http error, status: " + std::to_string(status)), status_(status) {}

HttpConnection::content_is_too_big::content_is_too_big(long long size)
    : exception("Content size exceeds maximum size (" +
                std::to_string(kMaxContentSize / (1024 * 1024)) + " MB), size is " +
                (size < 0 ? std::string("unknown") : std::to_string(size) + " bytes")) {}

HttpConnection::Response::Response(AutoInternetHandle internet, AutoInternetHandle connection,
                                   AutoInternetHandle request)
    : internet_(std::move(internet)),
      connection_(std::move(connection)),
      request_(std::move(request)) {}

bool HttpConnection::Response::getHeaderValue(std::vector<char>& buffer, const char* name,
                                              DWORD query) const {
  auto putName = [&] {
    if (name == nullptr) return;
    const std::size_t needed = std::strlen(name) + 1;
    if (buffer.size() < needed) buffer.resize(needed);
    std::copy_n(name, needed, buffer.begin());
  };
  if (buffer.empty()) buffer.resize(64);
  putName();
  for (int attempt = 0; attempt < 4; ++attempt) {
    DWORD size = static_cast<DWORD>(buffer.size());
    DWORD index = 0;
    if (HttpQueryInfoA(request_.get(), query, buffer.data(), &size, &index)) {
      buffer.resize(size);
      return true;
    }
    const DWORD code = GetLastError();
    if (code != ERROR_INSUFFICIENT_BUFFER) {
      if (logAccepts(LogLevel::Error)) {
        std::string text = "Cannot get header value (" + std::to_string(query);
        if (name != nullptr) text += ", name=" + std::string(name);
        QLOG(Error) << text << "): " << sysErrorText(code, wininetModule());
      }
      return false;
    }
    buffer.resize(std::max<std::size_t>(size, buffer.size() + 1));
    putName();
  }
  return false;
}

long HttpConnection::Response::getIntHeaderValue(DWORD query) const {
  std::vector<char> buffer(sizeof(DWORD));
  if (!getHeaderValue(buffer, nullptr, query | HTTP_QUERY_FLAG_NUMBER)) return -1;
  if (buffer.size() != sizeof(DWORD)) {
    QLOG(Error) << "getHeaderValue(" << query << ") returned unexpected size: " << buffer.size();
    return -1;
  }
  DWORD value = 0;
  std::copy_n(buffer.data(), sizeof(value), reinterpret_cast<char*>(&value));
  return static_cast<long>(value);
}

std::string HttpConnection::Response::statusText(const std::string& defaultText) const {
  std::vector<char> buffer;
  if (!getHeaderValue(buffer, nullptr, kStatusText)) return defaultText;
  return std::string(buffer.begin(), buffer.end());
}

std::string HttpConnection::Response::headerText(const std::string& name,
                                                 const std::string& defaultText) const {
  std::vector<char> buffer;
  if (!getHeaderValue(buffer, name.c_str(), kCustom)) return defaultText;
  return std::string(buffer.begin(), buffer.end());
}

std::size_t HttpConnection::Response::readContent(char* buffer, std::size_t size) const {
  DWORD read = 0;
  if (!InternetReadFile(request_.get(), buffer, static_cast<DWORD>(size), &read)) {
    throwNetworkError("InternetReadFile failed", GetLastError(), VEX_HERE);
  }
  return read;
}

void HttpConnection::Response::saveToBuffer(std::vector<char>& buffer) const {
  const long length = getIntHeaderValue(kContentLength);
  if (length > static_cast<long>(kMaxContentSize)) {
    VEX_THROW(content_is_too_big, content_is_too_big(length));
  }
  buffer.resize(length >= 0 ? static_cast<std::size_t>(length) + 1024 : 65536);
  std::size_t total = 0;
  for (;;) {
    const std::size_t read = readContent(buffer.data() + total, buffer.size() - total);
    if (read == 0) break;
    total += read;
    if (total > kMaxContentSize) VEX_THROW(content_is_too_big, content_is_too_big(-1));
    if (buffer.size() - total < 1000) buffer.resize(total + 16384);
  }
  buffer.resize(total);
}

std::string HttpConnection::Response::contentText() const {
  std::vector<char> buffer;
  saveToBuffer(buffer);
  return std::string(buffer.begin(), buffer.end());
}

HttpConnection::Response HttpConnection::connect(bool checkStatus) const {
  const std::wstring address = tstrings::toUtf16(url);
  URL_COMPONENTSW parts{};
  parts.dwStructSize = sizeof(parts);
  parts.dwSchemeLength = parts.dwHostNameLength = parts.dwUserNameLength = parts.dwPasswordLength =
      parts.dwUrlPathLength = parts.dwExtraInfoLength = 1;
  if (address.empty() ||
      !InternetCrackUrlW(address.c_str(), static_cast<DWORD>(address.size()), 0, &parts)) {
    throwNetworkError("InternetCrackUrl failed",
                      address.empty() ? ERROR_INTERNET_INVALID_URL : GetLastError(), VEX_HERE);
  }
  if (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS) {
    VEX_THROW(exception, "Invalid scheme");
  }
  const bool secure = parts.nScheme == INTERNET_SCHEME_HTTPS;
  if (!secure && !allowHttp) VEX_THROW(exception, "Http is disabled");

  std::wstring object = part(parts.lpszUrlPath, parts.dwUrlPathLength);
  if (object.empty()) object = L"/";
  object += part(parts.lpszExtraInfo, parts.dwExtraInfoLength);
  const std::wstring host = part(parts.lpszHostName, parts.dwHostNameLength);
  const std::wstring user = part(parts.lpszUserName, parts.dwUserNameLength);
  const std::wstring password = part(parts.lpszPassword, parts.dwPasswordLength);

  AutoInternetHandle internet(InternetOpenW(tstrings::toUtf16(agent).c_str(),
                                            INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
  if (internet.get() == nullptr) throwNetworkError("InternetOpen failed", GetLastError(), VEX_HERE);
  setTimeouts(internet.get(), timeoutMs);
  AutoInternetHandle connection(InternetConnectW(
      internet.get(), host.c_str(), parts.nPort, user.empty() ? nullptr : user.c_str(),
      password.empty() ? nullptr : password.c_str(), INTERNET_SERVICE_HTTP, 0, 0));
  if (connection.get() == nullptr) {
    throwNetworkError("InternetConnect failed", GetLastError(), VEX_HERE);
  }
  setTimeouts(connection.get(), timeoutMs);
  static const wchar_t* const kVerbs[] = {L"GET", L"POST", L"HEAD"};
  const wchar_t* accept[] = {L"*/*", nullptr};
  const DWORD flags = INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_KEEP_CONNECTION |
                      INTERNET_FLAG_NO_UI | (secure ? INTERNET_FLAG_SECURE : 0);
  AutoInternetHandle request(HttpOpenRequestW(connection.get(), kVerbs[method], object.c_str(),
                                              nullptr, nullptr, accept, flags, 0));
  if (request.get() == nullptr) {
    throwNetworkError("HttpOpenRequest failed", GetLastError(), VEX_HERE);
  }
  setTimeouts(request.get(), timeoutMs);

  void* data = body.empty() ? nullptr : const_cast<char*>(body.data());
  if (HttpSendRequestW(request.get(), nullptr, 0, data, static_cast<DWORD>(body.size()))) {
    DWORD status = 0;
    DWORD size = sizeof(status);
    if (!HttpQueryInfoW(request.get(), kStatusCode | HTTP_QUERY_FLAG_NUMBER, &status, &size,
                        nullptr)) {
      throwNetworkError("cannot get response status code", GetLastError(), VEX_HERE);
    }
    if (interactive && (status == HTTP_STATUS_DENIED || status == HTTP_STATUS_PROXY_AUTH_REQ)) {
      InternetErrorDlg(GetDesktopWindow(), request.get(), ERROR_INTERNET_INCORRECT_PASSWORD,
                       kErrorDialogFlags, nullptr);
    }
  } else {
    const DWORD code = GetLastError();
    bool goOn = false;
    if (interactive) {
      const DWORD answer =
          InternetErrorDlg(GetDesktopWindow(), request.get(), code, kErrorDialogFlags, nullptr);
      goOn = answer == ERROR_INTERNET_FORCE_RETRY ||
             (code == ERROR_INTERNET_CLIENT_AUTH_CERT_NEEDED && answer == ERROR_SUCCESS);
    }
    if (!goOn) throwNetworkError("HttpSendRequest failed", code, VEX_HERE);
  }

  Response response(std::move(internet), std::move(connection), std::move(request));
  if (checkStatus) {
    const long status = response.getIntHeaderValue(kStatusCode);
    if (status != HTTP_STATUS_OK) {
      if (status == HTTP_STATUS_FORBIDDEN &&
          response.statusText("").find("Export Denied") != std::string::npos) {
        VEX_THROW(export_compliance_error, export_compliance_error());
      }
      VEX_THROW(http_error, http_error(static_cast<int>(status)));
    }
  }
  return response;
}

namespace NetUtils {

bool answersConnectivityCheck(const std::string& url, DWORD timeoutMs) {
  try {
    HttpConnection connection(url);
    connection.allowHttp = true;
    connection.method = HttpConnection::kHead;
    connection.timeoutMs = timeoutMs;
    const long status = connection.connect(false).getIntHeaderValue(kStatusCode);
    return status == HTTP_STATUS_OK || status == HTTP_STATUS_PROXY_AUTH_REQ;
  } catch (const std::exception& e) {
    QLOG(Info) << "not connected: " << e.what();
    return false;
  }
}

bool isConnected(const std::string& checkUrl, DWORD timeoutMs) {
  DWORD flags = 0;
  if (InternetGetConnectedState(&flags, 0) || (flags & INTERNET_CONNECTION_CONFIGURED) != 0) {
    return true;
  }
  return answersConnectivityCheck(checkUrl, timeoutMs);
}

}  // namespace NetUtils
