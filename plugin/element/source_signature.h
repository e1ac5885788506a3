#pragma once
// A cheap fingerprint of a source frame's pixels: its layout and a sparse
// grid of samples. Changed media or an upstream grade at the same time
// changes it, so frames and outlines made from the old pixels are not reused.
#include <cstdint>

// pixels: host memory, or device memory when gpu is set (sampled on the
// stream, which is then waited for). False when the GPU gather failed.
bool sourceSignature(const float* pixels, int32_t width, int32_t height, int32_t strideFloats, bool gpu, void* stream,
                     uint64_t& signature);
