// A one-request HTTP client over WinINet for the maker's web services: one
// GET, POST or HEAD with an optional body, its status checked, headers and a
// body of at most 1 MiB read. No retries. The whole request, redirects and
// body included, ends by its deadline whatever the peer does (it runs in
// WinINet's asynchronous mode and every wait is bounded by what is left);
// redirects are followed here, at most three, each judged first; no system
// dialog is ever shown. Every step that fails throws one of the exceptions
// below (as VexError<T>).
#pragma once

#include <windows.h>

#include <wininet.h>

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/background_task.h"
#include "platform/win_handles.h"

class HttpConnection {
 public:
  enum Method { kGet = 0, kPost = 1, kHead = 2 };

  // The largest body read.
  static constexpr std::size_t kMaxContentSize = 1048576;
  // The time a whole request may take, unless set otherwise.
  static constexpr DWORD kDefaultTimeoutMs = 30000;
  // The redirects a request follows at most.
  static constexpr int kMaxRedirects = 3;

  class exception : public std::exception {
   public:
    explicit exception(std::string message) : message_(std::move(message)) {}
    const char* what() const noexcept override { return message_.c_str(); }

   private:
    std::string message_;
  };

  // A WinINet step failed: "<step>: <system error text>". A request that
  // did not end by its deadline fails with ERROR_INTERNET_TIMEOUT, one that
  // was cancelled with ERROR_INTERNET_OPERATION_CANCELLED.
  class network_error : public exception {
   public:
    network_error(const std::string& step, DWORD code);
    DWORD code() const { return code_; }

   private:
    DWORD code_;
  };

  // "Http error, status: <status>".
  class http_error : public exception {
   public:
    explicit http_error(int status);
    int status() const { return status_; }

   private:
    int status_;
  };

  // A 403 whose status text says "Export Denied".
  class export_compliance_error : public http_error {
   public:
    export_compliance_error() : http_error(403) {}
  };

  // "Redirect to <address> refused" (the address masked) or "Too many
  // redirects".
  class redirect_refused : public exception {
   public:
    using exception::exception;
  };

  // "Content size exceeds maximum size (1 MB), size is <n> bytes" or "...
  // size is unknown".
  class content_is_too_big : public exception {
   public:
    // `size` < 0: unknown.
    explicit content_is_too_big(long long size);
  };

  // One request's handles and what the system reports of it; the reads of
  // its body keep to the request's deadline.
  class Exchange;

  class Response {
   public:
    explicit Response(std::unique_ptr<Exchange> exchange);
    ~Response();
    Response(Response&&) noexcept;
    Response& operator=(Response&&) noexcept;

    // A numeric header (a WinINet HTTP_QUERY_* code), or -1 when missing.
    long getIntHeaderValue(DWORD query) const;
    // The value's bytes in `buffer` (custom headers by `name`, else null);
    // false, logged, when missing.
    bool getHeaderValue(std::vector<char>& buffer, const char* name, DWORD query) const;
    std::string statusText(const std::string& defaultText) const;
    std::string headerText(const std::string& name, const std::string& defaultText) const;
    // One read: the bytes read, 0 at the end. Throws network_error.
    std::size_t readContent(char* buffer, std::size_t size) const;
    // The whole body. Throws content_is_too_big past kMaxContentSize.
    void saveToBuffer(std::vector<char>& buffer) const;
    std::string contentText() const;

   private:
    std::unique_ptr<Exchange> exchange_;
  };

  explicit HttpConnection(std::string address) : url(std::move(address)) {}

  // Sends the request. With `checkStatus`, any status but 200 throws
  // http_error (export_compliance_error for a 403 "Export Denied").
  Response connect(bool checkStatus) const;

  std::string url;
  bool allowHttp = false;  // plain http is refused unless set, also for a redirect
  Method method = kGet;
  std::string agent = "quor_installer";
  std::vector<char> body;  // sent only when not empty
  // The time the whole request may take, from connect() to the body's last
  // byte, redirects included.
  DWORD timeoutMs = kDefaultTimeoutMs;
  // The service's name in the log line of a request given up.
  std::string service = "HTTP";
  // Judges a redirect's target (an absolute address) before it is
  // followed; unset, every target the scheme rule admits is followed.
  std::function<bool(const std::string& address)> redirectAllowed;
  // Ends the request early when it is cancelled; not owned, may be null.
  const CancelSignal* cancel = nullptr;
};

namespace NetUtils {

// Whether the machine can reach the internet: the system says it is
// connected or configured to be, else a HEAD request to the connectivity
// check address `checkUrl` answers 200 or 407 within `timeoutMs`. Never
// throws.
bool isConnected(const std::string& checkUrl, DWORD timeoutMs);

// The HEAD request alone, to `url` within `timeoutMs`.
bool answersConnectivityCheck(const std::string& url, DWORD timeoutMs);

}  // namespace NetUtils
