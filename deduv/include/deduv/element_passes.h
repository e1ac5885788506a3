#pragma once
// The element's CPU passes: the screen key with its matte erode, and the
// move of a finished frame. Each runs as parallel-for rows on the worker
// pool over the per-pixel functions the GPU kernels share.
#include <stdint.h>

#include "deduv/element_blocks.h"
#include "deduv/move_pixel.h"

namespace deduv {

class WorkerPool;

// Keys width x height pixels (rows of srcStride floats) into dst (rows of
// 4 * width floats), then shrinks or grows the matte by u.erodePixels.
void keyMatteCpu(const pkk::KeyerU& u, const float* src, int32_t width, int32_t height, int32_t srcStride, float* dst,
                 WorkerPool& pool);

// The square erode (n < 0) or dilate (n > 0) of the packed image's alpha,
// colours scaled where the alpha shrinks.
void shrinkGrowMatte(float* pixels, int32_t width, int32_t height, int32_t n, WorkerPool& pool);

// Writes every pixel of src's window from src moved by u into dst, which
// points at the window's first pixel with rows of dstStride floats; src and
// dst must not overlap.
void moveElementCpu(const pka::MoveU& u, const MoveWindow& src, float* dst, int32_t dstStride, WorkerPool& pool);

}  // namespace deduv
