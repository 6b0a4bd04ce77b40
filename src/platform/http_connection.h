// A one-request HTTP client over WinINet for the maker's web services: one
// GET, POST or HEAD with an optional body, its status checked, headers and a
// body of at most 1 MiB read. No retries and no asynchronous use; WinINet
// follows redirects. Every step that fails throws one of the exceptions
// below (as VexError<T>).
#pragma once

#include <windows.h>

#include <wininet.h>

#include <exception>
#include <string>
#include <vector>

#include "platform/win_handles.h"

class HttpConnection {
 public:
  enum Method { kGet = 0, kPost = 1, kHead = 2 };

  // The largest body read.
  static constexpr std::size_t kMaxContentSize = 1048576;
  // Connect, send and receive timeouts of a request, unless set otherwise.
  static constexpr DWORD kDefaultTimeoutMs = 30000;

  class exception : public std::exception {
   public:
    explicit exception(std::string message) : message_(std::move(message)) {}
    const char* what() const noexcept override { return message_.c_str(); }

   private:
    std::string message_;
  };

  // A WinINet step failed: "<step>: <system error text>".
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

  // "Content size exceeds maximum size (1 MB), size is <n> bytes" or "...
  // size is unknown".
  class content_is_too_big : public exception {
   public:
    // `size` < 0: unknown.
    explicit content_is_too_big(long long size);
  };

  // The handles of one request, closed last opened first.
  class Response {
   public:
    Response(AutoInternetHandle internet, AutoInternetHandle connection,
             AutoInternetHandle request);
    Response(Response&&) = default;
    Response& operator=(Response&&) = default;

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
    AutoInternetHandle internet_;
    AutoInternetHandle connection_;
    AutoInternetHandle request_;
  };

  explicit HttpConnection(std::string address) : url(std::move(address)) {}

  // Sends the request. With `checkStatus`, any status but 200 throws
  // http_error (export_compliance_error for a 403 "Export Denied").
  Response connect(bool checkStatus) const;

  std::string url;
  bool allowHttp = false;    // plain http is refused unless set
  bool interactive = false;  // WinINet's authentication and certificate dialogs may show
  Method method = kGet;
  std::string agent = "quor_installer";
  std::vector<char> body;  // sent only when not empty
  DWORD timeoutMs = kDefaultTimeoutMs;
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
