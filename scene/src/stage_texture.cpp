// Stage texture mip chains and their process-wide cache.
#include "scene/stage_texture.h"
#include "shared_helpers.h"

#include <algorithm>

namespace deduv {

namespace {

// Halves a side, rounding up and never going below 1: 5 gives 3, then 2, then 1. The level count,
// the buffer size and the shrinking loop all use it, and they must agree or the levels would be
// written at the wrong offsets.
int half(int s) { return std::max(1, (s + 1) / 2); }

}  // namespace

// Counts levels until both sides are 1 or the cap is reached. A 5 by 2 picture goes 3 by 1, 2 by
// 1, 1 by 1, which makes four levels if the cap allows. Sides below 1 count as 1.
int stageTextureLevels(int width, int height) {
  int levels = 1;
  int w = std::max(width, 1), h = std::max(height, 1);
  while ((w > 1 || h > 1) && levels < kStageTextureLevels) {
    w = half(w), h = half(h);
    ++levels;
  }
  return levels;
}

// Puts all levels into one buffer, largest first, with four bytes per pixel and no gaps. The
// stride counts floats, not bytes. Bad input leaves the buffer empty with a level count of 1, so
// test the buffer and not the count.
void makeStageTexture(const float* pixels, std::ptrdiff_t strideFloats, int width, int height,
                      std::vector<std::uint8_t>& out, int& levels) {
  out.clear();
  levels = 1;
  if (width <= 0 || height <= 0 || !pixels) return;
  levels = stageTextureLevels(width, height);
  std::size_t total = 0;
  for (int k = 0, w = width, h = height; k < levels; ++k, w = half(w), h = half(h)) total += std::size_t(w) * h * 4;
  out.assign(total, 0);

  for (int y = 0; y < height; ++y) {
    const float* row = pixels + std::ptrdiff_t(y) * strideFloats;
    std::uint8_t* o = out.data() + std::size_t(y) * width * 4;
    for (int i = 0; i < width * 4; ++i) o[i] = toByte(row[i]);
  }
  std::size_t at = 0;
  for (int k = 1, w = width, h = height; k < levels; ++k) {
    const int nw = half(w), nh = half(h);
    const std::uint8_t* src = out.data() + at;
    std::uint8_t* dst = out.data() + at + std::size_t(w) * h * 4;
    for (int y = 0; y < nh; ++y)
      for (int x = 0; x < nw; ++x)
        for (int c = 0; c < 4; ++c) {
          // Averages up to four source pixels, leaving out those past an odd edge; at least one
          // always remains. Adding n / 2 rounds to nearest: 10, 10, 11, 11 sum to 42, and 44 / 4
          // gives 11.
          int sum = 0, n = 0;
          for (int dy = 0; dy < 2; ++dy)
            for (int dx = 0; dx < 2; ++dx) {
              const int sx = 2 * x + dx, sy = 2 * y + dy;
              if (sx >= w || sy >= h) continue;
              sum += src[(std::size_t(sy) * w + sx) * 4 + c];
              ++n;
            }
          dst[(std::size_t(y) * nw + x) * 4 + c] = std::uint8_t((sum + n / 2) / n);
        }
    at += std::size_t(w) * h * 4;
    w = nw, h = nh;
  }
}

// A hit also renews the entry's use stamp, which holds does not do. The shared pointer keeps the
// texture alive for the caller even if the cache drops it.
std::shared_ptr<StageTexture> StageTextureCache::find(const std::string& key) {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto it = entries_.find(key);
  if (it == entries_.end()) return nullptr;
  it->second->lastUse = ++counter_;
  return it->second;
}

std::size_t StageTextureCache::totalBytes() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return total_;
}

std::size_t StageTextureCache::size() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return entries_.size();
}

bool StageTextureCache::holds(const std::string& key) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return entries_.count(key) != 0;
}

StageTextureCache& stageTextureCache() {
  static StageTextureCache cache;
  return cache;
}

// The texture's byte count must be final before this call, since the same number is subtracted
// when the entry is replaced or dropped.
void cacheStageTexture(StageTextureCache& cache, const std::string& key, std::shared_ptr<StageTexture> texture) {
  if (!texture) return;
  std::lock_guard<std::mutex> lock(cache.mutex_);
  texture->lastUse = ++cache.counter_;
  auto& slot = cache.entries_[key];
  if (slot) cache.total_ -= slot->bytes;
  cache.total_ += texture->bytes;
  slot = std::move(texture);
  // Drops the least recently used entries until the total fits, but never the one just added, even
  // if it exceeds the budget alone. With a budget of 100, adding 50 to an old 60 drops the 60.
  while (cache.total_ > cache.budget_ && cache.entries_.size() > 1) {
    auto oldest = cache.entries_.end();
    for (auto it = cache.entries_.begin(); it != cache.entries_.end(); ++it) {
      if (it->first == key) continue;
      if (oldest == cache.entries_.end() || it->second->lastUse < oldest->second->lastUse) oldest = it;
    }
    if (oldest == cache.entries_.end()) break;
    cache.total_ -= oldest->second->bytes;
    cache.entries_.erase(oldest);
  }
}

}  // namespace deduv
