/*
 * Finds built-in sounds by name, renders them from their row's generator and hands them out as
 * tracks with the same samples left and right. Each rendered sound stays in a map shared by the
 * whole process, so a later request for that name only copies it. One mutex guards the map.
 */
#include "film/sound/builtin_sounds.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace sl {
namespace {

using Buffer = std::shared_ptr<const std::vector<float>>;

struct Cache {
  std::mutex mutex;
  std::map<std::string, Buffer, std::less<>> sounds;
  std::atomic<std::uint64_t> renders{0};
};

Cache& cache() {
  static Cache c;
  return c;
}

}  // namespace

const BuiltinSoundRow* findBuiltinSound(std::string_view name) {
  for (const BuiltinSoundRow& row : builtinSoundRows())
    if (name == row.name) return &row;
  return nullptr;
}

std::vector<float> renderBuiltinSound(const BuiltinSoundRow& row) {
  std::vector<float> samples = silentSamples(row.duration);
  row.generator(samples);
  fadeEdges(samples, 0.002, 0.012);
  // Measured after the fades, so they can't lower the final level. A peak of 0.8 gives k = 0.625
  // and lands on 0.5; a silent render is left alone rather than divided by almost nothing.
  float peak = 0;
  for (float s : samples) peak = std::max(peak, std::fabs(s));
  if (peak > 1e-9f) {
    const float k = 0.5f / peak;
    for (float& s : samples) s *= k;
  }
  return samples;
}

bool builtinSoundSamples(std::string_view name, SoundTrack& track) {
  const BuiltinSoundRow* row = findBuiltinSound(name);
  if (!row) return false;
  Cache& c = cache();
  Buffer buffer;
  {
    std::lock_guard<std::mutex> lock(c.mutex);
    if (auto it = c.sounds.find(name); it != c.sounds.end()) buffer = it->second;
  }
  if (!buffer) {
    // Rendered outside the lock: a request for another sound never waits on this one.
    buffer = std::make_shared<const std::vector<float>>(renderBuiltinSound(*row));
    c.renders.fetch_add(1, std::memory_order_relaxed);
    std::lock_guard<std::mutex> lock(c.mutex);
    // Two threads that miss the same name together both render and both count; the later store
    // replaces the earlier, while each keeps its own buffer alive.
    c.sounds[std::string(name)] = buffer;
  }
  track.rate = kSoundRate;
  track.left = *buffer;
  track.right = *buffer;
  return true;
}

std::uint64_t builtinSoundRenders() { return cache().renders.load(std::memory_order_relaxed); }

}  // namespace sl
