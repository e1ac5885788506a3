#pragma once
// Fetching one small document over HTTPS from a background thread, on
// libcurl. Only https:// is accepted; the peer's certificate and host name
// are verified; redirects are returned, not followed; no cookies or
// credentials are sent; every network step is bounded by a time-out and the
// body by a size limit; cancel() from any thread ends a blocked request.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace net {

constexpr std::size_t kMaxBodyBytes = 65536;
constexpr long kStepTimeoutMs = 3000;  // resolve + connect + handshake; and any stall

struct HttpResponse {
  bool ok = false;          // a status line was received
  std::uint32_t status = 0; // 0 until received
  std::string body;         // at most kMaxBodyBytes
  std::string error;        // empty unless the request failed
  bool tooLarge = false;    // the body was cut at the size limit
};

class Transport {
 public:
  virtual ~Transport() = default;
  // Blocks until the response is read, a step fails, a time-out passes or
  // the transport is cancelled. Never throws for network failures.
  virtual HttpResponse get(const std::string& url, const std::string& userAgent) = 0;
  // Ends the request in progress and answers every later get with
  // "cancelled". Safe from any thread, also while get runs.
  virtual void cancel() = 0;
};

class CurlTransport final : public Transport {
 public:
  CurlTransport();
  ~CurlTransport() override;
  HttpResponse get(const std::string& url, const std::string& userAgent) override;
  void cancel() override;
  bool isCancelled() const;

 private:
  mutable std::mutex mutex_;
  void* openRequest_ = nullptr;  // the CURLM of the get in progress
  bool cancelled_ = false;
};

std::unique_ptr<Transport> makeTransport();

// Tests only: trust exactly this CA file (a certificate made by the test)
// instead of the system's store, and bypass any proxy. Empty restores the
// normal behaviour. Not reachable from the environment.
void setTrustFileForTesting(const std::string& caFile);

}  // namespace net
