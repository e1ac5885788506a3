#include "house/update_check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>

#include "house/helper.h"
#include "house/hooks.h"
#include "house/json.h"
#include "platform/files.h"
#include "platform/https.h"
#include "platform/paths.h"

#ifndef VELLORA_UPDATE_MANIFEST_URL
#define VELLORA_UPDATE_MANIFEST_URL ""
#endif

namespace house {
namespace {

constexpr const char* kUserAgent = "Tolvane-Updates";
constexpr std::int64_t kDaySeconds = 86400;
constexpr std::int64_t kStaleLockSeconds = 120;
constexpr std::size_t kMaxStateFile = 65536;
// How long a stop waits for the thread to end before leaving it behind.
constexpr int kStopWaitMs = 5000;

// Set by the thread as its last act; a stop waits on it with a bound.
struct RunEnd {
  std::mutex mutex;
  std::condition_variable cv;
  bool ended = false;
};

// Never destroyed: the module's destructor may still stop the thread after
// static destructors ran, and a joinable std::thread must not be destroyed.
struct Shared {
  // Serialises whole starts and stops (joins included), so a start during a
  // stop cannot revive a thread that is on its way out. The thread itself
  // never takes it.
  std::mutex lifeMutex;

  std::mutex threadMutex;  // users, stopRequested, thread, runEnd, wake
  std::condition_variable wake;
  int users = 0;
  bool stopRequested = false;
  std::thread thread;
  std::shared_ptr<RunEnd> runEnd;
  // Changes at every start and stop: a thread left behind by a stop that
  // could not wait for it sees its own run is over and ends.
  std::atomic<std::uint64_t> generation{0};

  std::mutex configMutex;  // config, delays, notify, transport
  UpdateConfig config;
  int firstDelayMs = 60000;
  int periodMs = 1800000;
  int stopWaitMs = kStopWaitMs;
  std::function<void(const std::string&)> notify;
  std::shared_ptr<net::Transport> transport;
  std::function<std::shared_ptr<net::Transport>()> makeTransport;  // tests only

  std::atomic<bool> running{false};
  std::atomic<bool> stopping{false};
};

Shared& shared() {
  static Shared* s = new Shared;
  return *s;
}

// True when the run of generation gen is over: stopped, or superseded.
bool runOver(std::uint64_t gen) {
  const Shared& s = shared();
  return s.stopping.load() || s.generation.load() != gen;
}

bool waitForStop(std::uint64_t gen, int ms) {
  Shared& s = shared();
  std::unique_lock<std::mutex> lock(s.threadMutex);
  s.wake.wait_for(lock, std::chrono::milliseconds(ms), [&] { return s.stopRequested || s.generation != gen; });
  return s.stopRequested || s.generation != gen;
}

std::shared_ptr<net::Transport> currentTransport() {
  Shared& s = shared();
  std::lock_guard<std::mutex> lock(s.configMutex);
  if (!s.transport)
    s.transport = s.makeTransport ? s.makeTransport() : std::shared_ptr<net::Transport>(net::makeTransport());
  return s.transport;
}

bool updateRoundOf(std::uint64_t gen);

void deliverNotice(bool force, std::string& lastNotice) {
  const std::string text = updateNoticeText();
  if (text == lastNotice && !force) return;
  lastNotice = text;
  std::function<void(const std::string&)> notify;
  {
    Shared& s = shared();
    std::lock_guard<std::mutex> lock(s.configMutex);
    notify = s.notify;
  }
  if (!notify) return;
  try {
    notify(text);
  } catch (...) {
  }
}

void updateThreadMain(std::uint64_t gen, std::shared_ptr<RunEnd> runEnd) {
  Shared& s = shared();
  std::string lastNotice;
  try {
    deliverNotice(true, lastNotice);
  } catch (...) {
  }
  int firstMs = 0;
  int periodMs = 0;
  {
    std::lock_guard<std::mutex> lock(s.configMutex);
    firstMs = s.firstDelayMs;
    periodMs = s.periodMs;
  }
  int delay = firstMs;
  while (!waitForStop(gen, delay)) {
    delay = periodMs;
    try {
      updateRoundOf(gen);
    } catch (...) {
    }
    if (runOver(gen)) break;
    try {
      deliverNotice(false, lastNotice);
    } catch (...) {
    }
  }
  {
    std::lock_guard<std::mutex> lock(runEnd->mutex);
    runEnd->ended = true;
  }
  runEnd->cv.notify_all();
}

// Ends the thread when the last user left (or force); call under lifeMutex.
void stopLocked(bool force) {
  Shared& s = shared();
  std::thread thread;
  std::shared_ptr<RunEnd> runEnd;
  {
    std::lock_guard<std::mutex> lock(s.threadMutex);
    if (s.users > 0) --s.users;
    if (force) s.users = 0;
    if (s.users > 0) return;
    s.stopRequested = true;
    ++s.generation;
    thread = std::move(s.thread);
    runEnd = std::move(s.runEnd);
  }
  s.wake.notify_all();
  s.stopping = true;
  std::shared_ptr<net::Transport> transport;
  int waitMs = kStopWaitMs;
  {
    std::lock_guard<std::mutex> lock(s.configMutex);
    transport = s.transport;
    waitMs = s.stopWaitMs;
  }
  if (transport) transport->cancel();
  if (thread.joinable()) {
    // The host's unload waits here: with a bound, whatever the thread is
    // stuck in (a file system that does not answer, a callback that blocks).
    bool ended = false;
    if (runEnd && thread.get_id() != std::this_thread::get_id()) {
      std::unique_lock<std::mutex> lock(runEnd->mutex);
      ended = runEnd->cv.wait_for(lock, std::chrono::milliseconds(waitMs), [&] { return runEnd->ended; });
    }
    if (ended) {
      thread.join();
    } else {
      houseLog("update check: the thread did not end within %d ms of the stop; left to end on its own", waitMs);
      thread.detach();
    }
  }
  s.running = false;
  // No pass runs now; the cancelled transport is of no further use.
  {
    std::lock_guard<std::mutex> lock(s.configMutex);
    if (s.transport == transport) s.transport.reset();
  }
  s.stopping = false;
}

std::string trimmedLine(std::string line) {
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

// Up to kMaxStateFile bytes of the state file. Opened without blocking and
// without following a link, so a FIFO or a planted link in the (possibly
// shared temporary) update folder cannot hang the thread and with it the
// host's unload; anything but a regular file reads as no state.
bool readStateText(const std::string& path, std::string& text) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY);
  if (fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return false;
  }
  // No more than its size when opened, whatever is appended meanwhile.
  text.resize(std::min<std::size_t>(kMaxStateFile, st.st_size > 0 ? std::size_t(st.st_size) : 0));
  std::size_t got = 0;
  while (got < text.size()) {
    const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  text.resize(got);
  return true;
}

std::int64_t readInt64(const std::string& value) {
  return static_cast<std::int64_t>(std::strtoll(value.c_str(), nullptr, 10));
}

}  // namespace

UpdateConfig builtInUpdateConfig() {
  UpdateConfig c;
  c.productId = "vellora-suite";
  c.version = "1.0.2";
  c.osKey = "linux";
  c.manifestUrl = VELLORA_UPDATE_MANIFEST_URL;
  c.stateName = "vellora-suite";
  return c;
}

void configureUpdateCheck() {
  setUpdateConfig(builtInUpdateConfig());
  setUpdateNotify(&onUpdateNotice);
}

void setUpdateConfig(const UpdateConfig& config) {
  Shared& s = shared();
  std::lock_guard<std::mutex> lock(s.configMutex);
  s.config = config;
}

UpdateConfig getUpdateConfig() {
  Shared& s = shared();
  std::lock_guard<std::mutex> lock(s.configMutex);
  return s.config;
}

void setUpdateNotify(std::function<void(const std::string&)> notify) {
  Shared& s = shared();
  std::lock_guard<std::mutex> lock(s.configMutex);
  s.notify = std::move(notify);
}

void setUpdateDelaysForTesting(int firstMs, int periodMs) {
  Shared& s = shared();
  std::lock_guard<std::mutex> lock(s.configMutex);
  s.firstDelayMs = firstMs;
  s.periodMs = periodMs;
}

void setUpdateStopWaitForTesting(int ms) {
  Shared& s = shared();
  std::lock_guard<std::mutex> lock(s.configMutex);
  s.stopWaitMs = ms < 0 ? kStopWaitMs : ms;
}

void setUpdateTransportForTesting(std::function<std::shared_ptr<net::Transport>()> make) {
  Shared& s = shared();
  std::lock_guard<std::mutex> lock(s.configMutex);
  s.makeTransport = std::move(make);
  s.transport.reset();
}

void startUpdateCheck() {
  Shared& s = shared();
  std::lock_guard<std::mutex> life(s.lifeMutex);
  std::lock_guard<std::mutex> lock(s.threadMutex);
  ++s.users;
  if (s.thread.joinable()) return;  // already running
  s.stopRequested = false;
  s.stopping = false;
  const std::uint64_t gen = ++s.generation;
  {
    // An old transport may be cancelled for good.
    std::lock_guard<std::mutex> config(s.configMutex);
    s.transport.reset();
  }
  s.running = true;
  try {
    auto runEnd = std::make_shared<RunEnd>();
    s.thread = std::thread(&updateThreadMain, gen, runEnd);
    s.runEnd = std::move(runEnd);
  } catch (...) {
    s.running = false;
    --s.users;
    throw;
  }
}

void stopUpdateCheck() {
  Shared& s = shared();
  std::lock_guard<std::mutex> life(s.lifeMutex);
  stopLocked(false);
}

void shutdownUpdateCheck() {
  Shared& s = shared();
  std::lock_guard<std::mutex> life(s.lifeMutex);
  stopLocked(true);
}

void installUpdateCheck() {
  UpdateCheckHooks hooks;
  hooks.configure = &configureUpdateCheck;
  hooks.start = &startUpdateCheck;
  hooks.stop = &stopUpdateCheck;
  setUpdateCheckHooks(hooks);
}

bool updateCheckRunning() { return shared().running.load(); }

bool parseVersion(const std::string& text, int parts[3]) {
  int values[3] = {0, 0, 0};
  std::size_t pos = 0;
  for (int i = 0; i < 3; ++i) {
    std::size_t digits = 0;
    int v = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
      if (++digits > 5) return false;
      v = v * 10 + (text[pos] - '0');
      ++pos;
    }
    if (digits == 0) return false;
    values[i] = v;
    if (i < 2) {
      if (pos >= text.size() || text[pos] != '.') return false;
      ++pos;
    }
  }
  if (pos != text.size()) return false;
  if (parts)
    for (int i = 0; i < 3; ++i) parts[i] = values[i];
  return true;
}

std::string parseUpdateManifest(const std::string& body, const std::string& osKey) {
  std::string_view text(body);
  if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  sl::Json doc;
  if (!parseJsonSimple(text, doc) || !doc.isObject()) return {};
  const sl::Json* format = doc.find("format");
  if (!format || !format->isNumber() || format->number != 1.0) return {};
  const sl::Json* os = doc.find(osKey);
  if (!os || !os->isObject()) return {};
  std::string version = jsonStringMember(*os, "version");
  return parseVersion(version, nullptr) ? version : std::string();
}

std::string updateUrl() {
  const UpdateConfig c = getUpdateConfig();
  return c.manifestUrl + "?v=" + c.version + "&os=" + c.osKey;
}

bool updateDue(std::int64_t lastAttempt, std::int64_t now) {
  return lastAttempt <= 0 || now - lastAttempt >= kDaySeconds || lastAttempt - now > kDaySeconds;
}

std::string updateFolder() {
  const auto dir = platform::getEnv("TLV_UPDATE_DIR");
  if (dir && !dir->empty()) return *dir;
  return platform::dataFolder("Tolvane/Updates");
}

std::string updateStateName() {
  const UpdateConfig c = getUpdateConfig();
  if (!c.stateName.empty()) return c.stateName;
  if (!c.productId.empty()) return c.productId;
  return "unnamed";
}

std::string updateStatePath() { return platform::joinPath(updateFolder(), updateStateName() + ".txt"); }

std::string updateLockPath() { return platform::joinPath(updateFolder(), updateStateName() + ".lock"); }

std::int64_t updateClock() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

UpdateState readUpdateState() {
  UpdateState state;
  std::string text;
  if (!readStateText(updateStatePath(), text)) return state;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = trimmedLine(text.substr(start, end - start));
    start = end + 1;
    if (line.empty() || line[0] == '#') continue;
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = line.substr(0, eq);
    const std::string value = line.substr(eq + 1);
    if (key == "last_attempt") {
      state.lastAttempt = readInt64(value);
    } else if (key == "latest_seen") {
      state.latestSeen = readInt64(value);
    } else if (key == "latest" && parseVersion(value, nullptr)) {
      state.latest = value;
    }
  }
  return state;
}

bool writeUpdateState(const UpdateState& state) {
  std::error_code ec;
  std::filesystem::create_directories(updateFolder(), ec);
  const std::string stem = updateStateName();
  std::string text = "# Tolvane update check (" + stem +
                     "): when it last looked, and the newest version it saw. Nothing else is kept. Safe to delete.\r\n";
  text += "last_attempt=" + std::to_string(state.lastAttempt) + "\r\n";
  if (!state.latest.empty()) {
    text += "latest=" + state.latest + "\r\n";
    text += "latest_seen=" + std::to_string(state.latestSeen) + "\r\n";
  }
  return platform::writeFileAtomically(updateStatePath(), text, nullptr, true, nullptr, platform::WriteName::own);
}

bool UpdateLock::acquire(int timeoutMs) {
  if (held_) return true;
  std::error_code ec;
  std::filesystem::create_directories(updateFolder(), ec);
  path_ = updateLockPath();
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      char line[64];
      const int n = std::snprintf(line, sizeof line, "%lu %lld\n", static_cast<unsigned long>(::getpid()),
                                  static_cast<long long>(updateClock()));
      if (n > 0) (void)!::write(fd, line, static_cast<std::size_t>(n));
      ::close(fd);
      held_ = true;
      return true;
    }
    struct stat st {};
    if (::stat(path_.c_str(), &st) == 0 && updateClock() - static_cast<std::int64_t>(st.st_mtime) > kStaleLockSeconds) {
      ::unlink(path_.c_str());  // a crashed holder's lock
      continue;
    }
    if (std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(timeoutMs)) return false;
    if (shared().stopping) return false;  // an unload is waiting for this thread
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

void UpdateLock::release() {
  if (!held_) return;
  ::unlink(path_.c_str());
  held_ = false;
}

bool updateRound() { return updateRoundOf(shared().generation.load()); }

namespace {

bool updateRoundOf(std::uint64_t gen) {
  const UpdateConfig c = getUpdateConfig();
  if (c.manifestUrl.empty() || !parseVersion(c.version, nullptr) || c.osKey.empty()) return false;
  {
    UpdateLock lock;
    if (!lock.acquire(2000)) return false;
    UpdateState state = readUpdateState();
    const std::int64_t now = updateClock();
    if (!updateDue(state.lastAttempt, now)) return false;
    state.lastAttempt = now;
    // A system that cannot record its attempt never contacts the server.
    if (!writeUpdateState(state)) return false;
  }  // the request runs without the lock

  // Taken before the check: a stop either sees this transport and cancels
  // it, or comes before the check, which then sees it.
  std::shared_ptr<net::Transport> transport = currentTransport();
  if (runOver(gen)) return true;
  const net::HttpResponse r = transport->get(updateUrl(), kUserAgent);
  // Only a whole transfer counts: a body cut off after the status line may
  // still parse, but it is not what the server sent.
  if (!r.ok || r.status != 200 || !r.error.empty() || r.tooLarge || r.body.size() > net::kMaxBodyBytes) return true;
  const std::string latest = parseUpdateManifest(r.body, c.osKey);
  if (latest.empty()) return true;
  UpdateLock lock;
  if (!lock.acquire(5000)) return true;
  UpdateState state = readUpdateState();  // another process may have written meanwhile
  state.latest = latest;
  state.latestSeen = updateClock();
  writeUpdateState(state);
  return true;
}

}  // namespace

std::string updateNoticeText() {
  try {
    const UpdateConfig c = getUpdateConfig();
    const UpdateState state = readUpdateState();
    int latest[3];
    int running[3];
    if (state.latest.empty() || !parseVersion(state.latest, latest) || !parseVersion(c.version, running)) return {};
    for (int i = 0; i < 3; ++i) {
      if (latest[i] > running[i]) return state.latest;
      if (latest[i] < running[i]) return {};
    }
  } catch (...) {
  }
  return {};
}

}  // namespace house

#undef VELLORA_UPDATE_MANIFEST_URL
