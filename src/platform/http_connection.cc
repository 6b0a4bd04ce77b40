#include "platform/http_connection.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>

#include "core/base/log.h"
#include "core/base/tstrings.h"
#include "core/base/vex_error.h"
#include "core/services/allowed_address.h"
#include "platform/sys_error.h"
#include "platform/tstrings_win.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr DWORD kStatusCode = HTTP_QUERY_STATUS_CODE;        // 19
constexpr DWORD kStatusText = HTTP_QUERY_STATUS_TEXT;        // 20
constexpr DWORD kContentLength = HTTP_QUERY_CONTENT_LENGTH;  // 5
constexpr DWORD kCustom = HTTP_QUERY_CUSTOM;                 // 0xFFFF
// How long a closed request may take to say so before its record is left
// to the system (see Exchange::~Exchange).
constexpr DWORD kClosingWaitMs = 250;

// Texts of WinINet's own codes live in its module.
HMODULE wininetModule() { return GetModuleHandleW(L"wininet.dll"); }

// The caller passes its own location, so the exception points at the step that failed and not at
// this helper.
[[noreturn]] void throwNetworkError(const char* step, DWORD code, const SourceLocation& where) {
  throw VexError<HttpConnection::network_error>(HttpConnection::network_error(step, code), where);
}

// The pieces of a split URL point into the whole text and have no terminator of their own, so the
// length must be used.
std::wstring part(const wchar_t* text, DWORD length) {
  return text != nullptr ? std::wstring(text, length) : std::wstring();
}

// Set on every handle: each kind of handle keeps the options it knows. They
// bound the single steps; the deadline bounds the whole.
void setTimeouts(HINTERNET internet, DWORD timeoutMs) {
  for (DWORD option : {INTERNET_OPTION_CONNECT_TIMEOUT, INTERNET_OPTION_SEND_TIMEOUT,
                       INTERNET_OPTION_RECEIVE_TIMEOUT, INTERNET_OPTION_DATA_SEND_TIMEOUT,
                       INTERNET_OPTION_DATA_RECEIVE_TIMEOUT}) {
    InternetSetOptionW(internet, option, &timeoutMs, sizeof(timeoutMs));
  }
}

bool isRedirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// HttpQueryInfo of `request` as Response::getHeaderValue says.
bool headerValue(HINTERNET request, std::vector<char>& buffer, const char* name, DWORD query) {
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
    if (HttpQueryInfoA(request, query, buffer.data(), &size, &index)) {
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

// What the system tells of one request handle, on threads of its own: the
// handle's context. It must outlive every callback of its handle, the last
// of which says that the handle is closing; a request the system never lets
// go of keeps its record for the life of the process.
struct AsyncRecord {
  AutoHandle completed{CreateEventW(nullptr, FALSE, FALSE, nullptr)};
  AutoHandle closing{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  std::atomic<DWORD> error{0};
  // A read the system finishes later writes here, never into the caller's
  // memory, which may be gone by then.
  std::vector<char> readBuffer;
  DWORD readCount = 0;
};

void CALLBACK statusCallback(HINTERNET, DWORD_PTR context, DWORD status, LPVOID information,
                             DWORD) {
  auto* record = reinterpret_cast<AsyncRecord*>(context);
  if (record == nullptr) return;
  if (status == INTERNET_STATUS_REQUEST_COMPLETE) {
    const auto* result = static_cast<const INTERNET_ASYNC_RESULT*>(information);
    record->error = result != nullptr && !result->dwResult ? result->dwError : 0;
    SetEvent(record->completed.get());
  } else if (status == INTERNET_STATUS_HANDLE_CLOSING) {
    SetEvent(record->closing.get());
  }
}

}  // namespace

// --- the request's handles and its deadline ---------------------------------

class HttpConnection::Exchange {
 public:
  Exchange(const HttpConnection& connection, Clock::time_point deadline)
      : service_(connection.service),
        timeoutMs_(connection.timeoutMs),
        deadline_(deadline),
        cancel_(connection.cancel) {}

  ~Exchange() { closeRequest(); }
  Exchange(const Exchange&) = delete;
  Exchange& operator=(const Exchange&) = delete;

  HINTERNET request() const { return request_.get(); }

  // The session of the process's proxy settings, in asynchronous mode.
  void open(const std::string& agent) {
    internet_.reset(InternetOpenW(tstrings::toUtf16(agent).c_str(), INTERNET_OPEN_TYPE_PRECONFIG,
                                  nullptr, nullptr, INTERNET_FLAG_ASYNC));
    if (internet_.get() == nullptr) {
      throwNetworkError("InternetOpen failed", GetLastError(), VEX_HERE);
    }
    InternetSetStatusCallbackW(internet_.get(), statusCallback);
    setTimeouts(internet_.get(), timeoutMs_);
  }

  // A new request to `host` (the one before it closed first).
  void openRequest(const std::wstring& host, INTERNET_PORT port, const std::wstring& user,
                   const std::wstring& password, const wchar_t* verb, const std::wstring& object,
                   DWORD flags) {
    closeRequest();
    connection_.reset(InternetConnectW(
        internet_.get(), host.c_str(), port, user.empty() ? nullptr : user.c_str(),
        password.empty() ? nullptr : password.c_str(), INTERNET_SERVICE_HTTP, 0, 0));
    if (connection_.get() == nullptr) {
      throwNetworkError("InternetConnect failed", GetLastError(), VEX_HERE);
    }
    setTimeouts(connection_.get(), timeoutMs_);
    record_ = new AsyncRecord();
    const wchar_t* accept[] = {L"*/*", nullptr};
    request_.reset(HttpOpenRequestW(connection_.get(), verb, object.c_str(), nullptr, nullptr,
                                    accept, flags, reinterpret_cast<DWORD_PTR>(record_)));
    if (request_.get() == nullptr) {
      const DWORD code = GetLastError();
      delete record_;  // no handle, no callback
      record_ = nullptr;
      throwNetworkError("HttpOpenRequest failed", code, VEX_HERE);
    }
    setTimeouts(request_.get(), timeoutMs_);
  }

  void send(const std::vector<char>& body) {
    void* data = body.empty() ? nullptr : const_cast<char*>(body.data());
    const bool done =
        HttpSendRequestW(request_.get(), nullptr, 0, data, static_cast<DWORD>(body.size()));
    finish("HttpSendRequest failed", done);
  }

  std::size_t read(char* buffer, std::size_t size) {
    if (remainingMs() == 0) giveUp("InternetReadFile failed");
    // One read at a time, into the record's buffer (see AsyncRecord).
    record_->readBuffer.resize(size);
    record_->readCount = 0;
    const bool done = InternetReadFile(request_.get(), record_->readBuffer.data(),
                                       static_cast<DWORD>(size), &record_->readCount);
    finish("InternetReadFile failed", done);
    const std::size_t count = std::min<std::size_t>(record_->readCount, size);
    std::copy_n(record_->readBuffer.data(), count, buffer);
    return count;
  }

 private:
  // The request is given up: logged once, then it fails like a step that
  // timed out.
  [[noreturn]] void giveUp(const char* step) {
    QLOG(Error) << "The request of the service " << service_ << " did not end in the " << timeoutMs_
                << " ms allowed; it is given up";
    closeRequest(false);
    throwNetworkError(step, ERROR_INTERNET_TIMEOUT, VEX_HERE);
  }

  // A step's call returned `done`; a pending one is waited for until the
  // deadline or the cancel signal.
  void finish(const char* step, bool done) {
    if (done) return;
    const DWORD code = GetLastError();
    if (code != ERROR_IO_PENDING) throwNetworkError(step, code, VEX_HERE);
    HANDLE handles[2] = {record_->completed.get(),
                         cancel_ != nullptr ? cancel_->handle() : nullptr};
    const DWORD count = handles[1] != nullptr ? 2 : 1;
    const DWORD signalled = WaitForMultipleObjects(count, handles, FALSE, remainingMs());
    if (signalled == WAIT_OBJECT_0) {
      if (const DWORD error = record_->error) throwNetworkError(step, error, VEX_HERE);
      return;
    }
    if (signalled == WAIT_OBJECT_0 + 1) {
      QLOG(Info) << "The request of the service " << service_ << " is cancelled";
      closeRequest(false);
      throwNetworkError(step, ERROR_INTERNET_OPERATION_CANCELLED, VEX_HERE);
    }
    giveUp(step);
  }

  DWORD remainingMs() const {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now()).count();
    return left > 0 ? static_cast<DWORD>(left) : 0;
  }

  // Closing the request ends what it still does; its record goes once the
  // system says the handle is closing, or stays when it does not in time
  // (a callback may still come). A request given up is not waited for at
  // all: the system holds on to one it is still working on. The connection
  // goes with it.
  void closeRequest(bool wait = true) {
    if (request_.get() != nullptr) {
      request_.reset();
      if (WaitForSingleObject(record_->closing.get(), wait ? kClosingWaitMs : 0) == WAIT_OBJECT_0) {
        delete record_;
      }
      record_ = nullptr;
    }
    connection_.reset();
  }

  const std::string service_;
  const DWORD timeoutMs_;
  const Clock::time_point deadline_;
  const CancelSignal* cancel_;
  AsyncRecord* record_ = nullptr;
  // Closed in the reverse order of their opening.
  AutoInternetHandle internet_;
  AutoInternetHandle connection_;
  AutoInternetHandle request_;
};

// --- errors ----------------------------------------------------------------------

HttpConnection::network_error::network_error(const std::string& step, DWORD code)
    : exception(step + ": " + sysErrorText(code, wininetModule())), code_(code) {}

HttpConnection::http_error::http_error(int status)
    : exception("Http error, status: " + std::to_string(status)), status_(status) {}

// A negative size means that the total is not known; saveToBuffer passes -1 when the limit is
// passed while reading.
HttpConnection::content_is_too_big::content_is_too_big(long long size)
    : exception("Content size exceeds maximum size (" +
                std::to_string(kMaxContentSize / (1024 * 1024)) + " MB), size is " +
                (size < 0 ? std::string("unknown") : std::to_string(size) + " bytes")) {}

// --- the response ----------------------------------------------------------------

HttpConnection::Response::Response(std::unique_ptr<Exchange> exchange)
    : exchange_(std::move(exchange)) {}

HttpConnection::Response::~Response() = default;
HttpConnection::Response::Response(Response&&) noexcept = default;
HttpConnection::Response& HttpConnection::Response::operator=(Response&&) noexcept = default;

bool HttpConnection::Response::getHeaderValue(std::vector<char>& buffer, const char* name,
                                              DWORD query) const {
  return headerValue(exchange_->request(), buffer, name, query);
}

long HttpConnection::Response::getIntHeaderValue(DWORD query) const {
  // Exactly the size of the number that the flag below makes WinINet return in place of text, so
  // the first attempt fits. -1 stands for a value that could not be had.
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
  // The default stands in for a failed query only; a status text that is present but empty is
  // returned as empty.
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
  return exchange_->read(buffer, size);
}

void HttpConnection::Response::saveToBuffer(std::vector<char>& buffer) const {
  // An announced size over the limit is refused before any content is read. A missing length gives
  // -1, and the limit is then kept by the running total below.
  const long length = getIntHeaderValue(kContentLength);
  if (length > static_cast<long>(kMaxContentSize)) {
    VEX_THROW(content_is_too_big, content_is_too_big(length));
  }
  // The announced length is a first guess, not a bound. For 5000 the buffer gets 6024 bytes; after
  // the content 1024 are left, enough for the final read that returns 0 without growing again.
  buffer.resize(length >= 0 ? static_cast<std::size_t>(length) + 1024 : 65536);
  std::size_t total = 0;
  for (;;) {
    const std::size_t read = readContent(buffer.data() + total, buffer.size() - total);
    if (read == 0) break;
    total += read;
    // Covers content with no announced length or with more bytes than announced. Checking after
    // each read keeps the excess to one read.
    if (total > kMaxContentSize) VEX_THROW(content_is_too_big, content_is_too_big(-1));
    // Keeps room for the next read, because asking for 0 bytes would return 0 and look like the
    // end. With 65000 of 65536 bytes filled, 536 are left and the buffer grows to 81384.
    if (buffer.size() - total < 1000) buffer.resize(total + 16384);
  }
  buffer.resize(total);
}

std::string HttpConnection::Response::contentText() const {
  std::vector<char> buffer;
  saveToBuffer(buffer);
  return std::string(buffer.begin(), buffer.end());
}

// --- the request -------------------------------------------------------------------

namespace {

struct Target {
  bool secure = false;
  std::wstring host;
  INTERNET_PORT port = 0;
  std::wstring user;
  std::wstring password;
  std::wstring object;  // path and query
};

// The parts of `url`, after its scheme is checked: throws as connect() says.
Target crack(const std::string& url, bool allowHttp) {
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
    VEX_THROW(HttpConnection::exception, "Invalid scheme");
  }
  Target target;
  target.secure = parts.nScheme == INTERNET_SCHEME_HTTPS;
  if (!target.secure && !allowHttp) VEX_THROW(HttpConnection::exception, "Http is disabled");
  target.object = part(parts.lpszUrlPath, parts.dwUrlPathLength);
  if (target.object.empty()) target.object = L"/";
  target.object += part(parts.lpszExtraInfo, parts.dwExtraInfoLength);
  target.host = part(parts.lpszHostName, parts.dwHostNameLength);
  target.port = parts.nPort;
  target.user = part(parts.lpszUserName, parts.dwUserNameLength);
  target.password = part(parts.lpszPassword, parts.dwPasswordLength);
  return target;
}

// A redirect's Location against the address it answered.
std::string resolved(const std::string& base, const std::string& location) {
  const std::wstring wideBase = tstrings::toUtf16(base);
  const std::wstring wideLocation = tstrings::toUtf16(location);
  std::wstring combined(4096, L'\0');
  DWORD size = static_cast<DWORD>(combined.size());
  if (!InternetCombineUrlW(wideBase.c_str(), wideLocation.c_str(), &combined[0], &size,
                           ICU_NO_ENCODE)) {
    return location;
  }
  combined.resize(size);
  return tstrings::toUtf8(combined);
}

}  // namespace

HttpConnection::Response HttpConnection::connect(bool checkStatus) const {
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  auto exchange = std::make_unique<Exchange>(*this, deadline);
  std::string address = url;
  Target target = crack(address, allowHttp);
  exchange->open(agent);

  static const wchar_t* const kVerbs[] = {L"GET", L"POST", L"HEAD"};
  Method verb = method;
  std::vector<char> content = body;
  for (int hop = 0;; ++hop) {
    // Redirects are judged here, never followed by the system; no dialog.
    const DWORD flags = INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_KEEP_CONNECTION |
                        INTERNET_FLAG_NO_UI | INTERNET_FLAG_NO_AUTO_REDIRECT |
                        (target.secure ? INTERNET_FLAG_SECURE : 0);
    exchange->openRequest(target.host, target.port, target.user, target.password, kVerbs[verb],
                          target.object, flags);
    exchange->send(content);

    DWORD status = 0;
    DWORD size = sizeof(status);
    if (!HttpQueryInfoW(exchange->request(), kStatusCode | HTTP_QUERY_FLAG_NUMBER, &status, &size,
                        nullptr)) {
      throwNetworkError("cannot get response status code", GetLastError(), VEX_HERE);
    }
    if (!isRedirect(static_cast<long>(status))) break;
    std::vector<char> buffer;
    if (!headerValue(exchange->request(), buffer, nullptr, HTTP_QUERY_LOCATION)) break;
    const std::string location(buffer.begin(), buffer.end());
    if (location.empty()) break;
    const std::string next = resolved(address, location);
    if (hop == kMaxRedirects) {
      QLOG(Error) << "The service " << service << " redirected more than " << kMaxRedirects
                  << " times";
      VEX_THROW(redirect_refused, "Too many redirects");
    }
    // The first address's rules: its scheme check, then the caller's.
    bool admitted = !redirectAllowed || redirectAllowed(next);
    if (admitted) {
      try {
        target = crack(next, allowHttp);
      } catch (const exception&) {
        admitted = false;
      }
    }
    if (!admitted) {
      const std::string masked = services::maskedAddress(next);
      QLOG(Error) << "The service " << service << " redirected to " << masked
                  << ", which is refused";
      VEX_THROW(redirect_refused, "Redirect to " + masked + " refused");
    }
    address = next;
    // As browsers do: 303, and 301 and 302 after a POST, ask with GET.
    if (status == 303 || ((status == 301 || status == 302) && verb == kPost)) {
      verb = kGet;
      content.clear();
    }
  }

  Response response(std::move(exchange));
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
    connection.service = "ConnectivityCheck";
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
