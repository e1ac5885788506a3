// The bake cache object: its atlas, the identities of shared objects and
// the purge of old records.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "bake_internal.h"
#include "film/vector/bake_cache.h"

namespace sl {
namespace {

constexpr std::size_t kAtlasBytes = std::size_t(kAtlasSide) * kAtlasSide * 4;
constexpr std::size_t kAtlasAlign = 16384;
constexpr std::int32_t kForgetAfter = 60;
// A tile's bake number before it is first drawn.
constexpr std::int32_t kNeverUsed = -1000;

double readOneTap() {
  const char* text = std::getenv("SL_BAKE_ONETAP");
  if (!text) return 1.35;
  char* end = nullptr;
  const double v = std::strtod(text, &end);
  return end == text ? 1.35 : v;
}

// Read when the program starts.
const double gOneTap = readOneTap();

thread_local int tNesting = 0;

template <class Map, class Old>
void eraseIf(Map& map, Old old) {
  for (auto it = map.begin(); it != map.end();) {
    if (old(it->second)) {
      it = map.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace

BakeCache& bakeCache() {
  // Never destroyed: frames of other threads may still hold atlas pins.
  static BakeCache* const cache = new BakeCache;
  return *cache;
}

bool BakeCache::allocateAtlas() {
  if (atlas.load(std::memory_order_relaxed)) return true;
  // calloc's block of this size comes straight from the system, its pages
  // zeroed as they are first touched: a process holds the tiles it draws,
  // not 64 MB cleared up front (a frame that bakes nothing touches none).
  void* block = std::calloc(kAtlasBytes + kAtlasAlign, 1);
  if (!block) return false;
  const std::uintptr_t at = (reinterpret_cast<std::uintptr_t>(block) + kAtlasAlign - 1) & ~(kAtlasAlign - 1);
  void* p = reinterpret_cast<void*>(at);
  atlasBlock = block;
  atlasBytes = kAtlasBytes;
  tileOwner.assign(kAtlasTiles, 0);
  tileUsed.assign(kAtlasTiles, kNeverUsed);
  atlas.store(static_cast<std::uint8_t*>(p), std::memory_order_release);
  return true;
}

std::uint64_t BakeCache::identityOf(const std::shared_ptr<const void>& object) {
  if (!object) return 0;
  BakeIdentity& id = identities[object.get()];
  // Same address and the old owner still alive: the same object.
  if (id.serial != 0 && !id.object.expired()) return id.serial;
  id.object = object;
  id.serial = nextIdentity++;
  return id.serial;
}

void BakeCache::purge() {
  const std::int32_t before = frameNo - kForgetAfter;
  auto old = [before](std::int32_t seen) { return seen < before; };
  for (auto it = segSeen.begin(); it != segSeen.end();) {
    if (old(it->second)) {
      segOrigin.erase(it->first);
      it = segSeen.erase(it);
    } else {
      ++it;
    }
  }
  eraseIf(runSeen, old);
  // A run's level outlives it no longer than its record.
  for (auto it = runLevel.begin(); it != runLevel.end();) {
    if (runSeen.find(it->first) == runSeen.end()) {
      it = runLevel.erase(it);
    } else {
      ++it;
    }
  }
  eraseIf(emptyCells, old);
  eraseIf(partKeys, [&](const BakePartKeys& p) { return old(p.seen); });
  eraseIf(pathKeys, [](const PathKey& k) { return k.path.expired(); });
  eraseIf(identities, [](const BakeIdentity& i) { return i.object.expired(); });
}

void BakeCache::forget() {
  // Assigned afresh rather than cleared, so their buckets go too.
  cellTiles = {};
  segSeen = {};
  runSeen = {};
  runLevel = {};
  emptyCells = {};
  segOrigin = {};
  partKeys = {};
  pathKeys = {};
  identities = {};
  std::fill(tileOwner.begin(), tileOwner.end(), 0);
  std::fill(tileUsed.begin(), tileUsed.end(), kNeverUsed);
  frameNo = 0;
}

void forgetBakes() {
  BakeCache& cache = bakeCache();
  std::lock_guard<std::mutex> lock(cache.mutex);
  cache.forget();
}

bool bakeNested() { return tNesting > 0; }

BakeNesting::BakeNesting() { ++tNesting; }
BakeNesting::~BakeNesting() { --tNesting; }

double bakeOneTapFactor() { return gOneTap; }

BakePins::~BakePins() {
  BakeCache& cache = bakeCache();
  for (std::int32_t t : tiles) cache.tilePins[static_cast<std::size_t>(t)].fetch_sub(1, std::memory_order_release);
}

}  // namespace sl
