// The blur pass tap by tap over runs of a row: for each tap in order, its
// weighted texel is added to every pixel of the run. A pixel's sum sees the
// same products in the same order as in blurPixelWith, but the loop over the
// run's pixels is plain float arithmetic on contiguous memory, which
// vectorises; clamping is needed only for the few pixels near the window's
// edges.
#include "deduv/blur_rows.h"

#include <algorithm>

#include "deduv/blur_pixel.h"
#include "deduv/hd.h"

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

// sum[0 .. 4 n) += w * row[0 .. 4 n): one tap for n pixels whose texels lie side by side.
VELLORA_INLINE void addTap(float* __restrict sum, const float* __restrict row, float w, int32_t n) {
  for (int32_t k = 0; k < 4 * n; ++k) sum[k] += w * row[k];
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
    for (int32_t i = -R; i <= R; ++i) {
      const float w = p.weights[i + R];
      const int32_t ty = clampIndex(y + i, win.y0, win.y1 - 1) - win.y0;
      const float* row = p.src + std::ptrdiff_t(ty) * win.stride;
      if (inside) {
        addTap(sum, row + std::ptrdiff_t(xa - win.x0) * 4, w, n);
      } else {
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
    for (int32_t i = -R; i <= R; ++i) {
      const float w = p.weights[i + R];
      for (int32_t x = xa; x < ia; ++x) {
        const float* t = row + std::ptrdiff_t(clampIndex(x + i, win.x0, win.x1 - 1) - win.x0) * 4;
        for (int k = 0; k < 4; ++k) sum[4 * (x - xa) + k] += w * t[k];
      }
      if (ib > ia) addTap(sum + 4 * (ia - xa), row + std::ptrdiff_t(ia + i - win.x0) * 4, w, ib - ia);
      for (int32_t x = ib; x < xb; ++x) {
        const float* t = row + std::ptrdiff_t(clampIndex(x + i, win.x0, win.x1 - 1) - win.x0) * 4;
        for (int k = 0; k < 4; ++k) sum[4 * (x - xa) + k] += w * t[k];
      }
    }
  }
  const bool vignette = blur.vertical != 0 && blur.vignette > 0.0f;
  for (int32_t j = 0; j < n; ++j) {
    const float* s = sum + 4 * j;
    Rgba c{s[0] * p.n, s[1] * p.n, s[2] * p.n, s[3] * p.n};
    if (vignette) {
      const int32_t x = xa + j;
      c = applyVignette(c, float(x) + 0.5f - blur.width / 2.0f, float(y) + 0.5f - blur.height / 2.0f, blur.width,
                        blur.height, blur.vignette, blur.vignetteSoftness);
    }
    out[4 * j] = c.r;
    out[4 * j + 1] = c.g;
    out[4 * j + 2] = c.b;
    out[4 * j + 3] = c.a;
  }
}

}  // namespace

void blurRows(const pk::BlurU& blur, const float* weights, const float* src, const pk::ImgDesc& win,
              const RenderRect& rect, int32_t y0, int32_t y1, float* dst, std::ptrdiff_t dstStride) {
  const int32_t R = std::max(blur.radius, 0);
  float total = 0.0f;
  for (int32_t i = -R; i <= R; ++i) total += weights[i + R];
  const Pass p{&blur, weights, 1.0f / total, src, win};
  for (int32_t y = y0; y < y1; ++y) {
    float* row = dst + std::ptrdiff_t(y - rect.y0) * dstStride;
    for (int32_t x = rect.x0; x < rect.x1; x += kRun) {
      const int32_t xb = std::min(rect.x1, x + kRun);
      blurRun(p, y, x, xb, row + std::ptrdiff_t(x - rect.x0) * 4);
    }
  }
}

}  // namespace deduv
