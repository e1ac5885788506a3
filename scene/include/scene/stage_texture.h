#pragma once
// Card content drawn once into an 8-bit RGBA mip chain and kept in one
// process-wide cache keyed by content, within a byte budget, least recently
// used first out. Every lookup and insertion holds the cache's mutex for the
// map work only; a texture stays alive while a draw holds it, evicted or not.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace deduv {

inline constexpr int kStageTextureLevels = 14;
inline constexpr std::size_t kStageTextureBudget = 0x60000000;

struct StageTexture {
  // Every level back to back, level 0 first; rows packed, 4 bytes a pixel
  // (premultiplied, display-encoded), the first row the picture's row 0.
  std::vector<std::uint8_t> pixels;
  int width = 0, height = 0;  // level 0
  int levels = 0;
  std::size_t bytes = 0;       // pixels.size(), what the cache charges
  std::uint64_t lastUse = 0;   // touched only under the cache's mutex
};

// Level count of a width x height chain: halvings (rounding up) until both
// sides are 1, plus one, at most kStageTextureLevels.
int stageTextureLevels(int width, int height);

// Packs a float RGBA picture (row j at pixels + j * strideFloats) into
// `out`, every level; channels clamped to 0..1 and rounded to bytes.
void makeStageTexture(const float* pixels, std::ptrdiff_t strideFloats, int width, int height,
                      std::vector<std::uint8_t>& out, int& levels);

class StageTextureCache {
public:
  explicit StageTextureCache(std::size_t budget = kStageTextureBudget) : budget_(budget) {}

  // The texture under key, marked as just used; null on a miss.
  std::shared_ptr<StageTexture> find(const std::string& key);
  std::size_t totalBytes() const;
  std::size_t size() const;
  bool holds(const std::string& key) const;

private:
  friend void cacheStageTexture(StageTextureCache&, const std::string&, std::shared_ptr<StageTexture>);
  mutable std::mutex mutex_;
  std::uint64_t counter_ = 0;
  std::map<std::string, std::shared_ptr<StageTexture>> entries_;
  std::size_t total_ = 0;
  const std::size_t budget_;
};

// The process's cache, built on first use.
StageTextureCache& stageTextureCache();

// Inserts or replaces the entry, then evicts the least recently used others
// while over budget; the texture just inserted always stays.
void cacheStageTexture(StageTextureCache& cache, const std::string& key, std::shared_ptr<StageTexture> texture);

}  // namespace deduv
