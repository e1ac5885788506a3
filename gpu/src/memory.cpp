// Accounts of device memory, the tracked table of droppable uploads, the
// memory cap and eviction, and the GPU statistics.
#include "gpu/memory.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <unordered_map>
#include <vector>

#include "gpu/cuda_services.h"
#include "gpu/device.h"
#include "gpu/hold_slot.h"
#include "hold_list.h"

namespace deduv::cu {

namespace {

struct TrackedEntry {
  uint64_t bytes = 0;
  std::atomic<void*>* owner = nullptr;  // where the owner keeps the pointer
  bool evictable = false;               // once false (after an owner), stays false
  uint64_t lastUse = 0;
  int64_t lastUseMs = 0;
};

struct TrackedTable {
  std::mutex mutex;
  std::unordered_map<void*, TrackedEntry> entries;
};

TrackedTable& table() {
  static TrackedTable* t = new TrackedTable;  // outlives every static destructor
  return *t;
}

std::atomic<uint64_t> g_useSequence{0};
thread_local RenderMark t_mark;

constexpr int64_t kMiB = 1048576;
constexpr int64_t kDefaultCap = int64_t(1) << 30;

std::mutex g_settingsMutex;
bool g_capRead = false, g_idleRead = false;
int64_t g_cap = 0, g_idle = 1000;

// Decimal value of a set, non-empty variable; false otherwise.
bool envNumber(const char* name, int64_t& value) {
  const char* v = std::getenv(name);
  if (!v || !*v) return false;
  char* end = nullptr;
  const long long n = std::strtoll(v, &end, 10);
  value = end == v ? 0 : int64_t(n);
  return true;
}

// Drops an entry's accounts; the caller holds the table mutex.
void dropAccounts(const TrackedEntry& e) {
  accounts().trackedBytes.fetch_sub(int64_t(e.bytes));
  accounts().trackedCount.fetch_sub(1);
}

}  // namespace

Accounts& accounts() {
  static Accounts a;
  return a;
}

int64_t totalBytes() {
  const Accounts& a = accounts();
  return a.holdBytes[0].load() + a.holdBytes[1].load() + a.holdBytes[2].load() + a.trackedBytes.load() +
         a.sharedBytes.load() + a.rigBytes.load();
}

uint64_t nextUse() { return g_useSequence.fetch_add(1) + 1; }
uint64_t currentUse() { return g_useSequence.load(); }

std::mutex& renderMutex() {
  static std::mutex* m = new std::mutex;
  return *m;
}

RenderMark& renderMark() { return t_mark; }

RenderScope::RenderScope(bool setStart) : saved_(t_mark) {
  t_mark.inRender = true;
  if (setStart) t_mark.renderStart = currentUse();
}

RenderScope::~RenderScope() { t_mark = saved_; }

int64_t holdCapBytes() {
  std::lock_guard<std::mutex> lock(g_settingsMutex);
  if (!g_capRead) {
    int64_t mb = 0;
    if (envNumber("VELLORA_SUITE_HOLD_CAP_MB", mb)) {
      g_cap = mb > 0 ? mb * kMiB : 0;
    } else {
      size_t freeBytes = 0, total = 0;
      g_cap = kDefaultCap;
      if (device().memGetInfo(&freeBytes, &total) == 0 && total > 0)
        g_cap = std::min<int64_t>(int64_t(total / 10), kDefaultCap);
    }
    g_capRead = true;
  }
  return g_cap;
}

int64_t holdIdleMs() {
  std::lock_guard<std::mutex> lock(g_settingsMutex);
  if (!g_idleRead) {
    int64_t ms = 1000;
    if (envNumber("VELLORA_SUITE_HOLD_IDLE_MS", ms)) ms = std::max<int64_t>(ms, 0);
    g_idle = ms;
    g_idleRead = true;
  }
  return g_idle;
}

void resetMemorySettingsForTesting() {
  std::lock_guard<std::mutex> lock(g_settingsMutex);
  g_capRead = g_idleRead = false;
}

void* uploadTracked(const void* host, size_t bytes, bool untracked) {
  Device& dev = device();
  void* d = nullptr;
  if (!check(dev.malloc(&d, bytes), "cudaMalloc")) return nullptr;
  if (!upload(d, host, bytes)) {
    dev.free(d);
    return nullptr;
  }
  if (untracked) {
    accounts().sharedBytes.fetch_add(int64_t(bytes));
    return d;
  }
  TrackedTable& t = table();
  std::lock_guard<std::mutex> lock(t.mutex);
  TrackedEntry& e = t.entries[d];
  e.bytes = bytes;
  e.lastUse = nextUse();
  e.lastUseMs = steadyMs();
  accounts().trackedBytes.fetch_add(int64_t(bytes));
  accounts().trackedCount.fetch_add(1);
  return d;
}

void markCached(std::atomic<void*>* slot, bool evictable) {
  if (!slot) return;
  TrackedTable& t = table();
  std::lock_guard<std::mutex> lock(t.mutex);
  void* d = slot->load();
  auto it = d ? t.entries.find(d) : t.entries.end();
  if (it == t.entries.end()) return;
  TrackedEntry& e = it->second;
  if (!e.owner) {
    e.owner = slot;
    e.evictable = evictable;
  } else if (!evictable) {
    e.evictable = false;
  }
  e.lastUse = nextUse();
  e.lastUseMs = steadyMs();
}

void freeTracked(void* d) {
  if (shuttingDown() || !d) return;
  {
    TrackedTable& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = t.entries.find(d);
    if (it != t.entries.end()) {
      dropAccounts(it->second);
      t.entries.erase(it);
    }
  }
  device().free(d);
}

void freeTrackedSlot(std::atomic<void*>* slot) {
  if (shuttingDown() || !slot) return;
  void* d = nullptr;
  {
    // Under the table mutex, so an eviction of the same copy cannot free it too.
    TrackedTable& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    d = slot->exchange(nullptr);
    if (!d) return;
    auto it = t.entries.find(d);
    if (it != t.entries.end()) {
      dropAccounts(it->second);
      t.entries.erase(it);
    }
  }
  device().free(d);
}

bool isTracked(const void* d) {
  TrackedTable& t = table();
  std::lock_guard<std::mutex> lock(t.mutex);
  return t.entries.count(const_cast<void*>(d)) != 0;
}

namespace {

struct Candidate {
  uint64_t lastUse;
  int64_t lastUseMs;
  HoldSlot* slot;  // or
  void* tracked;
};

// Evicts the tracked pointer when it is unchanged since it became a candidate.
void evictTracked(const Candidate& c) {
  TrackedTable& t = table();
  std::lock_guard<std::mutex> lock(t.mutex);
  auto it = t.entries.find(c.tracked);
  if (it == t.entries.end()) return;
  const TrackedEntry& e = it->second;
  if (!e.evictable || !e.owner || e.lastUse != c.lastUse) return;
  e.owner->store(nullptr);
  dropAccounts(e);
  t.entries.erase(it);
  device().free(c.tracked);
  accounts().trackedEvictions.fetch_add(1);
}

}  // namespace

void enforceCap(HoldSlot* caller) {
  const int64_t cap = holdCapBytes();
  if (cap <= 0 || totalBytes() <= cap) return;
  const int64_t idle = holdIdleMs();
  const int64_t now = steadyMs();

  HoldList& list = holdList();
  std::lock_guard<std::mutex> listLock(list.mutex);
  const RenderMark mark = t_mark;
  std::unique_lock<std::mutex> render(renderMutex(), std::defer_lock);
  // Another thread's GPU render may be reading tracked data: leave it then.
  const bool trackedToo = mark.inRender || render.try_lock();

  std::vector<Candidate> candidates;
  for (HoldSlot* s : list.slots) {
    if (s == caller) continue;
    candidates.push_back(Candidate{s->lastUse_.load(), s->lastUseMs_.load(), s, nullptr});
  }
  if (trackedToo) {
    TrackedTable& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    for (const auto& [pointer, e] : t.entries) {
      if (!e.evictable || !e.owner) continue;
      if (mark.inRender && e.lastUse > mark.renderStart) continue;
      candidates.push_back(Candidate{e.lastUse, e.lastUseMs, nullptr, pointer});
    }
  }
  std::sort(candidates.begin(), candidates.end(),
            [](const Candidate& a, const Candidate& b) { return a.lastUse < b.lastUse; });

  for (const Candidate& c : candidates) {
    if (totalBytes() <= cap) break;
    if (idle > 0 && now - c.lastUseMs < idle) break;
    if (c.slot) {
      c.slot->evictLocked(list);
    } else {
      evictTracked(c);
    }
  }
  if (totalBytes() > cap) accounts().overCap.fetch_add(1);
}

GpuStats snapshotStats(bool withDeviceTotals) {
  GpuStats s;
  const Accounts& a = accounts();
  for (int i = 0; i < 3; ++i) {
    s.holdBytes[i] = a.holdBytes[i].load();
    s.holdCount[i] = a.holdCount[i].load();
  }
  s.uploadBytes = a.trackedBytes.load();
  s.uploadCount = a.trackedCount.load();
  s.sharedBytes = a.sharedBytes.load();
  s.textRigBytes = a.rigBytes.load();
  s.rigPoolBytes = a.rigPoolBytes.load();
  s.bakeBytes = a.rigBakeBytes.load();
  s.trimCount = a.rigTrims.load();
  s.textDropCount = a.parkedText.load();
  s.freedUploadCount = a.trackedEvictions.load();
  s.evictionCount = a.holdEvictions.load();
  s.memoryCapBytes = holdCapBytes();
  s.storeCount = a.holdStores.load();
  s.missCount = a.holdMisses.load();
  s.allocCount = a.holdAllocs.load();
  s.overCapCount = a.overCap.load();
  s.holdIdleMs = holdIdleMs();
  if (withDeviceTotals) {
    size_t freeBytes = 0, total = 0;
    if (device().memGetInfo(&freeBytes, &total) == 0) {
      s.deviceFreeBytes = int64_t(freeBytes);
      s.deviceTotalBytes = int64_t(total);
    }
  }
  return s;
}

}  // namespace deduv::cu
