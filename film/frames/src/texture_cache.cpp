// The process-wide cache of texture marks; see texture_marks.h.
#include <cstdio>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "film/frames/texture_marks.h"

namespace sl {

namespace {

struct TextureCache {
  std::mutex mutex;
  std::unordered_map<std::string, TextureMarks> entries;
};

TextureCache& textureCache() {
  static TextureCache* c = new TextureCache;  // lives until the process ends
  return *c;
}

// 64-bit FNV-1a over the verbs, then each point's two doubles as
// little-endian bytes: the same content hashes alike whatever its transform.
std::uint64_t shapeHash(const Path& path) {
  std::uint64_t h = 14695981039346656037ull;
  const auto byte = [&h](std::uint8_t b) {
    h ^= b;
    h *= 1099511628211ull;
  };
  for (PathVerb v : path.verbs) byte(std::uint8_t(v));
  for (const V2& p : path.points) {
    for (double x : {p.x, p.y}) {
      std::uint64_t bits;
      std::memcpy(&bits, &x, sizeof bits);
      for (int i = 0; i < 8; ++i) byte(std::uint8_t(bits >> (8 * i)));
    }
  }
  return h;
}

}  // namespace

TextureMarks cachedTextureFill(const Path& shape, const std::string& kind, double size, double density,
                               std::uint32_t seed, V2 light, double angle) {
  char key[200];
  std::snprintf(key, sizeof key, "%016llx|%s|%.4g|%.3g|%u|%.2f|%.2f|%.1f",
                static_cast<unsigned long long>(shapeHash(shape)), kind.c_str(), size, density, unsigned(seed),
                light.x, light.y, angle);
  TextureCache& c = textureCache();
  // Held through generation: two threads wanting one new fill make it once,
  // but a render thread that needs any new fill waits while another generates.
  std::lock_guard<std::mutex> lock(c.mutex);
  const auto found = c.entries.find(key);
  if (found != c.entries.end()) return found->second;
  // Emptied all at once rather than tracking use: the limit only bounds memory.
  if (c.entries.size() >= kTextureCacheLimit) c.entries.clear();
  TextureMarks marks = textureFill(shape, kind, size, density, seed, light, angle);
  c.entries.emplace(key, marks);
  return marks;
}

std::size_t textureCacheEntries() {
  TextureCache& c = textureCache();
  std::lock_guard<std::mutex> lock(c.mutex);
  return c.entries.size();
}

}  // namespace sl
