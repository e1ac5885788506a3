#pragma once
// The background update check: while the plug-in is loaded, one thread per
// process asks the download server at most once a day per user for the
// newest version and hands a notice to the panel house when it is newer
// than the running one. Processes of a user share what was learnt through a
// state file guarded by a lock file in the update folder.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace net {
class Transport;
}

namespace house {

struct UpdateConfig {
  std::string productId;
  std::string version;      // the running version, "1.0.2" form
  std::string osKey;        // the manifest member for this system
  std::string manifestUrl;  // https://…/updates/vellora-suite.json; empty: no check
  std::string stateName;
};

struct UpdateState {
  std::int64_t lastAttempt = 0;  // seconds since 1970; 0: never
  std::string latest;            // version form, or empty
  std::int64_t latestSeen = 0;
};

// The configuration of this build (the manifest address is a build setting).
UpdateConfig builtInUpdateConfig();
// Sets the built-in configuration and onUpdateNotice as the notice callback.
void configureUpdateCheck();
void setUpdateConfig(const UpdateConfig& config);
UpdateConfig getUpdateConfig();
void setUpdateNotify(std::function<void(const std::string&)> notify);

// Counted: the thread runs while a start is not matched by a stop. Start
// throws std::system_error when the thread cannot start. The last stop
// cancels a request in flight and waits for the thread, but only for a
// bounded time: a thread stuck beyond it is left to end on its own and ends
// as soon as it can see that its run is over.
void startUpdateCheck();
void stopUpdateCheck();
// Stops and joins the thread whatever the count (last unload, module end);
// a later start begins again from zero users.
void shutdownUpdateCheck();
// Installs configure/start/stop as the house's update-check hooks.
void installUpdateCheck();
bool updateCheckRunning();

// One pass: true once it recorded an attempt in the state file (whether or
// not the contact then succeeded).
bool updateRound();
// The latest version when newer than the running one, else empty.
std::string updateNoticeText();

// Three parts of 1 to 5 decimal digits separated by dots.
bool parseVersion(const std::string& text, int parts[3]);
// The os key's version from a manifest body, or empty.
std::string parseUpdateManifest(const std::string& body, const std::string& osKey);
std::string updateUrl();
// Due when never tried, a day or more has passed, or the last attempt lies
// more than a day ahead (a clock set back).
bool updateDue(std::int64_t lastAttempt, std::int64_t now);

std::string updateFolder();  // TLV_UPDATE_DIR, else <data folder base>/Tolvane/Updates
std::string updateStateName();
std::string updateStatePath();
std::string updateLockPath();
UpdateState readUpdateState();
bool writeUpdateState(const UpdateState& state);
std::int64_t updateClock();

class UpdateLock {
 public:
  UpdateLock() = default;
  UpdateLock(const UpdateLock&) = delete;
  UpdateLock& operator=(const UpdateLock&) = delete;
  ~UpdateLock() { release(); }
  // Tries for up to timeoutMs; a lock file older than 120 s is taken over.
  bool acquire(int timeoutMs);
  void release();
  bool held() const { return held_; }

 private:
  bool held_ = false;
  std::string path_;
};

// Tests: the waits before the first pass and between passes (defaults
// 60000 and 1800000 ms).
void setUpdateDelaysForTesting(int firstMs, int periodMs);
// Tests: how long a stop waits for the thread to end before it leaves the
// thread to end on its own (default 5000 ms; negative restores it).
void setUpdateStopWaitForTesting(int ms);
// Tests: where passes get their transport (empty: net::makeTransport).
void setUpdateTransportForTesting(std::function<std::shared_ptr<net::Transport>()> make);

}  // namespace house
