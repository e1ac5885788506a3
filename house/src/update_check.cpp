#include "house/update_check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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

// Never destroyed: the module's destructor may still stop the thread after
// static destructors ran, and a joinable std::thread must not be destroyed.
struct Shared {
  // Serialises whole starts and stops (joins included), so a start during a
  // stop cannot revive a thread that is on its way out. The thread itself
  // never takes it.
  std::mutex lifeMutex;

  std::mutex threadMutex;  // users, stopRequested, thread, wake
  std::condition_variable wake;
  int users = 0;
  bool stopRequested = false;
  std::thread thread;

  std::mutex configMutex;  // config, delays, notify, transport
  UpdateConfig config;
  int firstDelayMs = 60000;
  int periodMs = 1800000;
  std::function<void(const std::string&)> notify;
  std::shared_ptr<net::Transport> transport;

  std::atomic<bool> running{false};
  std::atomic<bool> stopping{false};
};

Shared& shared() {
  static Shared* s = new Shared;
  return *s;
}

bool waitForStop(int ms) {
  Shared& s = shared();
  std::unique_lock<std::mutex> lock(s.threadMutex);
  s.wake.wait_for(lock, std::chrono::milliseconds(ms), [&] { return s.stopRequested; });
  return s.stopRequested;
}

std::shared_ptr<net::Transport> currentTransport() {
  Shared& s = shared();
  std::lock_guard<std::mutex> lock(s.configMutex);
  if (!s.transport) s.transport = net::makeTransport();
  return s.transport;
}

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

void updateThreadMain() {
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
  while (!waitForStop(delay)) {
    delay = periodMs;
    try {
      updateRound();
    } catch (...) {
    }
    try {
      deliverNotice(false, lastNotice);
    } catch (...) {
    }
  }
  s.running = false;
}

// Ends the thread when the last user left (or force); call under lifeMutex.
void stopLocked(bool force) {
  Shared& s = shared();
  std::thread thread;
  {
    std::lock_guard<std::mutex> lock(s.threadMutex);
    if (s.users > 0) --s.users;
    if (force) s.users = 0;
    if (s.users > 0) return;
    s.stopRequested = true;
    thread = std::move(s.thread);
  }
  s.wake.notify_all();
  s.stopping = true;
  std::shared_ptr<net::Transport> transport;
  {
    std::lock_guard<std::mutex> lock(s.configMutex);
    transport = s.transport;
  }
  if (transport) transport->cancel();
  if (thread.joinable()) thread.join();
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

void startUpdateCheck() {
  Shared& s = shared();
  std::lock_guard<std::mutex> life(s.lifeMutex);
  std::lock_guard<std::mutex> lock(s.threadMutex);
  ++s.users;
  if (s.thread.joinable()) return;  // already running
  s.stopRequested = false;
  s.stopping = false;
  {
    // An old transport may be cancelled for good.
    std::lock_guard<std::mutex> config(s.configMutex);
    s.transport.reset();
  }
  s.running = true;
  try {
    s.thread = std::thread(&updateThreadMain);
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
  std::ifstream in(updateStatePath(), std::ios::binary);
  if (!in) return state;
  std::string text(kMaxStateFile, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(in.gcount()));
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
  return platform::writeFileAtomically(updateStatePath(), text, nullptr);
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
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

void UpdateLock::release() {
  if (!held_) return;
  ::unlink(path_.c_str());
  held_ = false;
}

bool updateRound() {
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

  std::shared_ptr<net::Transport> transport = currentTransport();
  if (shared().stopping) return true;
  const net::HttpResponse r = transport->get(updateUrl(), kUserAgent);
  if (!r.ok || r.status != 200 || r.tooLarge || r.body.size() > net::kMaxBodyBytes) return true;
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
