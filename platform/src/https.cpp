/*
 * Performs blocking https GETs through libcurl that another thread can cancel. get() vets the URL,
 * sets up an easy handle and drives it through a multi handle, whose wait can be interrupted,
 * while writeBody() gathers the body in the response. During the transfer the multi handle is
 * published in openRequest_ under mutex_, where cancel() finds it to wake the wait. No method here
 * clears cancelled_, so after cancel() further calls to get() end as cancelled too.
 */
#include "platform/https.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>

namespace net {
namespace {

std::mutex g_trustMutex;
std::string g_testTrustFile;

// Returns a copy, so the caller can use it after the lock is released.
std::string testTrustFile() {
  std::lock_guard<std::mutex> lock(g_trustMutex);
  return g_testTrustFile;
}

void globalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Sink {
  HttpResponse* response;
};

// Returning anything but n makes libcurl end the transfer with CURLE_WRITE_ERROR.
size_t writeBody(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  const size_t n = size * count;
  std::string& body = sink->response->body;
  // The body never outgrows the cap, so this subtraction can't wrap, as adding n to the size
  // might. A chunk that fills the cap exactly is accepted.
  if (n > kMaxBodyBytes - body.size()) {
    // Keep what came before this chunk; returning short aborts the transfer.
    sink->response->tooLarge = true;
    return 0;
  }
  body.append(data, n);
  return n;
}

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// The URL without user name and password (never sent), or empty when it is
// not an https URL. error says why.
std::string checkedUrl(const std::string& url, std::string& error) {
  CURLU* u = curl_url();
  if (!u) {
    error = "out of memory";
    return {};
  }
  std::string result;
  char* scheme = nullptr;
  // The flag lets schemes unknown to libcurl parse, so they are reported as "not https" instead of
  // "bad url".
  if (curl_url_set(u, CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
    error = "bad url";
  } else if (curl_url_get(u, CURLUPART_SCHEME, &scheme, 0) != CURLUE_OK || !scheme || lower(scheme) != "https") {
    error = "not https";
  } else {
    curl_url_set(u, CURLUPART_USER, nullptr, 0);
    curl_url_set(u, CURLUPART_PASSWORD, nullptr, 0);
    curl_url_set(u, CURLUPART_OPTIONS, nullptr, 0);
    char* full = nullptr;
    if (curl_url_get(u, CURLUPART_URL, &full, 0) == CURLUE_OK && full) {
      result = full;
    } else {
      error = "bad url";
    }
    curl_free(full);
  }
  curl_free(scheme);
  curl_url_cleanup(u);
  return result;
}

// libcurl copies the strings but keeps the sink and errorBuffer pointers, so both must outlive the
// transfer.
void setOptions(CURL* easy, const std::string& url, const std::string& userAgent, Sink* sink, char* errorBuffer) {
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  // A redirect is handed back as an ordinary response with its 3xx status.
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(easy, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
  curl_easy_setopt(easy, CURLOPT_NETRC, static_cast<long>(CURL_NETRC_IGNORED));
  curl_easy_setopt(easy, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_NONE));
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_USERAGENT, userAgent.c_str());
  curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, nullptr);  // no decompression: the cap counts wire bytes
  // Resolve, connect and handshake within one step's time-out; afterwards a
  // transfer that stalls for a whole step ends; and the whole request ends
  // after the sum of the steps, so a trickling server cannot hold it.
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, kStepTimeoutMs);
  curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
  // This option takes whole seconds, so round up: 1500 ms gives 2, and a step under a second
  // doesn't become 0, which would turn the check off.
  curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, (kStepTimeoutMs + 999) / 1000);
  curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, 4 * kStepTimeoutMs);
  // Stops a body whose announced length is over the cap; writeBody() catches one that comes
  // without a length.
  curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kMaxBodyBytes));
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &writeBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, sink);
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorBuffer);
  const std::string trust = testTrustFile();
  if (!trust.empty()) {
    curl_easy_setopt(easy, CURLOPT_CAINFO, trust.c_str());  // copied by libcurl
    // Without this the default certificate folder could still vouch for a server that the test
    // file doesn't.
    curl_easy_setopt(easy, CURLOPT_CAPATH, nullptr);
    curl_easy_setopt(easy, CURLOPT_NOPROXY, "*");
  }
}

}  // namespace

CurlTransport::CurlTransport() { globalInit(); }

CurlTransport::~CurlTransport() = default;

bool CurlTransport::isCancelled() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return cancelled_;
}

void CurlTransport::cancel() {
  std::lock_guard<std::mutex> lock(mutex_);
  cancelled_ = true;
  // get() unpublishes the handle under this lock before freeing it.
  if (openRequest_) curl_multi_wakeup(static_cast<CURLM*>(openRequest_));
}

// ok says only that a status code arrived: a 404, or a body cut off midway, still has ok set, the
// latter along with an error.
HttpResponse CurlTransport::get(const std::string& url, const std::string& userAgent) {
  HttpResponse response;
  if (isCancelled()) {
    response.error = "cancelled";
    return response;
  }
  const std::string checked = checkedUrl(url, response.error);
  if (checked.empty()) return response;

  CURL* easy = curl_easy_init();
  CURLM* multi = curl_multi_init();
  if (!easy || !multi) {
    if (easy) curl_easy_cleanup(easy);
    if (multi) curl_multi_cleanup(multi);
    response.error = "out of memory";
    return response;
  }
  Sink sink{&response};
  char errorBuffer[CURL_ERROR_SIZE] = {};
  setOptions(easy, checked, userAgent, &sink, errorBuffer);
  curl_multi_add_handle(multi, easy);

  bool cancelled = false;
  {
    // Checking the flag and publishing the handle under one lock leaves no gap: cancel() either
    // ran before and is seen here, or finds the handle to wake.
    std::lock_guard<std::mutex> lock(mutex_);
    cancelled = cancelled_;
    if (!cancelled) openRequest_ = multi;
  }

  CURLcode result = CURLE_OK;
  bool finished = false;
  while (!cancelled && !finished) {
    int running = 0;
    const CURLMcode mc = curl_multi_perform(multi, &running);
    if (mc != CURLM_OK) {
      response.error = std::string("request failed: ") + curl_multi_strerror(mc);
      break;
    }
    int queued = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi, &queued)) {
      if (msg->msg == CURLMSG_DONE) {
        result = msg->data.result;
        finished = true;
      }
    }
    // With nothing running and no completion message, polling again would never finish.
    if (finished || running == 0) {
      finished = true;
      break;
    }
    // Wakes on socket activity, on curl's own timers, or on cancel().
    curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    cancelled = isCancelled();
  }

  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Another get() on this object may have published its own handle since; leave that one alone.
    if (openRequest_ == multi) openRequest_ = nullptr;
    // A cancel that came after the transfer finished still wins over its result.
    cancelled = cancelled || cancelled_;
  }

  long status = 0;
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
  if (status > 0) {
    response.ok = true;
    response.status = static_cast<std::uint32_t>(status);
  }
  if (cancelled) {
    response.ok = false;
    response.error = "cancelled";
  } else if (response.tooLarge || result == CURLE_FILESIZE_EXCEEDED) {
    // Covers both ways of hitting the cap: writeBody() refusing a chunk, and libcurl refusing the
    // announced length.
    response.tooLarge = true;
    response.error = "body too large";
  } else if (finished && result != CURLE_OK) {
    response.error = std::string("request failed (") + std::to_string(static_cast<int>(result)) +
                     "): " + (errorBuffer[0] ? errorBuffer : curl_easy_strerror(result));
    if (result != CURLE_WRITE_ERROR && !response.ok) response.body.clear();
  }

  // The easy handle has to leave the multi handle before either is freed.
  curl_multi_remove_handle(multi, easy);
  curl_easy_cleanup(easy);
  curl_multi_cleanup(multi);
  return response;
}

std::unique_ptr<Transport> makeTransport() { return std::make_unique<CurlTransport>(); }

// Applies process-wide to requests set up after this call; one already running keeps its settings.
void setTrustFileForTesting(const std::string& caFile) {
  std::lock_guard<std::mutex> lock(g_trustMutex);
  g_testTrustFile = caFile;
}

}  // namespace net
