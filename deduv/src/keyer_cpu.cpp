// CPU rows of the screen key and its matte erode (GPU twin: gpu/src/keyer.cu).
// The erode's minimum or maximum over a window does not depend on the order
// it is taken in, so the CPU passes use running block extremes (a constant
// cost per pixel whatever the radius) and still give the kernel's floats.
// The eight-lane rows pass 32-byte vectors between inlined helpers of this
// file (keyColour's min and max among them); no call crosses the file, so
// no ABI is at stake.
#if defined(__GNUC__)  // g++ and clang
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "deduv/element_passes.h"
#include "deduv/keyer_pixel.h"
#include "deduv/row_clones.h"
#include "deduv/worker_pool.h"

namespace deduv {

namespace {

// out[i] = the extreme of in[i - r .. i + r] clipped to [0, n), for one line.
// g and h are scratch of n + 2r floats.
void lineExtremes(const float* in, int32_t n, int32_t r, bool grow, float* out, std::vector<float>& g,
                  std::vector<float>& h) {
  const int32_t k = 2 * r + 1;
  const int32_t padded = n + 2 * r;
  const float none = grow ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
  g.resize(size_t(padded));
  h.resize(size_t(padded));
  auto at = [&](int32_t j) { return j >= r && j < r + n ? in[j - r] : none; };
  auto pick = [grow](float a, float b) { return grow ? maxf(a, b) : minf(a, b); };
  for (int32_t j = 0; j < padded; ++j) g[size_t(j)] = j % k == 0 ? at(j) : pick(g[size_t(j - 1)], at(j));
  for (int32_t j = padded - 1; j >= 0; --j)
    h[size_t(j)] = (j % k == k - 1 || j == padded - 1) ? at(j) : pick(h[size_t(j + 1)], at(j));
  // The window of i covers padded [i, i + 2r]: the tail of one block and the head of the next.
  for (int32_t i = 0; i < n; ++i) out[i] = pick(h[size_t(i)], g[size_t(i + 2 * r)]);
}

// keyPixel on eight pixels at once through its colour maths (keyColour):
// each lane gets the operations one pixel's floats get, in the same order
// (the branches on the block's fields are taken once, the per-pixel ones are
// selects), so every output float is keyPixel's. A clear pixel's lanes are
// worked too and then given keyPixel's zeros. Eight RGBA pixels turn into
// four channel vectors and back by shuffles (a 4 x 4 transpose in each half),
// not lane by lane; the lanes then hold the pixels in the order 0 2 4 6 1 3
// 5 7, which the inverse transpose undoes.
typedef float KeyLanes __attribute__((vector_size(32)));
typedef int32_t LaneMask __attribute__((vector_size(32)));
constexpr int32_t kKeyLanes = 8;

// A 4 x 4 transpose within each half of (a, b, c, d); its own inverse.
inline void transpose4(KeyLanes& a, KeyLanes& b, KeyLanes& c, KeyLanes& d) {
  const KeyLanes t0 = __builtin_shufflevector(a, b, 0, 8, 1, 9, 4, 12, 5, 13);
  const KeyLanes t1 = __builtin_shufflevector(c, d, 0, 8, 1, 9, 4, 12, 5, 13);
  const KeyLanes t2 = __builtin_shufflevector(a, b, 2, 10, 3, 11, 6, 14, 7, 15);
  const KeyLanes t3 = __builtin_shufflevector(c, d, 2, 10, 3, 11, 6, 14, 7, 15);
  a = __builtin_shufflevector(t0, t1, 0, 1, 8, 9, 4, 5, 12, 13);
  b = __builtin_shufflevector(t0, t1, 2, 3, 10, 11, 6, 7, 14, 15);
  c = __builtin_shufflevector(t2, t3, 0, 1, 8, 9, 4, 5, 12, 13);
  d = __builtin_shufflevector(t2, t3, 2, 3, 10, 11, 6, 7, 14, 15);
}

// Vectors pass by reference: by value, a vector wider than the default
// build's registers would change the calling convention between clones.
inline void loadLanes(KeyLanes& v, const float* p) { std::memcpy(&v, p, sizeof v); }

inline void storeLanes(float* p, const KeyLanes& v) { std::memcpy(p, &v, sizeof v); }

// Dominant channel, despill and protect fixed at compile time: the block
// copy is given the very values the caller's block has, so keyColour's
// branches are decided before the loop and not once per eight pixels.
template <int32_t kDominant, bool kDespill, bool kProtect>
VELLORA_ROW_CLONES void keyRowOf(const pkk::KeyerU& block, const float* in, float* out, int32_t width) {
  // A copy the stores to out cannot touch: its fields stay in registers.
  pkk::KeyerU u = block;
  u.dominant = kDominant;
  u.despill = kDespill ? 1 : 0;
  if (!kProtect) u.protect = 0.0f;  // keyColour's protect branch reads it only when above 0
  int32_t x = 0;
  const KeyLanes zero = KeyLanes{};
  for (; x + kKeyLanes <= width; x += kKeyLanes) {
    // Two pixels per vector: pixels 0 1, 2 3, 4 5, 6 7.
    const float* p = in + size_t(x) * 4;
    KeyLanes R, G, B, A;
    loadLanes(R, p);
    loadLanes(G, p + 8);
    loadLanes(B, p + 16);
    loadLanes(A, p + 24);
    transpose4(R, G, B, A);
    const KeyLanes r = R / A, g = G / A, b = B / A;
    KeyLanes o[4];
    keyColour(u, r, g, b, A, o);
    // Selected always: four blends cost less than asking whether any lane is clear.
    const LaneMask clear = A <= 0.000001f;
    for (KeyLanes& c : o) c = clear ? zero : c;
    transpose4(o[0], o[1], o[2], o[3]);
    float* q = out + size_t(x) * 4;
    storeLanes(q, o[0]);
    storeLanes(q + 8, o[1]);
    storeLanes(q + 16, o[2]);
    storeLanes(q + 24, o[3]);
  }
  for (; x < width; ++x) keyPixel(u, in + size_t(x) * 4, out + size_t(x) * 4);
}

template <int32_t kDominant>
void keyRowDominant(const pkk::KeyerU& u, const float* in, float* out, int32_t width) {
  if (u.despill != 0)
    (u.protect > 0.0f ? keyRowOf<kDominant, true, true> : keyRowOf<kDominant, true, false>)(u, in, out, width);
  else
    (u.protect > 0.0f ? keyRowOf<kDominant, false, true> : keyRowOf<kDominant, false, false>)(u, in, out, width);
}

void keyRow(const pkk::KeyerU& u, const float* in, float* out, int32_t width) {
  if (u.dominant == 0)
    keyRowDominant<0>(u, in, out, width);
  else if (u.dominant == 2)
    keyRowDominant<2>(u, in, out, width);
  else
    keyRowDominant<1>(u, in, out, width);
}

}  // namespace

void shrinkGrowMatte(float* pixels, int32_t width, int32_t height, int32_t n, WorkerPool& pool) {
  if (n == 0 || width < 1 || height < 1) return;
  const bool grow = n > 0;
  const int32_t r = std::abs(n);
  const size_t count = size_t(width) * size_t(height);
  // The row pass's result, transposed so that both passes run along memory.
  // Every float of both planes is written before it is read: no clearing.
  const std::unique_ptr<float[]> rows(new float[count]), columns(new float[count]);
  pool.parallelFor(0, height, [&](int32_t lo, int32_t hi) {
    std::vector<float> g, h;
    std::vector<float> alpha(static_cast<size_t>(width)), line(static_cast<size_t>(width));
    for (int32_t y = lo; y < hi; ++y) {
      const float* p = pixels + size_t(y) * size_t(width) * 4;
      for (int32_t x = 0; x < width; ++x) alpha[size_t(x)] = p[size_t(x) * 4 + 3];
      lineExtremes(alpha.data(), width, r, grow, line.data(), g, h);
      for (int32_t x = 0; x < width; ++x) rows[size_t(x) * size_t(height) + size_t(y)] = line[size_t(x)];
    }
  });
  pool.parallelFor(0, width, [&](int32_t lo, int32_t hi) {
    std::vector<float> g, h;
    for (int32_t x = lo; x < hi; ++x) {
      const size_t at = size_t(x) * size_t(height);
      lineExtremes(rows.get() + at, height, r, grow, columns.get() + at, g, h);
    }
  });
  pool.parallelFor(0, height, [&](int32_t lo, int32_t hi) {
    for (int32_t y = lo; y < hi; ++y) {
      float* p = pixels + size_t(y) * size_t(width) * 4;
      for (int32_t x = 0; x < width; ++x, p += 4) applyMatteAlpha(columns[size_t(x) * size_t(height) + size_t(y)], p);
    }
  });
}

void keyMatteCpu(const pkk::KeyerU& u, const float* src, int32_t width, int32_t height, int32_t srcStride, float* dst,
                 WorkerPool& pool) {
  if (width < 1 || height < 1) return;
  pool.parallelFor(0, height, [&](int32_t lo, int32_t hi) {
    for (int32_t y = lo; y < hi; ++y) {
      const float* in = src + size_t(y) * size_t(srcStride);
      float* out = dst + size_t(y) * size_t(width) * 4;
      if (u.enabled != 0) {
        keyRow(u, in, out, width);
      } else {
        for (int32_t x = 0; x < width; ++x) keyPixel(u, in + size_t(x) * 4, out + size_t(x) * 4);
      }
    }
  });
  if (u.enabled != 0 && u.erodePixels != 0) shrinkGrowMatte(dst, width, height, u.erodePixels, pool);
}

}  // namespace deduv
