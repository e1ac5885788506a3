#pragma once
// The element's CPU passes: the screen key with its matte erode, and the
// move of a finished frame. Each runs as parallel-for rows on the worker
// pool over the per-pixel functions the GPU kernels share.
#include <stdint.h>

#include <vector>

#include "deduv/element_blocks.h"
#include "deduv/frame_hold.h"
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

// A packed copy of a drawn window and, per 8 x 8 block of it, whether any of
// its floats is not zero (NaN counts as not zero).
struct MoveSource {
  static constexpr int32_t kBlock = 8;
  HeldFloats pixels;            // rows of 4 * (x1 - x0) floats (may run on past the last)
  std::vector<uint8_t> blocks;  // rows of blockCols flags
  // Set blocks above and left of each block corner: (blockCols + 1) per row,
  // one more row; the set blocks of any rectangle of blocks in four reads.
  std::vector<int32_t> setBelow;
  int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  int32_t blockCols = 0;

  MoveWindow window() const { return {pixels.data(), x0, y0, x1, y1, 4 * (x1 - x0)}; }
};

// Fills source from rect x0..x1 by y0..y1 (ends exclusive) of an image whose
// pixel (x0, y0) is at pixels, rows of stride floats; the vectors' memory is
// reused.
void copyMoveSource(const float* pixels, int32_t stride, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                    MoveSource& source, WorkerPool& pool);
// The same in two steps, for a caller that writes the pixels itself (a draw
// straight into the copy): sizes source for the rect, its pixels unset; then,
// once they are written, sets the zero-block flags.
// With growOnly the pixels are never shortened (a longer buffer keeps its
// tail): a buffer that trades places with a held frame of another size then
// costs no zero-fill when it grows back.
void shapeMoveSource(int32_t x0, int32_t y0, int32_t x1, int32_t y1, MoveSource& source, bool growOnly = false);
void markMoveSourceBlocks(MoveSource& source, WorkerPool& pool);

// Writes every pixel of the output window ox0..ox1 by oy0..oy1 (dst points at
// its first pixel) from source moved by u; texels outside the source's window
// read as transparent. Runs of a row whose taps reach only zero blocks are
// written transparent, as movePixel gives them. Bit for bit the pixels of
// moveElementCpu over the same window.
void moveElementFromSource(const pka::MoveU& u, const MoveSource& source, int32_t ox0, int32_t oy0, int32_t ox1,
                           int32_t oy1, float* dst, int32_t dstStride, WorkerPool& pool);

}  // namespace deduv
