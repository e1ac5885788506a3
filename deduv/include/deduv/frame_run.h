#pragma once
// The view, lamp and finish steps of a scene frame over a run of pixels of
// one row, for the CPU's row loops: each pixel the floats viewPoint,
// firstShownPiece, applyLamp and finishFramePixel (scene_pixel.h) give it,
// bit for bit.
#include <stdint.h>

#include "deduv/maths.h"
#include "deduv/scene_blocks.h"

namespace deduv {

// (X[i], Y[i]) = the scene point viewPoint gives output pixel centre
// (x0 + i + 0.5, y + 0.5) through sc's view, for i < n.
void viewRun(const pk::SceneU& sc, int32_t x0, int32_t y, int32_t n, float* X, float* Y);

// first[i] = firstShownPiece(pieces, list, tables, slots, X[i], Y[i], s) for
// i < n, list being the listed piece ids ids[0 .. listed).
void firstShownRun(const pk::PieceU* pieces, const int32_t* ids, int32_t listed, const Tables& tables,
                   const void* const* slots, const float* X, const float* Y, float s, int32_t n, int32_t* first);

// (R[i], G[i], B[i], A[i]) = finishFramePixel(sc, tables, slots,
// applyLamp(sc, X[i], Y[i], c), px, py, dx, dy) of c = (R[i], G[i], B[i],
// A[i]) at output pixel centre (px, py) = (x0 + i + 0.5, y + 0.5), for i < n:
// the run's colours a channel a plane, changed in place.
void finishFrameRun(const pk::SceneU& sc, const Tables& tables, const void* const* slots, const float* X,
                    const float* Y, int32_t x0, int32_t y, int32_t n, float* R, float* G, float* B, float* A);

}  // namespace deduv
