#pragma once
// The element's GPU units: the screen key with its matte erode, the move of
// a finished frame, and the small device-memory steps the element render
// uses. Each mirrors a CPU pass of deduv/element_passes.h pixel for pixel.
// Failures return false (or null) with lastError() naming the step.
#include <cstddef>
#include <cstdint>

#include "deduv/element_blocks.h"

namespace deduv::cu {

// Keys width x height device pixels (rows of srcStride floats) into dst
// (rows of 4 * width floats), erode included; waits for the stream when sync.
bool launchKeyer(void* stream, const pkk::KeyerU& u, const float* src, int32_t width, int32_t height,
                 int32_t srcStride, float* dst, bool sync);
// A device buffer allocated on the stream ("key buffer"), or null.
void* allocKeyBuffer(void* stream, size_t bytes);
// Frees a device buffer on its stream; null is ignored. False when it failed.
bool freeAsync(void* stream, void* pointer);

// Moves the window x0..x1 by y0..y1 of src into dst (same layout: pixel
// (x, y) at (y - y0) * stride + (x - x0) * 4 floats); texels outside the
// window read as transparent.
bool launchElementMove(void* stream, const pka::MoveU& u, const float* src, float* dst, int32_t x0, int32_t y0,
                       int32_t x1, int32_t y1, int32_t stride, bool sync);
// Queues a device-to-device copy.
bool copyOnDevice(void* stream, void* dst, const void* src, size_t bytes);

}  // namespace deduv::cu
