#pragma once
// The picture runs built for AVX2 and for AVX-512, each in a file of its
// own (picture_run_avx2.cpp, picture_run_avx512.cpp) so they compile in
// parallel; samplePictureRunLanes picks one by what the CPU has.
#include <stdint.h>

#include "deduv/picture_run.h"
#include "picture_point.h"
#include "sixteen_lanes.h"

namespace deduv::picture_isa {

#if VELLORA_WIDE_LANES
// Eight points a step (no FMA: the floats of four).
void footprintRunsWide(int32_t nx, int32_t ny, const void* pixels, const pk::PicDesc& pic, const float* x,
                       const float* y, int32_t n, const PictureFootprint& f, Rgba* out);
void bilinearRunWide(const void* pixels, const pk::PicDesc& pic, const float* x, const float* y, int32_t n,
                     Rgba* out);
#endif

#if VELLORA_SIXTEEN_LANES
// Sixteen points a step (no FMA either).
void footprintRunsSixteen(int32_t nx, int32_t ny, const void* pixels, const pk::PicDesc& pic, const float* x,
                          const float* y, int32_t n, const PictureFootprint& f, Rgba* out);
void bilinearRunSixteen(const void* pixels, const pk::PicDesc& pic, const float* x, const float* y, int32_t n,
                        Rgba* out);
#endif

}  // namespace deduv::picture_isa
