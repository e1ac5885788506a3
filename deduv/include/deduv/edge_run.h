#pragma once
// The curve edge's noise and a piece's edge distance over many points at
// once, for the CPU's row loops: four to sixteen points a step, each one the
// floats of edgeCurve, edgeCurvePair and pieceEdgeDistance (piece_edges.h)
// at that point, bit for bit.
#include <stdint.h>

#include "deduv/scene_blocks.h"

namespace deduv {

// out[i] = edgeCurve(x[i], y[i], seed, octaves, amplitude) for i < n.
void edgeCurveRun(const float* x, const float* y, int32_t n, uint32_t seed, float octaves, float amplitude,
                  float* out);

// out[i] = edgeCurvePair(x[i], y[i], seed, octaves, fewerOctaves, amplitude, fewer[i]) for i < n.
void edgeCurvePairRun(const float* x, const float* y, int32_t n, uint32_t seed, float octaves, float fewerOctaves,
                      float amplitude, float* out, float* fewer);

// edgeCurvePairRun four points a step (lanes 4) or at the widest lanes the
// CPU has up to lanes (8 or 16); every width gives the same floats.
void edgeCurvePairRunLanes(int32_t lanes, const float* x, const float* y, int32_t n, uint32_t seed, float octaves,
                           float fewerOctaves, float amplitude, float* out, float* fewer);

// d[i] = pieceEdgeDistance(p, field, od, lx[i], ly[i], shade[i]) for i < n;
// a null shade takes the distance alone (the shade-free form).
void pieceEdgeDistanceRun(const pk::PieceU& p, const float* field, const pk::OutlineDesc& od, const float* lx,
                          const float* ly, int32_t n, float* d, float* shade);

// pieceEdgeDistanceRun four points a step (lanes 4) or at the widest lanes
// the CPU has up to lanes (8 or 16); every width gives the same floats.
void pieceEdgeDistanceRunLanes(int32_t lanes, const pk::PieceU& p, const float* field, const pk::OutlineDesc& od,
                               const float* lx, const float* ly, int32_t n, float* d, float* shade);

// The widest lanes the runs take on this CPU (4, 8 or 16).
int32_t edgeRunWidestLanes();

}  // namespace deduv
