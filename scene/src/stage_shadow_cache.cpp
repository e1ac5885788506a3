// The process-wide cache of stage shadow maps.
#include "scene/stage_shadow_cache.h"

#include <algorithm>

#include "deduv/pixel/stage_pixel.h"

namespace deduv {

namespace {

void shape(StageShadowMap& map, std::uint64_t lightKey, int size, int tiles) {
  if (map.lightKey != lightKey || map.size != size || map.tiles != tiles)
    std::fill(map.drawnBy.begin(), map.drawnBy.end(), std::uint64_t(0));
  map.lightKey = lightKey;
  map.size = size, map.tiles = tiles;
  map.drawnBy.resize(std::size_t(tiles) * std::size_t(tiles), 0);
  // A new map: empty texels, and block bounds to match.
  const std::size_t across = std::size_t(shadowBlocksAcross(size));
  if (map.texels.size() != std::size_t(size) * std::size_t(size) || map.blocks.size() != across * across * 2) {
    map.texels.assign(std::size_t(size) * std::size_t(size), 1e30f);
    map.blocks.assign(across * across * 2, 1e30f);
    std::fill(map.drawnBy.begin(), map.drawnBy.end(), std::uint64_t(0));
  }
}

}  // namespace

std::unique_ptr<StageShadowMap> StageShadowCache::take(std::uint64_t lightKey, int size, int tiles) {
  std::unique_ptr<StageShadowMap> map;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto pick = std::find_if(maps_.begin(), maps_.end(), [&](const std::unique_ptr<StageShadowMap>& m) {
      return m->lightKey == lightKey && m->size == size && m->tiles == tiles;
    });
    const std::size_t across = std::size_t(shadowBlocksAcross(size));
    const std::size_t wanted = (std::size_t(size) * std::size_t(size) + across * across * 2) * sizeof(float);
    if (pick == maps_.end() && total_ + wanted > budget_) {
      // The oldest of the right size: its memory serves, its tiles are redrawn.
      for (auto it = maps_.begin(); it != maps_.end(); ++it)
        if ((*it)->size == size && (pick == maps_.end() || (*it)->lastUse < (*pick)->lastUse)) pick = it;
    }
    if (pick != maps_.end()) {
      map = std::move(*pick);
      total_ -= map->bytes();
      maps_.erase(pick);
    }
  }
  if (!map) map = std::make_unique<StageShadowMap>();
  shape(*map, lightKey, size, tiles);
  return map;
}

void StageShadowCache::give(std::unique_ptr<StageShadowMap> map) {
  if (!map || map->bytes() > budget_) return;
  std::list<std::unique_ptr<StageShadowMap>> dropped;  // freed outside the lock
  std::lock_guard<std::mutex> lock(mutex_);
  map->lastUse = ++counter_;
  total_ += map->bytes();
  maps_.push_back(std::move(map));
  while (total_ > budget_ && maps_.size() > 1) {
    auto oldest = maps_.begin();
    for (auto it = maps_.begin(); it != std::prev(maps_.end()); ++it)
      if ((*it)->lastUse < (*oldest)->lastUse) oldest = it;
    total_ -= (*oldest)->bytes();
    dropped.splice(dropped.end(), maps_, oldest);
  }
}

void StageShadowCache::clear() {
  std::list<std::unique_ptr<StageShadowMap>> gone;
  std::lock_guard<std::mutex> lock(mutex_);
  gone.swap(maps_);
  total_ = 0;
}

std::size_t StageShadowCache::totalBytes() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return total_;
}

std::size_t StageShadowCache::size() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return maps_.size();
}

StageShadowCache& stageShadowCache() {
  // Never destroyed: a host may unload the bundle (which clears it) from its
  // own exit handlers, after this file's statics would have gone.
  static StageShadowCache* cache = new StageShadowCache;
  return *cache;
}

}  // namespace deduv
