// The letters passes on the GPU: each kernel is the CPU row loop's body
// (assets/src/letters_render.cpp) with x and y taken from the thread.
#include "deduv/pixel/letters_pixel.h"
#include "gpu/kernel.h"
#include "gpu/letters_kernels.h"

namespace deduv::cu {

VELLORA_KERNEL lettersWordKernel(pk::LettersU u, pk::LettersPics pics, const uint8_t* tileTexels,
                                 const pk::TileDesc* tiles, float* word, float* alpha, int32_t rowLength, int32_t x0,
                                 int32_t y0, int32_t x1, int32_t y1) {
  int32_t x, y;
  if (!windowPixel(x0, y0, x1, y1, x, y)) return;
  const Rgba c = lettersWordPixel(u, pics, tileTexels, tiles, float(x) + 0.5f, float(y) + 0.5f);
  const ptrdiff_t at = ptrdiff_t(y) * rowLength + x;
  float* w = word + at * 4;
  w[0] = c.r;
  w[1] = c.g;
  w[2] = c.b;
  w[3] = c.a;
  alpha[at] = c.a;
}
VELLORA_KERNEL_ENTRY(lettersWordKernel)

// The weights are worked out per thread, normalised as the CPU loop does.
VELLORA_KERNEL lettersBlurKernel(const float* src, float* dst, int32_t width, int32_t height, int32_t vertical,
                                 float sigma, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  int32_t x, y;
  if (!windowPixel(x0, y0, x1, y1, x, y)) return;
  const int32_t r = lettersBlurRadius(sigma);
  float sum = 0.0f;
  for (int32_t k = -r; k <= r; ++k) sum += r > 0 ? lettersBlurWeight(k, sigma) : 1.0f;
  float value = 0.0f;
  if (r <= 0) {
    value = src[ptrdiff_t(y) * width + x];
  } else {
    for (int32_t k = -r; k <= r; ++k) {
      const int32_t sx = vertical ? x : x + k;
      const int32_t sy = vertical ? y + k : y;
      if (sx < 0 || sy < 0 || sx >= width || sy >= height) continue;
      value += lettersBlurWeight(k, sigma) / sum * src[ptrdiff_t(sy) * width + sx];
    }
  }
  dst[ptrdiff_t(y) * width + x] = value;
}
VELLORA_KERNEL_ENTRY(lettersBlurKernel)

VELLORA_KERNEL lettersFinalKernel(pk::LettersU u, const float* word, const float* alpha, int32_t width,
                                  int32_t height, float* out, pk::ImgDesc outDesc, int32_t x0, int32_t y0, int32_t x1,
                                  int32_t y1) {
  int32_t x, y;
  if (!windowPixel(x0, y0, x1, y1, x, y)) return;
  storePixel(out, outDesc, x, y, lettersFinalPixel(u, word, alpha, width, height, float(x) + 0.5f, float(y) + 0.5f));
}
VELLORA_KERNEL_ENTRY(lettersFinalKernel)

}  // namespace deduv::cu
