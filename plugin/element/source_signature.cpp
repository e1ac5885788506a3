#include "element/source_signature.h"

#include <algorithm>
#include <vector>

#include "deduv/maths.h"
#include "deduv/source_sample.h"
#include "gpu/element_units.h"

bool sourceSignature(const float* pixels, int32_t width, int32_t height, int32_t strideFloats, bool gpu, void* stream,
                     uint64_t& signature) {
  const int64_t layout[3] = {width, height, strideFloats};
  signature = deduv::fnv1a64(layout, sizeof layout, deduv::kHashStart);
  if (!pixels || width < 1 || height < 1) return true;
  const int32_t nx = std::min(width, deduv::kSignatureSamples), ny = std::min(height, deduv::kSignatureSamples);
  std::vector<float> samples(size_t(nx) * size_t(ny) * 4);
  if (gpu) {
    if (!deduv::cu::gatherSignatureSamples(stream, pixels, width, height, strideFloats, nx, ny, samples.data()))
      return false;
  } else {
    for (int32_t j = 0; j < ny; ++j)
      for (int32_t i = 0; i < nx; ++i) {
        int32_t x, y;
        deduv::signatureSamplePosition(i, j, width, height, nx, ny, x, y);
        std::copy_n(pixels + int64_t(y) * strideFloats + int64_t(x) * 4, 4,
                    samples.begin() + (int64_t(j) * nx + i) * 4);
      }
  }
  signature = deduv::fnv1a64(samples.data(), samples.size() * sizeof(float), signature);
  return true;
}
