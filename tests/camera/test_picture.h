#pragma once
// Made pictures for the camera and canvas-move tests: every pixel differs
// from its neighbours, so a shift, a turn or a mix-up of sources shows.
#include <cstdint>
#include <vector>

namespace testpic {

inline uint32_t mix(uint32_t h) {
  h ^= h >> 16;
  h *= 0x7FEB352Du;
  h ^= h >> 15;
  h *= 0x846CA68Bu;
  return h ^ (h >> 16);
}

// Premultiplied RGBA, rows bottom up: a colour ramp under an 8-pixel checker
// with per-pixel grain and alpha between 0.75 and 1. `seed` tells two
// pictures apart (blue-ish odd seeds, yellow-ish even ones).
inline std::vector<float> pixels(int w, int h, uint32_t seed) {
  std::vector<float> px(size_t(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint32_t r = mix(uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u ^ seed * 83492791u);
      const float grain = float(r & 0xFF) / 255.0f;
      const float a = 0.75f + 0.25f * float((r >> 8) & 0xFF) / 255.0f;
      const float cell = ((x / 8 + y / 8) % 2) ? 1.0f : 0.6f;
      float* p = &px[(size_t(y) * w + x) * 4];
      p[0] = a * cell * (0.1f * grain + 0.8f * float(x) / float(w));
      p[1] = a * cell * (0.1f * grain + 0.8f * float(y) / float(h));
      p[2] = a * cell * (seed % 2 ? 0.9f : 0.15f);
      p[3] = a;
    }
  return px;
}

}  // namespace testpic
