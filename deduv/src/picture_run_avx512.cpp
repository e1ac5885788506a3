// The picture runs sixteen points a step, for the CPUs with
// AVX-512: picture_lanes.h built for AVX-512.
#include "picture_run_isa.h"

#if VELLORA_SIXTEEN_LANES

namespace deduv::picture_isa {
namespace {

#pragma GCC push_options
#pragma GCC target("avx512f,avx512bw,avx512dq,avx512vl")
namespace sixteen {
#include "picture_lanes.h"
}  // namespace sixteen
#pragma GCC pop_options

}  // namespace

VELLORA_AVX512 void footprintRunsSixteen(int32_t nx, int32_t ny, const void* pixels, const pk::PicDesc& pic,
                                    const float* x, const float* y, int32_t n, const PictureFootprint& f,
                                    Rgba* out) {
  sixteen::footprintLaneRuns<16>(nx, ny, pixels, pic, x, y, n, f, out);
}

VELLORA_AVX512 void bilinearRunSixteen(const void* pixels, const pk::PicDesc& pic, const float* x, const float* y,
                                  int32_t n, Rgba* out) {
  sixteen::bilinearRun<16>(pixels, pic, x, y, n, out);
}

}  // namespace deduv::picture_isa

#endif
