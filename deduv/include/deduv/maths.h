#pragma once
// Small maths shared by the renderers, the rig and the film engine. Kernels
// include this too: inline, no allocation, no host-only calls.
#include <stddef.h>
#include <stdint.h>

#include <cmath>

#include "deduv/hd.h"

namespace deduv {

struct Rgba {
  float r, g, b, a;
};

// Start value of every hashed key chain (not the usual FNV offset basis).
inline constexpr uint64_t kHashStart = 0x14650FB0739D0383ull;

VELLORA_HD inline float minf(float a, float b) { return a < b ? a : b; }
VELLORA_HD inline float maxf(float a, float b) { return a > b ? a : b; }
// NaN comes out as 0.
VELLORA_HD inline float clamp01(float x) { return minf(x > 0.0f ? x : 0.0f, 1.0f); }
VELLORA_HD inline double clamp01(double x) {
  x = x > 0.0 ? x : 0.0;
  return x < 1.0 ? x : 1.0;
}
// Rounds halves up, unlike roundf.
VELLORA_HD inline float nearest(float v) { return floorf(v + 0.5f); }
VELLORA_HD inline float lerpf(float a, float b, float t) { return a + (b - a) * t; }

// v truncated to an int where it is one, else INT32_MIN: what the CPU's
// conversion gives, and so the lane forms, for a huge or NaN value, without
// the undefined cast. (A GPU's conversion saturates instead; it keeps it.)
VELLORA_HD inline int32_t truncInt(float v) {
#ifdef __CUDA_ARCH__
  return int32_t(v);
#else
  return v >= -2147483648.0f && v < 2147483648.0f ? int32_t(v) : int32_t(-2147483647 - 1);
#endif
}

// The cell holding v for the 3 x 3 cell loops: floor(v) as an int where it
// is one, else INT32_MIN. cellOffset steps from it wrapping, as the cell
// hashes do.
VELLORA_HD inline int32_t cellOf(float v) {
  const float f = floorf(v);
  return f >= -2147483648.0f && f < 2147483648.0f ? int32_t(f) : int32_t(-2147483647 - 1);
}
VELLORA_HD inline int32_t cellOffset(int32_t c, int32_t k) { return int32_t(uint32_t(c) + uint32_t(k)); }

VELLORA_HD inline float smoothstep(float e0, float e1, float x) {
  const float t = clamp01((x - e0) / (e1 - e0));
  return t * t * (3.0f - 2.0f * t);
}

// Signed distance to a box of half sizes hx, hy centred on the origin.
VELLORA_HD inline float roundedBoxSdf(float px, float py, float hx, float hy) {
  const float qx = fabsf(px) - hx;
  const float qy = fabsf(py) - hy;
  const float ox = maxf(qx, 0.0f);
  const float oy = maxf(qy, 0.0f);
  return sqrtf(ox * ox + oy * oy) + minf(maxf(qx, qy), 0.0f);
}

VELLORA_HD inline double easeInOutCubic(double x) {
  x = clamp01(x);
  if (x < 0.5) return 4.0 * x * x * x;
  const double k = 2.0 - 2.0 * x;
  return 1.0 - k * k * k / 2.0;
}

struct View {
  double x = 0.5, y = 0.5;  // frame units
  double zoom = 1.0;
  double rotation = 0.0;    // degrees
};

// A camera move between two views over frames [start, end].
struct ViewMove {
  View from;
  View to;
  int32_t ease = 1;    // non-zero: cubic ease in and out
  double start = 0.0;  // frames
  double end = -1.0;   // below 0: the last frame of the duration
};

VELLORA_HD inline View interpolateView(const ViewMove& move, double t, double duration) {
  double end = move.end;
  if (end < 0.0) end = duration - 1.0 > 1.0 ? duration - 1.0 : 1.0;
  double g = 1.0;
  if (end > move.start) g = clamp01((t - move.start) / (end - move.start));
  if (move.ease != 0) g = easeInOutCubic(g);
  View v;
  v.x = move.from.x + (move.to.x - move.from.x) * g;
  v.y = move.from.y + (move.to.y - move.from.y) * g;
  v.rotation = move.from.rotation + (move.to.rotation - move.from.rotation) * g;
  const double la = log(move.from.zoom > 0.02 ? move.from.zoom : 0.02);
  const double lb = log(move.to.zoom > 0.02 ? move.to.zoom : 0.02);
  v.zoom = exp(la + (lb - la) * g);
  return v;
}

// The fly-through chapter transition: a push past the middle of the move.
VELLORA_HD inline double flyThroughEase(double x) {
  const double c = clamp01((x - 0.45) / 0.55);
  return 0.5 + c - c * c / 2.0;
}
VELLORA_HD inline double flyThroughZoom(double x) {
  const double c = clamp01((x - 0.45) / 0.55);
  return 1.0 + 3.0 * c * c;
}

VELLORA_HD inline float srgbToLinear(float x) {
  if (x <= 0.04045f) return x * 0.07739938f;
  return powf((x + 0.055f) * 0.94786733f, 2.4f);
}

// The first frame of the stop-motion step that holds t; hold counts frames at 30 fps.
VELLORA_HD inline double stopMotionTime(double t, double fps, double hold) {
  double step = floor(hold * fps / 30.0 + 1e-6);
  if (!(step >= 1.0)) step = 1.0;
  return floor(t / step + 1e-9) * step;
}

// Physical scale of crinkle tile i; the bake divides by it.
VELLORA_HD inline double creaseTileScale(int i) {
  if (i <= 5) return 0.14285678177810432;
  if (i == 6) return 0.18984375;
  if (i == 7) return 0.1406257649186257;
  return 0.18978890625;
}

// FNV-1a 64; the start value lets hashes chain over several records.
VELLORA_HD inline uint64_t fnv1a64(const void* bytes, size_t length, uint64_t start) {
  const uint8_t* p = static_cast<const uint8_t*>(bytes);
  uint64_t h = start;
  for (size_t i = 0; i < length; ++i) h = (h ^ p[i]) * 0x100000001B3ull;
  return h;
}

}  // namespace deduv
