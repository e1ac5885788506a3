// CPU rows of the screen key and its matte erode (GPU twin: gpu/src/keyer.cu).
#include <cstdlib>
#include <vector>

#include "deduv/element_passes.h"
#include "deduv/keyer_pixel.h"
#include "deduv/worker_pool.h"

namespace deduv {

void shrinkGrowMatte(float* pixels, int32_t width, int32_t height, int32_t n, WorkerPool& pool) {
  if (n == 0 || width < 1 || height < 1) return;
  const bool grow = n > 0;
  const int32_t r = std::abs(n);
  const size_t count = size_t(width) * size_t(height);
  std::vector<float> alpha(count), temp(count);
  for (size_t i = 0; i < count; ++i) alpha[i] = pixels[i * 4 + 3];
  pool.parallelFor(0, height, [&](int32_t lo, int32_t hi) {
    for (int32_t y = lo; y < hi; ++y) {
      const float* row = alpha.data() + size_t(y) * size_t(width);
      float* out = temp.data() + size_t(y) * size_t(width);
      for (int32_t x = 0; x < width; ++x) out[x] = erodeRowValue(row, width, x, r, grow);
    }
  });
  pool.parallelFor(0, height, [&](int32_t lo, int32_t hi) {
    for (int32_t y = lo; y < hi; ++y) {
      float* p = pixels + size_t(y) * size_t(width) * 4;
      for (int32_t x = 0; x < width; ++x, p += 4) erodeColumnPixel(temp.data(), width, height, x, y, r, grow, p);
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
      for (int32_t x = 0; x < width; ++x) keyPixel(u, in + size_t(x) * 4, out + size_t(x) * 4);
    }
  });
  if (u.enabled != 0 && u.erodePixels != 0) shrinkGrowMatte(dst, width, height, u.erodePixels, pool);
}

}  // namespace deduv
