/*
 * Runs the HTTPS transport against a real server on the loopback address, from plain fetches
 * through refused schemes, redirects, size limits and certificate checks to time-outs and
 * cancelling. One server process serves the whole suite, while each test makes its own transport.
 * Results are judged from two sides: the HttpResponse that get() returns, and the server's request
 * log, which shows what really went out. That log is shared state, so it is emptied before each
 * test.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "local_server.h"
#include "platform/https.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using Clock = std::chrono::steady_clock;

// Reads the steady clock, so a change of the system time cannot bend the time limits checked
// below.
long msSince(Clock::time_point t) {
  return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count());
}

// The suite set-up returns nothing, so the outcome of start() is kept in startError_ and checked
// in SetUp(), where a failed ASSERT keeps the test body from running.
class Https : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = new testsrv::LocalServer;
    startError_ = server_->start();
  }
  static void TearDownTestSuite() {
    server_->stop();
    delete server_;
    server_ = nullptr;
  }
  void SetUp() override {
    ASSERT_EQ(startError_, "");
    server_->clearLog();
  }
  static testsrv::LocalServer* server_;
  static std::string startError_;
};
testsrv::LocalServer* Https::server_ = nullptr;
std::string Https::startError_;

TEST_F(Https, FetchesADocument) {
  server_->serve("doc.json", "{\"format\": 1}");
  auto t = net::makeTransport();
  const net::HttpResponse r = t->get(server_->url("/doc.json?v=1&os=linux"), "Tolvane-Updates");
  EXPECT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.status, 200u);
  EXPECT_EQ(r.body, "{\"format\": 1}");
  EXPECT_EQ(r.error, "");
  EXPECT_FALSE(r.tooLarge);
  EXPECT_EQ(server_->requests(), std::vector<std::string>{"/doc.json?v=1&os=linux"});

  const net::HttpResponse missing = t->get(server_->url("/nothing.json"), "Tolvane-Updates");
  EXPECT_TRUE(missing.ok);  // any status is returned; judging it is the caller's task
  EXPECT_EQ(missing.status, 404u);
}

TEST_F(Https, RefusesAnythingButHttpsBeforeConnecting) {
  auto t = net::makeTransport();
  const std::string port = std::to_string(server_->port());
  // The explicit std::string on the last two entries gives the list one element type, without
  // which the loop could not deduce it.
  for (const std::string& url : {"http://127.0.0.1:" + port + "/doc.json", "HTTP://127.0.0.1:" + port + "/doc.json",
                                 std::string("ftp://127.0.0.1/x"), std::string("file:///etc/passwd")}) {
    const net::HttpResponse r = t->get(url, "Tolvane-Updates");
    EXPECT_FALSE(r.ok) << url;
    EXPECT_EQ(r.error, "not https") << url;
  }
  EXPECT_TRUE(server_->requests().empty());
  EXPECT_EQ(t->get("not a url at all", "x").error.empty(), false);
}

TEST_F(Https, DoesNotFollowRedirects) {
  server_->serve("good.json", "{}");
  auto t = net::makeTransport();
  const net::HttpResponse r = t->get(server_->url("/redirect"), "Tolvane-Updates");
  EXPECT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.status, 301u);
  EXPECT_EQ(r.body, "");
  // Give a follow-up request time to show up if one were made.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(server_->requests(), std::vector<std::string>{"/redirect"});
}

TEST_F(Https, BodySizeLimit) {
  auto t = net::makeTransport();
  // 65536 bytes is exactly kMaxBodyBytes and still passes; one byte more, 65537, must fail, so the
  // limit is inclusive.
  const net::HttpResponse exact = t->get(server_->url("/bytes/65536"), "Tolvane-Updates");
  EXPECT_TRUE(exact.ok) << exact.error;
  EXPECT_EQ(exact.body.size(), net::kMaxBodyBytes);
  EXPECT_FALSE(exact.tooLarge);

  for (const char* path : {"/bytes/65537", "/bytes/10000000"}) {
    const net::HttpResponse over = t->get(server_->url(path), "Tolvane-Updates");
    EXPECT_TRUE(over.tooLarge) << path;
    EXPECT_EQ(over.error, "body too large") << path;
    EXPECT_LE(over.body.size(), net::kMaxBodyBytes) << path;
  }
}

TEST_F(Https, VerifiesCertificateAndHostName) {
  auto t = net::makeTransport();
  // The certificate names 127.0.0.1 only.
  const std::string port = std::to_string(server_->port());
  // Same server and port as elsewhere, only the name differs, so the refusal has to come from
  // checking the host name.
  const net::HttpResponse wrongName = t->get("https://localhost:" + port + "/bytes/1", "x");
  EXPECT_FALSE(wrongName.ok);
  EXPECT_NE(wrongName.error, "");
  // Without the test's trust file the self-made certificate is refused.
  net::setTrustFileForTesting("");
  const net::HttpResponse untrusted = t->get(server_->url("/bytes/1"), "x");
  // The trust file is a process-wide setting, so it is put back before the expectations and before
  // later tests need it. The transport was made while it was still set, so the setting must count
  // at the time of the get.
  net::setTrustFileForTesting(server_->trustFile());
  EXPECT_FALSE(untrusted.ok);
  EXPECT_NE(untrusted.error.find("certificate"), std::string::npos) << untrusted.error;
  EXPECT_TRUE(server_->requests().empty());  // no request went out on either
}

TEST_F(Https, SilentServersTimeOut) {
  auto t = net::makeTransport();
  for (const std::string& url : {server_->url("/silent"), server_->silentUrl()}) {
    const auto start = Clock::now();
    const net::HttpResponse r = t->get(url, "x");
    const long ms = msSince(start);
    EXPECT_FALSE(r.ok) << url;
    EXPECT_NE(r.error, "") << url;
    // Half a second of slack below one step, and room for several steps above: with a step of 3000
    // ms, 2500 to 14999 ms would pass.
    EXPECT_GE(ms, net::kStepTimeoutMs - 500) << url;
    EXPECT_LT(ms, 4 * net::kStepTimeoutMs + 3000) << url;
  }
}

TEST_F(Https, CancelFromAnotherThreadEndsABlockedRequest) {
  for (const std::string& url : {server_->url("/silent"), server_->silentUrl()}) {
    auto t = net::makeTransport();
    net::HttpResponse r;
    Clock::time_point cancelledAt;
    // The worker writes r, and this thread reads it only after join(), so no lock is needed.
    std::thread worker([&] { r = t->get(url, "x"); });
    if (url == server_->url("/silent")) {
      ASSERT_TRUE(server_->waitForRequests(1, 5000));
    } else {
      // The silent port leaves nothing in the request log to wait for, so a fixed pause lets the
      // worker get into its request.
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    cancelledAt = Clock::now();
    t->cancel();
    worker.join();
    EXPECT_LT(msSince(cancelledAt), 1000) << url;  // well inside one step's time-out
    EXPECT_FALSE(r.ok) << url;
    EXPECT_EQ(r.error, "cancelled") << url;
    server_->clearLog();
  }
}

TEST_F(Https, CancelBeforeGetNeverTouchesTheNetwork) {
  net::CurlTransport t;
  // A cancel is remembered: a get that starts afterwards fails at once, which is why the test
  // above makes a new transport for each address.
  t.cancel();
  EXPECT_TRUE(t.isCancelled());
  const net::HttpResponse r = t.get(server_->url("/bytes/1"), "x");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, "cancelled");
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_TRUE(server_->requests().empty());
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
