#pragma once
// Shadow maps kept from one stage draw to the next. A map's texels in one
// shadow tile depend only on the light and the items binned to that tile, so
// each kept map carries one hash per tile of what drew it; the next draw with
// the same light redraws only the tiles whose hash changed. A draw takes its
// map out of the cache (no other draw can then write it) and gives it back
// when done; the cache keeps the latest maps within a byte budget and can be
// emptied at any time (the bundle does so at its last unload).
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <vector>

namespace deduv {

struct StageParams;

// Two of the sun's 4096² maps, or eight of the lamp's 2048².
inline constexpr std::size_t kStageShadowCacheBudget = std::size_t(160) << 20;

struct StageShadowMap {
  std::uint64_t lightKey = 0;  // the light and the map's size and tiling
  int size = 0, tiles = 0;
  std::vector<float> texels;          // size x size, row by row
  std::vector<float> blocks;          // shadowBlockSummary of every block of the texels as they stand
  std::vector<std::uint64_t> drawnBy;  // tiles x tiles; 0: not drawn (or not to be kept)
  std::uint64_t lastUse = 0;
  std::size_t bytes() const {
    return (texels.size() + blocks.size()) * sizeof(float) + drawnBy.size() * sizeof(std::uint64_t);
  }
};

class StageShadowCache {
public:
  explicit StageShadowCache(std::size_t budget = kStageShadowCacheBudget) : budget_(budget) {}

  // A map for this light: the kept one drawn with it if any (taken out of
  // the cache), else a kept one of the same size recycled when a new one
  // would not fit the budget, else a new one. Its texels and tile hashes
  // are sized; tiles not drawn by this light hash 0.
  std::unique_ptr<StageShadowMap> take(std::uint64_t lightKey, int size, int tiles);
  // Keeps a map a draw is done with, the least recently used others out
  // while over budget; a map larger than the budget is dropped.
  void give(std::unique_ptr<StageShadowMap> map);
  void clear();
  std::size_t totalBytes() const;
  std::size_t size() const;

private:
  mutable std::mutex mutex_;
  std::list<std::unique_ptr<StageShadowMap>> maps_;
  std::size_t total_ = 0;
  std::uint64_t counter_ = 0;
  const std::size_t budget_;
};

// The process's cache, built on first use.
StageShadowCache& stageShadowCache();

// The key of what a light puts into every texel of its map besides the
// casters: its place and axes, the map's size, extent and tiling, and the
// soft radius (flat tops are set back by it).
std::uint64_t stageLightKey(const StageParams& P);

}  // namespace deduv
