/*
 * Tests the update check from its small rules up to its background thread. The version, due-time
 * and manifest rules run on plain values; the state file, lock and start/stop counting run in a
 * temporary folder; the full round runs against a local HTTPS server. A round takes the lock,
 * records its attempt in the state file, fetches the manifest and stores a newer version, which
 * then reaches the callback as a notice. Configuration, callback, delays and transport are global
 * settings, so the fixture sets them before each test and stops the thread before taking them
 * back.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <future>
#include <memory>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "house/update_check.h"
#include "local_server.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// Binary mode keeps the carriage returns that the state file test compares; a missing file reads
// as an empty string.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Notices handed to the callback, waited for with a bound.
class NoticeLog {
 public:
  // Called on the update thread while the test thread may be waiting, so the list is changed under
  // the mutex.
  void add(const std::string& n) {
    std::lock_guard<std::mutex> lock(mutex_);
    notices_.push_back(n);
    cv_.notify_all();
  }
  bool waitFor(const std::string& n, int timeoutMs) {
    std::unique_lock<std::mutex> lock(mutex_);
    // The predicate searches the whole list, so a notice that came before the call counts as well.
    // False means the time ran out without a match.
    return cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
      for (const auto& x : notices_)
        if (x == n) return true;
      return false;
    });
  }
  // Returns a copy made under the lock, so the caller can look at it while the thread goes on
  // adding.
  std::vector<std::string> all() {
    std::lock_guard<std::mutex> lock(mutex_);
    return notices_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<std::string> notices_;
};

// A fresh update folder per test; the thread is always stopped afterwards.
class UpdateFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/vellora-update-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    ::setenv("TLV_UPDATE_DIR", dir_.c_str(), 1);
    // With an empty address no round makes contact, so a test that wants one has to set an address
    // itself.
    house::UpdateConfig c = house::builtInUpdateConfig();
    c.manifestUrl = "";
    house::setUpdateConfig(c);
    house::setUpdateNotify([this](const std::string& n) { notices_.add(n); });
    // A first delay of 60 s keeps a started thread from reaching its round during a short test;
    // tests that want a round set it to 0.
    house::setUpdateDelaysForTesting(60000, 1800000);
  }
  void TearDown() override {
    // The thread has to end first: the callback captures this fixture, and the thread works in the
    // folder removed below.
    house::shutdownUpdateCheck();
    house::setUpdateNotify(nullptr);
    house::setUpdateTransportForTesting(nullptr);
    house::setUpdateStopWaitForTesting(-1);
    ::unsetenv("TLV_UPDATE_DIR");
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  // Puts the state file into a known condition before a round. A last attempt of 0 makes the next
  // round due; a version gets 1000 as an arbitrary time at which it was seen. The ASSERT leaves
  // only this helper on failure, not the calling test.
  void writeState(std::int64_t lastAttempt, const std::string& latest = "") {
    house::UpdateState s;
    s.lastAttempt = lastAttempt;
    s.latest = latest;
    s.latestSeen = latest.empty() ? 0 : 1000;
    ASSERT_TRUE(house::writeUpdateState(s));
  }
  // The order of directory entries is unspecified, so the callers compare only an empty folder or
  // a single name.
  std::vector<std::string> folderEntries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
    return names;
  }
  std::string dir_;
  NoticeLog notices_;
};

TEST(UpdateRules, VersionForm) {
  // A version is exactly three dot-separated runs of one to five digits, with no sign or blank.
  // Leading zeros are dropped, so 01.002.00003 gives 1, 2, 3; 99999 passes, and 123456 fails for
  // its sixth digit.
  const struct {
    const char* text;
    bool ok;
    int a, b, c;
  } cases[] = {
      {"1.0.2", true, 1, 0, 2},      {"01.002.00003", true, 1, 2, 3}, {"99999.0.1", true, 99999, 0, 1},
      {"123456.0.1", false, 0, 0, 0}, {"1.0", false, 0, 0, 0},        {"1.0.2.3", false, 0, 0, 0},
      {"1..2", false, 0, 0, 0},      {" 1.0.2", false, 0, 0, 0},     {"1.0.2 ", false, 0, 0, 0},
      {"+1.0.2", false, 0, 0, 0},    {"1.0.-2", false, 0, 0, 0},     {"1.0.x", false, 0, 0, 0},
      {"", false, 0, 0, 0},
  };
  for (const auto& c : cases) {
    // The parts are compared only after success; what a failed parse leaves in them is not laid
    // down here.
    int parts[3] = {-1, -1, -1};
    EXPECT_EQ(house::parseVersion(c.text, parts), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(parts[0], c.a) << c.text;
      EXPECT_EQ(parts[1], c.b) << c.text;
      EXPECT_EQ(parts[2], c.c) << c.text;
    }
  }
}

TEST(UpdateRules, DueOncePerDayAndAfterAClockSetBack) {
  const std::int64_t now = 1'800'000'000;
  // A check is due with no usable last time (0 or negative), once 86400 s have passed, or when the
  // stored time lies too far ahead. One day ahead is tolerated and two are not, so a clock that
  // was set back cannot block checks for long.
  const struct {
    const char* name;
    std::int64_t last;
    bool due;
  } cases[] = {
      {"never", 0, true},
      {"negative", -5, true},
      {"an hour ago", now - 3600, false},
      {"just under a day", now - 86399, false},
      {"exactly a day", now - 86400, true},
      {"two days ago", now - 2 * 86400, true},
      {"a day ahead", now + 86400, false},
      {"two days ahead", now + 2 * 86400, true},
  };
  for (const auto& c : cases) EXPECT_EQ(house::updateDue(c.last, now), c.due) << c.name;
}

TEST(UpdateRules, ManifestVariants) {
  // Anything but a JSON object with the number 1 as format and a well-formed version text under
  // the asked system's key gives an empty string. 1.0 equals 1 and passes, while the text "1" does
  // not. A leading byte-order mark is accepted here, although parseJsonSimple itself refuses it.
  const struct {
    const char* name;
    std::string body;
    std::string version;
  } cases[] = {
      {"good", R"({"format": 1, "linux": {"version": "1.0.3"}})", "1.0.3"},
      {"byte-order mark", "\xEF\xBB\xBF{\"format\":1,\"linux\":{\"version\":\"2.0.0\"}}", "2.0.0"},
      {"extra members", R"({"x":[1],"format":1.0,"windows":{"version":"9.9.9"},"linux":{"version":"1.1.0","url":"u"}})",
       "1.1.0"},
      {"format 2", R"({"format": 2, "linux": {"version": "1.0.3"}})", ""},
      {"format as text", R"({"format": "1", "linux": {"version": "1.0.3"}})", ""},
      {"format written as a version", R"({"format": 1.0.0, "linux": {"version": "1.0.3"}})", ""},
      {"format with a stray sign", R"({"format": 1-, "linux": {"version": "1.0.3"}})", ""},
      {"first format wins", R"({"format": 2, "format": 1, "linux": {"version": "1.0.3"}})", ""},
      {"no format", R"({"linux": {"version": "1.0.3"}})", ""},
      {"no os key", R"({"format": 1, "windows": {"version": "1.0.3"}})", ""},
      {"os not an object", R"({"format": 1, "linux": "1.0.3"})", ""},
      {"short version", R"({"format": 1, "linux": {"version": "1.0"}})", ""},
      {"version a number", R"({"format": 1, "linux": {"version": 1.3}})", ""},
      {"not an object", R"([1, {"linux": {"version": "1.0.3"}}])", ""},
      {"trailing text", R"({"format": 1, "linux": {"version": "1.0.3"}} x)", ""},
      {"html", "<html>moved</html>", ""},
      {"empty", "", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(house::parseUpdateManifest(c.body, "linux"), c.version) << c.name;
}

TEST_F(UpdateFolder, NoticeComparesPartsAsNumbers) {
  // The running version is 1.0.2. As text, 1.0.10 would sort before it because 1 is less than 2;
  // as numbers, 10 is greater than 2 and a notice is due. An equal or older version, or none at
  // all, gives no notice.
  const struct {
    const char* latest;
    const char* notice;
  } cases[] = {
      {"1.0.10", "1.0.10"}, {"1.0.3", "1.0.3"}, {"2.0.0", "2.0.0"}, {"1.1.0", "1.1.0"},
      {"1.0.2", ""},        {"0.9.9", ""},      {"1.0.1", ""},      {"", ""},
  };
  for (const auto& c : cases) {
    writeState(100, c.latest);
    EXPECT_EQ(house::updateNoticeText(), c.notice) << c.latest;
  }
  // With no state file at all there is nothing to announce, and reading it is no error.
  fs::remove(house::updateStatePath());
  EXPECT_EQ(house::updateNoticeText(), "");
}

TEST_F(UpdateFolder, StateFileBytesAndTolerantReading) {
  EXPECT_EQ(house::updateStatePath(), dir_ + "/vellora-suite.txt");
  house::UpdateState s;
  s.lastAttempt = 1700000000;
  s.latest = "1.0.3";
  s.latestSeen = 1700000050;
  ASSERT_TRUE(house::writeUpdateState(s));
  // The whole file is compared byte by byte, including its CRLF line ends, so any change to the
  // wording or order of the lines has to be made here too.
  EXPECT_EQ(readFile(house::updateStatePath()),
            "# Tolvane update check (vellora-suite): when it last looked, and the newest version it saw. "
            "Nothing else is kept. Safe to delete.\r\n"
            "last_attempt=1700000000\r\nlatest=1.0.3\r\nlatest_seen=1700000050\r\n");
  EXPECT_EQ(folderEntries(), std::vector<std::string>{"vellora-suite.txt"});  // no temporary left

  // Reading takes what it can: junk, comment lines and unknown names are passed over, and the
  // blank and the trailing letters around 42 are ignored. LF and CRLF line ends are mixed on
  // purpose.
  std::ofstream(house::updateStatePath(), std::ios::binary)
      << "junk\n#last_attempt=5\n\nlast_attempt= 42xyz\r\nlatest=1.0\nlatest_seen=-7\nother=1\n";
  house::UpdateState r = house::readUpdateState();
  EXPECT_EQ(r.lastAttempt, 42);
  EXPECT_EQ(r.latest, "");  // not in version form
  EXPECT_EQ(r.latestSeen, -7);

  // A huge file is read only up to its bound.
  std::ofstream(house::updateStatePath(), std::ios::binary) << std::string(10'000'000, 'x');
  r = house::readUpdateState();
  // Ten million letters hold no known name, so the time stays at its default of 0.
  EXPECT_EQ(r.lastAttempt, 0);
}

TEST_F(UpdateFolder, FreshLockBlocksAndStaleLockIsTakenOver) {
  house::UpdateLock first;
  ASSERT_TRUE(first.acquire(100));
  std::istringstream content(readFile(house::updateLockPath()));
  unsigned long pid = 0;
  long long created = 0;
  // The lock file holds the holder's process id and the time it was made, separated by a blank.
  content >> pid >> created;
  EXPECT_EQ(pid, static_cast<unsigned long>(::getpid()));
  EXPECT_NEAR(static_cast<double>(created), static_cast<double>(house::updateClock()), 5.0);

  // A second lock object in the same process is kept out as well, and acquire() uses up its full
  // 300 ms before it gives up.
  house::UpdateLock second;
  const auto start = Clock::now();
  EXPECT_FALSE(second.acquire(300));
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(300));

  // A crashed holder's lock, three minutes old.
  first.release();
  std::ofstream(house::updateLockPath()) << "99999 1\n";
  timeval old[2];
  // The times are set after the file has been written and closed, since writing would make it
  // fresh again. The file's own age is what counts: a later test writes the same early time into
  // the content, and that lock still holds because the file is new.
  old[0].tv_sec = old[1].tv_sec = static_cast<time_t>(house::updateClock() - 180);
  old[0].tv_usec = old[1].tv_usec = 0;
  ASSERT_EQ(::utimes(house::updateLockPath().c_str(), old), 0);
  EXPECT_TRUE(second.acquire(100));
  second.release();
  // Releasing a lock that was taken over removes the file, just as for a lock made afresh.
  EXPECT_FALSE(fs::exists(house::updateLockPath()));
}

TEST_F(UpdateFolder, RoundWithoutAnAddressTouchesNothing) {
  EXPECT_EQ(house::builtInUpdateConfig().manifestUrl.empty() ||
                house::builtInUpdateConfig().manifestUrl.rfind("https://", 0) == 0,
            true);
  // Two reasons to stop before any work: first no address is set, then there is an address but the
  // program's own version, 1.0, lacks its third part. Neither leaves a lock or a state file in the
  // folder.
  EXPECT_FALSE(house::updateRound());
  house::UpdateConfig c = house::builtInUpdateConfig();
  c.manifestUrl = "https://127.0.0.1:1/updates/vellora-suite.json";
  c.version = "1.0";
  house::setUpdateConfig(c);
  EXPECT_FALSE(house::updateRound());
  EXPECT_TRUE(folderEntries().empty());
}

TEST_F(UpdateFolder, StartsAndStopsCounted) {
  // An attempt one hour ago is not due, so the thread can only announce the stored version.
  writeState(house::updateClock() - 3600, "1.0.3");
  const std::string before = readFile(house::updateStatePath());
  house::startUpdateCheck();
  // Starts are counted and share one running check: two starts need two stops, as the expectations
  // below follow step by step.
  house::startUpdateCheck();
  EXPECT_TRUE(house::updateCheckRunning());
  // The first notice comes at once from what the state file holds.
  EXPECT_TRUE(notices_.waitFor("1.0.3", 5000));
  house::stopUpdateCheck();
  EXPECT_TRUE(house::updateCheckRunning());  // one load left
  house::stopUpdateCheck();
  EXPECT_FALSE(house::updateCheckRunning());
  house::stopUpdateCheck();  // unmatched: harmless
  EXPECT_FALSE(house::updateCheckRunning());

  // Loaded again: a new thread; the last unload (whatever the count) ends it.
  house::startUpdateCheck();
  house::startUpdateCheck();
  EXPECT_TRUE(house::updateCheckRunning());
  // Two starts are open here, yet a single call ends the thread, and the count begins again at
  // zero: one start and one stop are enough afterwards.
  house::shutdownUpdateCheck();
  EXPECT_FALSE(house::updateCheckRunning());
  house::startUpdateCheck();
  EXPECT_TRUE(house::updateCheckRunning());
  house::stopUpdateCheck();
  EXPECT_FALSE(house::updateCheckRunning());

  // Unloaded within the first delay: nothing written, nothing left behind.
  EXPECT_EQ(readFile(house::updateStatePath()), before);
  EXPECT_EQ(folderEntries(), std::vector<std::string>{"vellora-suite.txt"});
}

TEST_F(UpdateFolder, StartAndStopFromManyThreads) {
  // Eight threads make 20 start and stop pairs each, 160 in all. Whatever their order, the count
  // must end at zero with no thread running.
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i)
    threads.emplace_back([] {
      for (int k = 0; k < 20; ++k) {
        house::startUpdateCheck();
        house::stopUpdateCheck();
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_FALSE(house::updateCheckRunning());
  // The counter must still be usable after the rush. This start has no stop; TearDown() ends the
  // thread.
  house::startUpdateCheck();
  EXPECT_TRUE(house::updateCheckRunning());
}

// A transport that answers every get with one response, without a network.
class CannedTransport : public net::Transport {
 public:
  // Keeps the response and hands out a copy on each get, so the test decides every field that the
  // round looks at.
  explicit CannedTransport(net::HttpResponse r) : response_(std::move(r)) {}
  net::HttpResponse get(const std::string&, const std::string&) override {
    ++gets;
    return response_;
  }
  void cancel() override {}
  // A plain int is enough: the test reads it after updateRound() has returned.
  int gets = 0;

 private:
  net::HttpResponse response_;
};

// Status 200 and a manifest that parses are not enough: a transfer that
// failed after the status line (cut off, stalled, cancelled) is not what the
// server sent, and the round keeps what it knew.
TEST_F(UpdateFolder, OnlyACompleteTransferIsTrusted) {
  house::UpdateConfig config = house::builtInUpdateConfig();
  // The invalid top-level domain is reserved and never resolves, so even a real lookup would reach
  // no server.
  config.manifestUrl = "https://updates.invalid/updates/vellora-suite.json";
  house::setUpdateConfig(config);
  const struct {
    const char* name;
    bool ok;
    const char* error;
    bool tooLarge;
    const char* latest;
  } cases[] = {
      {"complete", true, "", false, "1.0.9"},
      {"cut off", true, "request failed (18): transfer closed with 20 bytes remaining to read", false, "1.0.5"},
      {"stalled", true, "request failed (28): Operation too slow", false, "1.0.5"},
      {"cancelled", false, "cancelled", false, "1.0.5"},
      {"too large", true, "body too large", true, "1.0.5"},
  };
  // Each case carries the same good manifest, so only the transfer fields differ. In the cut-off
  // case ok is true and the status is 200, yet the error text alone must keep 1.0.5 in place.
  for (const auto& c : cases) {
    net::HttpResponse r;
    r.ok = c.ok;
    r.status = 200;
    r.body = R"({"format": 1, "linux": {"version": "1.0.9"}})";
    r.error = c.error;
    r.tooLarge = c.tooLarge;
    auto transport = std::make_shared<CannedTransport>(r);
    // The factory returns the same object each time, which lets the test read its count
    // afterwards.
    house::setUpdateTransportForTesting([transport] { return transport; });
    writeState(0, "1.0.5");
    // True means that contact was made, not that the answer was of use.
    EXPECT_TRUE(house::updateRound()) << c.name;
    EXPECT_EQ(transport->gets, 1) << c.name;
    EXPECT_EQ(house::readUpdateState().latest, c.latest) << c.name;
  }
}

// A FIFO where the state file belongs: opening it for reading would wait for
// a writer for ever, first in the thread's first notice and then in the
// host's unload that joins the thread. It reads as no state instead.
TEST_F(UpdateFolder, AFifoAtTheStatePathHangsNeitherTheThreadNorTheUnload) {
  const std::string path = house::updateStatePath();
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  // On failure, a writer that comes and goes lets a blocked reader go on.
  const auto unblock = [&] {
    for (int i = 0; i < 100; ++i) {
      // Opening a FIFO for writing with O_NONBLOCK fails while nobody reads and succeeds once a
      // reader waits. Closing it again then gives that reader an end-of-file. The loop repeats for
      // about a second, as the file may be opened more than once.
      const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) ::close(fd);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  };
  // Reading on another thread turns a hang into a failed test.
  auto read = std::async(std::launch::async, [] { return house::readUpdateState(); });
  if (read.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    // Needed before leaving: the future from std::async waits for its thread when it is destroyed,
    // so a reader still blocked would hang the test here.
    unblock();
    FAIL() << "reading the state file blocked on the FIFO";
  }
  const house::UpdateState state = read.get();
  EXPECT_EQ(state.lastAttempt, 0);
  EXPECT_EQ(state.latest, "");
  EXPECT_EQ(house::updateNoticeText(), "");

  house::startUpdateCheck();
  // No version is known, so the thread's first notice is the empty text; its arrival shows that
  // the thread got past reading the state.
  const bool noticed = notices_.waitFor("", 10000);
  if (!noticed) unblock();
  EXPECT_TRUE(noticed);
  house::stopUpdateCheck();
  EXPECT_FALSE(house::updateCheckRunning());
  struct stat st {};
  // lstat looks at the entry without opening it, so the check itself cannot block.
  ASSERT_EQ(::lstat(path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));  // left as it was
}

// The unload waits for the thread only so long: a thread stuck where no
// cancel reaches it (here the notice callback) is left behind, a new load
// starts a fresh thread, and the old one ends once it gets free.
TEST_F(UpdateFolder, TheUnloadWaitsForAStuckThreadOnlyForABoundedTime) {
  // Two flags under one mutex: entered tells the test that the thread is inside the callback, and
  // open lets the thread go on.
  struct Gate {
    std::mutex mutex;
    std::condition_variable cv;
    bool entered = false;
    bool open = false;
  };
  auto gate = std::make_shared<Gate>();  // outlives the test in the thread's copy
  house::setUpdateNotify([gate](const std::string&) {
    std::unique_lock<std::mutex> lock(gate->mutex);
    gate->entered = true;
    gate->cv.notify_all();
    gate->cv.wait(lock, [&] { return gate->open; });
  });
  // The stop may wait only 200 ms for the thread, which keeps this test short.
  house::setUpdateStopWaitForTesting(200);
  house::startUpdateCheck();
  {
    std::unique_lock<std::mutex> lock(gate->mutex);
    // Stopping before the thread has entered the callback would only show an ordinary stop, so the
    // test waits for the flag first.
    ASSERT_TRUE(gate->cv.wait_for(lock, std::chrono::seconds(10), [&] { return gate->entered; }));
  }
  house::stopUpdateCheck();  // returns although the thread is still in the callback
  EXPECT_FALSE(house::updateCheckRunning());

  // The stuck thread keeps its own copy of the old callback; only the thread started next uses
  // this one.
  house::setUpdateNotify([this](const std::string& n) { notices_.add(n); });
  house::startUpdateCheck();
  EXPECT_TRUE(house::updateCheckRunning());
  EXPECT_TRUE(notices_.waitFor("", 10000));
  {
    std::lock_guard<std::mutex> lock(gate->mutex);
    // Set under the mutex, so the waiting thread cannot miss the change between its check and its
    // sleep.
    gate->open = true;
  }
  gate->cv.notify_all();
  // The old thread drops its copy of the callback on its way out.
  for (int i = 0; i < 1000 && gate.use_count() > 1; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // Only the test's own pointer is left, which shows that the old thread has let go of its
  // callback. The loop above allows it up to about ten seconds.
  EXPECT_EQ(gate.use_count(), 1);
  house::setUpdateStopWaitForTesting(-1);
  house::stopUpdateCheck();
  EXPECT_FALSE(house::updateCheckRunning());
}

// Against the local HTTPS server.
class UpdateRound : public UpdateFolder {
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
    // The base set-up clears the address, so it has to run before useAddress() sets the local one.
    UpdateFolder::SetUp();
    server_->clearLog();
    // The windows entry is higher on purpose: if it were read by mistake, 7.0.0 would turn up
    // instead of 1.0.10.
    server_->serve("good.json", R"({"format": 1, "linux": {"version": "1.0.10"}, "windows": {"version": "7.0.0"}})");
    useAddress("/updates/good.json");
  }
  // Starts from the built-in configuration, so only the address changes and the program version
  // stays 1.0.2.
  void useAddress(const std::string& path) {
    house::UpdateConfig c = house::builtInUpdateConfig();
    c.manifestUrl = server_->url(path);
    house::setUpdateConfig(c);
  }
  static testsrv::LocalServer* server_;
  static std::string startError_;
};
testsrv::LocalServer* UpdateRound::server_ = nullptr;
std::string UpdateRound::startError_;

TEST_F(UpdateRound, ThreadRoundWritesStateAndDeliversTheNotice) {
  // No first delay, and ten minutes until the next round, so exactly one round falls within the
  // test.
  house::setUpdateDelaysForTesting(0, 600000);
  const std::int64_t before = house::updateClock();
  house::startUpdateCheck();
  EXPECT_TRUE(notices_.waitFor("1.0.10", 15000));
  house::stopUpdateCheck();
  EXPECT_EQ(notices_.all().front(), "");  // the forced first notice, before any contact
  // The round itself adds its version and system to the address as a query.
  EXPECT_EQ(server_->requests(), std::vector<std::string>{"/updates/good.json?v=1.0.2&os=linux"});
  const house::UpdateState s = house::readUpdateState();
  EXPECT_GE(s.lastAttempt, before);
  EXPECT_EQ(s.latest, "1.0.10");
  // The attempt is stored before the request and the version after it, so the second time cannot
  // be the earlier one.
  EXPECT_GE(s.latestSeen, s.lastAttempt);
  EXPECT_FALSE(fs::exists(house::updateLockPath()));
}

TEST_F(UpdateRound, ContactsOnlyWhenDue) {
  const std::int64_t now = house::updateClock();
  const struct {
    const char* name;
    std::int64_t last;
    bool contact;
  } cases[] = {
      {"an hour ago", now - 3600, false},
      {"a day ago", now - 86400, true},
      {"two days ahead", now + 2 * 86400, true},
      {"never", 0, true},
  };
  for (const auto& c : cases) {
    // State and log are both reset for each case, so the expected count is 1 or 0 and not a
    // running total.
    server_->clearLog();
    writeState(c.last);
    EXPECT_EQ(house::updateRound(), c.contact) << c.name;
    EXPECT_EQ(server_->requests().size(), c.contact ? 1u : 0u) << c.name;
    if (c.contact) {
      EXPECT_EQ(house::readUpdateState().latest, "1.0.10") << c.name;
    }
  }
  // Right after a contact the next round waits a day.
  server_->clearLog();
  // The last case stored the current time as its attempt, so this round is not due.
  EXPECT_FALSE(house::updateRound());
  EXPECT_TRUE(server_->requests().empty());
}

TEST_F(UpdateRound, BadAnswersKeepWhatWasKnown) {
  server_->serve("format2.json", R"({"format": 2, "linux": {"version": "9.0.0"}})");
  server_->serve("bom.json", "\xEF\xBB\xBF{\"format\":1,\"linux\":{\"version\":\"1.2.0\"}}");
  // The cases cover a wrong format number, an unfollowed redirect, a body over the 65536 byte
  // limit and a document that was not served. Only the last one, with its byte-order mark, holds a
  // usable version.
  const struct {
    const char* path;
    const char* latest;  // after the round, starting from a stored 1.0.5
  } cases[] = {
      {"/updates/format2.json", "1.0.5"}, {"/redirect", "1.0.5"},       {"/bytes/70000", "1.0.5"},
      {"/updates/none.json", "1.0.5"},     {"/updates/bom.json", "1.2.0"},
  };
  for (const auto& c : cases) {
    server_->clearLog();
    useAddress(c.path);
    writeState(0, "1.0.5");
    EXPECT_TRUE(house::updateRound()) << c.path;
    EXPECT_EQ(server_->requests().size(), 1u) << c.path;  // the redirect is not followed
    const house::UpdateState s = house::readUpdateState();
    EXPECT_EQ(s.latest, c.latest) << c.path;
    // The attempt counts even when the answer is useless, so a broken server is asked again only
    // after a day.
    EXPECT_GT(s.lastAttempt, 0) << c.path;
  }
}

TEST_F(UpdateRound, NoContactWhenTheAttemptCannotBeRecordedOrTheLockIsHeld) {
  // The state file's name is taken by a folder: the attempt cannot be recorded.
  fs::create_directory(house::updateStatePath());
  EXPECT_FALSE(house::updateRound());
  EXPECT_FALSE(house::updateRound());  // and the next pass tries again, again without contact
  fs::remove(house::updateStatePath());
  // A round that gives up must also release its lock, or the next one would find it held.
  EXPECT_FALSE(fs::exists(house::updateLockPath()));

  // Another process holds a fresh lock: the round gives up after 2 s.
  std::ofstream(house::updateLockPath()) << "1 1\n";
  const auto start = Clock::now();
  EXPECT_FALSE(house::updateRound());
  // The limit is set 100 ms below the 2 s wait to allow for rounding and timer differences.
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(1900));
  EXPECT_TRUE(server_->requests().empty());
  EXPECT_FALSE(fs::exists(house::updateStatePath()));
}

TEST_F(UpdateRound, UnloadCancelsAHangingRequest) {
  // Both ways of ending the thread are tried: the counted stop of a single user, and the shutdown
  // that ignores the count.
  for (bool lastUnload : {false, true}) {
    server_->clearLog();
    // The first pass recorded an attempt, so without removing the file the second pass would not
    // be due and no request would go out.
    fs::remove(house::updateStatePath());
    useAddress("/silent");
    house::setUpdateDelaysForTesting(0, 600000);
    house::startUpdateCheck();
    // The log proves that the request has reached the server, so the stop below meets a request
    // under way and not one still to come.
    ASSERT_TRUE(server_->waitForRequests(1, 10000));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the request is now waiting for an answer
    const auto start = Clock::now();
    if (lastUnload) {
      house::startUpdateCheck();      // a second user...
      house::shutdownUpdateCheck();   // ...does not keep the last unload waiting
    } else {
      house::stopUpdateCheck();
    }
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(1000));  // well inside the 3 s time-out
    EXPECT_FALSE(house::updateCheckRunning());
    EXPECT_GT(house::readUpdateState().lastAttempt, 0);  // recorded before the contact
    EXPECT_EQ(house::readUpdateState().latest, "");
  }
  // Loaded again: a fresh transport works.
  useAddress("/updates/good.json");
  // The cancelled request left a recent attempt behind; removing it makes the next round due at
  // once.
  fs::remove(house::updateStatePath());
  house::startUpdateCheck();
  EXPECT_TRUE(notices_.waitFor("1.0.10", 15000));
  house::stopUpdateCheck();
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
