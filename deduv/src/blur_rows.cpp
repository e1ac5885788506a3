// The blur pass over runs of a row: a pixel's sum sees the same products in
// the same order as in blurPixelWith, but eight pixels' sums go through all
// taps at once as plain float arithmetic on contiguous memory, which
// vectorises; clamping is needed only for the few pixels near the window's
// edges.
#include "deduv/blur_rows.h"

#include <algorithm>

#include "deduv/blur_pixel.h"
#include "deduv/hd.h"
#include "deduv/row_copy.h"

namespace deduv {

namespace {

constexpr int32_t kRun = 256;  // pixels per run: its sums stay in the first-level cache

struct Pass {
  const pk::BlurU* blur;
  const float* weights;
  float n;  // 1 / the weights' total, added up in tap order as blurPixelWith does
  const float* src;
  pk::ImgDesc win;
};

#if defined(__GNUC__)
// Eight floats, two pixels: one AVX2 register (two SSE ones in the default build).
typedef float Floats8 __attribute__((vector_size(32)));
// By reference: a vector return value would change the default build's ABI.
VELLORA_INLINE void load8(Floats8& v, const float* p) { __builtin_memcpy(&v, p, sizeof v); }
#endif

// sum[0 .. 4 n) = the taps -R .. R added in order, tap i being weights[i + R]
// times the n pixels side by side at tapRow(i); sum starts at zeros. Eight
// pixels at a time keep their sums in registers across all taps, so a tap
// costs loads only; each float still gets 0 + w * t for every tap in order.
template <class TapRow>
VELLORA_INLINE void sumTaps(float* sum, int32_t n, int32_t R, const float* weights, const TapRow& tapRow) {
  const int32_t floats = 4 * n;
  int32_t k = 0;
#if defined(__GNUC__)
  for (; k + 32 <= floats; k += 32) {
    Floats8 a0 = {}, a1 = {}, a2 = {}, a3 = {};
    for (int32_t i = -R; i <= R; ++i) {
      const Floats8 w = Floats8{} + weights[i + R];
      const float* t = tapRow(i) + k;
      Floats8 t0, t1, t2, t3;
      load8(t0, t);
      load8(t1, t + 8);
      load8(t2, t + 16);
      load8(t3, t + 24);
      a0 += w * t0;
      a1 += w * t1;
      a2 += w * t2;
      a3 += w * t3;
    }
    __builtin_memcpy(sum + k, &a0, sizeof a0);
    __builtin_memcpy(sum + k + 8, &a1, sizeof a1);
    __builtin_memcpy(sum + k + 16, &a2, sizeof a2);
    __builtin_memcpy(sum + k + 24, &a3, sizeof a3);
  }
#endif
  for (int32_t i = -R; i <= R; ++i) {
    const float w = weights[i + R];
    const float* __restrict t = tapRow(i);
    for (int32_t j = k; j < floats; ++j) sum[j] += w * t[j];
  }
}

// Also built for AVX2 (eight floats a step) and picked at load time, as the
// scene's row loops are; sanitizer builds keep one version. No FMA in any.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && !defined(__SANITIZE_THREAD__) && \
    !defined(__SANITIZE_ADDRESS__)
#define VELLORA_BLUR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define VELLORA_BLUR_CLONES
#endif

// The run of pixels [xa, xb) of row y into out (packed RGBA).
VELLORA_BLUR_CLONES void blurRun(const Pass& p, int32_t y, int32_t xa, int32_t xb, float* out) {
  const pk::BlurU& blur = *p.blur;
  const pk::ImgDesc& win = p.win;
  const int32_t n = xb - xa;
  alignas(64) float sum[kRun * 4];
  std::fill(sum, sum + 4 * n, 0.0f);
  const int32_t R = std::max(blur.radius, 0);
  const int32_t cy = clampIndex(y, win.y0, win.y1 - 1) - win.y0;
  if (blur.vertical != 0) {
    // Every pixel of the row reads the same source row for a tap.
    const int32_t c0 = clampIndex(xa, win.x0, win.x1 - 1), c1 = clampIndex(xb - 1, win.x0, win.x1 - 1);
    const bool inside = c0 == xa && c1 == xb - 1;
    const auto rowOf = [&](int32_t i) {
      return p.src + std::ptrdiff_t(clampIndex(y + i, win.y0, win.y1 - 1) - win.y0) * win.stride;
    };
    if (inside) {
      sumTaps(sum, n, R, p.weights, [&](int32_t i) { return rowOf(i) + std::ptrdiff_t(xa - win.x0) * 4; });
    } else {
      for (int32_t i = -R; i <= R; ++i) {
        const float w = p.weights[i + R];
        const float* row = rowOf(i);
        for (int32_t j = 0; j < n; ++j) {
          const float* t = row + std::ptrdiff_t(clampIndex(xa + j, win.x0, win.x1 - 1) - win.x0) * 4;
          for (int k = 0; k < 4; ++k) sum[4 * j + k] += w * t[k];
        }
      }
    }
  } else {
    // Pixels whose every tap lies inside the window read side by side.
    const float* row = p.src + std::ptrdiff_t(cy) * win.stride;
    const int32_t ia = std::clamp(win.x0 + R, xa, xb), ib = std::clamp(win.x1 - R, ia, xb);
    if (ib > ia)
      sumTaps(sum + 4 * (ia - xa), ib - ia, R, p.weights,
              [&](int32_t i) { return row + std::ptrdiff_t(ia + i - win.x0) * 4; });
    for (int32_t i = -R; i <= R; ++i) {
      const float w = p.weights[i + R];
      for (int32_t x = xa; x < ia; ++x) {
        const float* t = row + std::ptrdiff_t(clampIndex(x + i, win.x0, win.x1 - 1) - win.x0) * 4;
        for (int k = 0; k < 4; ++k) sum[4 * (x - xa) + k] += w * t[k];
      }
      for (int32_t x = ib; x < xb; ++x) {
        const float* t = row + std::ptrdiff_t(clampIndex(x + i, win.x0, win.x1 - 1) - win.x0) * 4;
        for (int k = 0; k < 4; ++k) sum[4 * (x - xa) + k] += w * t[k];
      }
    }
  }
  const bool vignette = blur.vertical != 0 && blur.vignette > 0.0f;
  if (!vignette) {
    for (int32_t k = 0; k < 4 * n; ++k) out[k] = sum[k] * p.n;
    return;
  }
  // The vignette's amount for the whole run first: that loop vectorises.
  alignas(64) float k[kRun];
  const float dy = float(y) + 0.5f - blur.height / 2.0f;
  for (int32_t j = 0; j < n; ++j)
    k[j] = vignetteAmount(float(xa + j) + 0.5f - blur.width / 2.0f, dy, blur.width, blur.height, blur.vignette,
                          blur.vignetteSoftness);
  for (int32_t j = 0; j < n; ++j) {
    const float* s = sum + 4 * j;
    const Rgba c = applyVignetteAmount(Rgba{s[0] * p.n, s[1] * p.n, s[2] * p.n, s[3] * p.n}, k[j]);
    out[4 * j] = c.r;
    out[4 * j + 1] = c.g;
    out[4 * j + 2] = c.b;
    out[4 * j + 3] = c.a;
  }
}

}  // namespace

void blurRows(const pk::BlurU& blur, const float* weights, const float* src, const pk::ImgDesc& win,
              const RenderRect& rect, int32_t y0, int32_t y1, float* dst, std::ptrdiff_t dstStride, float* mirror,
              std::ptrdiff_t mirrorStride, bool stream) {
  const int32_t R = std::max(blur.radius, 0);
  float total = 0.0f;
  for (int32_t i = -R; i <= R; ++i) total += weights[i + R];
  const Pass p{&blur, weights, 1.0f / total, src, win};
  if (blur.vertical != 0) {
    // Down each column of runs: a run's taps are rows of the same columns
    // the run above it read, still in this core's second-level cache.
    alignas(64) float res[kRun * 4];
    for (int32_t x = rect.x0; x < rect.x1; x += kRun) {
      const int32_t xb = std::min(rect.x1, x + kRun);
      for (int32_t y = y0; y < y1; ++y) {
        blurRun(p, y, x, xb, res);
        const size_t floats = size_t(xb - x) * 4;
        copyFloats(dst + std::ptrdiff_t(y - rect.y0) * dstStride + std::ptrdiff_t(x - rect.x0) * 4, res, floats,
                   stream);
        if (mirror)
          copyFloats(mirror + std::ptrdiff_t(y - rect.y0) * mirrorStride + std::ptrdiff_t(x - rect.x0) * 4, res,
                     floats, stream);
      }
    }
    if (stream) streamFence();
    return;
  }
  for (int32_t y = y0; y < y1; ++y) {
    float* row = dst + std::ptrdiff_t(y - rect.y0) * dstStride;
    for (int32_t x = rect.x0; x < rect.x1; x += kRun) {
      const int32_t xb = std::min(rect.x1, x + kRun);
      blurRun(p, y, x, xb, row + std::ptrdiff_t(x - rect.x0) * 4);
    }
  }
}

}  // namespace deduv
