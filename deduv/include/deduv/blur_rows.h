#pragma once
// The background blur's passes on the CPU: blurPixelWith (blur_pixel.h) with
// a weight table, for every pixel of a run of a row at once.
#include <cstddef>
#include <cstdint>

#include "deduv/image_window.h"
#include "deduv/img_desc.h"
#include "deduv/scene_blocks.h"

namespace deduv {

// One pass of `blur` (its `vertical` picks which) over rows [y0, y1) of rect:
// pixel (x, y) of rect gets blurPixelWith(blur, table, src, win, x, y), with
// table the 2 * radius + 1 weights blurWeights filled, and is written at
// dst + (y - rect.y0) * dstStride + (x - rect.x0) * 4. Every pixel adds the
// same products in the same order as blurPixelWith, so the floats are its.
// The column pass also writes each row to mirror (rect's rows mirrorStride
// floats apart) when it is not null; with stream, both take streaming stores.
void blurRows(const pk::BlurU& blur, const float* weights, const float* src, const pk::ImgDesc& win,
              const RenderRect& rect, int32_t y0, int32_t y1, float* dst, std::ptrdiff_t dstStride,
              float* mirror = nullptr, std::ptrdiff_t mirrorStride = 0, bool stream = false);

}  // namespace deduv
