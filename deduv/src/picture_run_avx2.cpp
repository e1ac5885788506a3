// The picture runs eight points a step, for the CPUs with AVX2:
// picture_lanes.h built for AVX2.
#include "picture_run_isa.h"

#if VELLORA_WIDE_LANES

namespace deduv::picture_isa {
namespace {

#pragma GCC push_options
#pragma GCC target("avx2")
namespace wide {
#include "picture_lanes.h"
}  // namespace wide
#pragma GCC pop_options

}  // namespace

VELLORA_AVX2 void footprintRunsWide(int32_t nx, int32_t ny, const void* pixels, const pk::PicDesc& pic,
                                    const float* x, const float* y, int32_t n, const PictureFootprint& f,
                                    Rgba* out) {
  wide::footprintLaneRuns<8>(nx, ny, pixels, pic, x, y, n, f, out);
}

VELLORA_AVX2 void bilinearRunWide(const void* pixels, const pk::PicDesc& pic, const float* x, const float* y,
                                  int32_t n, Rgba* out) {
  wide::bilinearRun<8>(pixels, pic, x, y, n, out);
}

}  // namespace deduv::picture_isa

#endif
