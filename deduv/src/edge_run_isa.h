#pragma once
// The curve edge's noise and the piece's edge run built for AVX2 and for
// AVX-512, each in a file of its own (edge_run_avx2.cpp, edge_run_avx512.cpp)
// so they compile in parallel; edge_run_cpu.cpp picks one by what the CPU
// has. What they share with it: the octaves' table and how a call's
// octaves are worked out.
#include <stdint.h>

#include "deduv/edge_run.h"
#include "deduv/lanes.h"
#include "edge_shape_lanes.h"

namespace deduv::edge_isa {

// One octave of edgeCurve: what gradientNoise3 and edgeCurveTerm take from
// the octave alone, and the fades of the two sums (0 where a sum skips it).
struct Octave {
  float scale, weight2, dx, dy;  // scale, twice the weight, 31.7 i, 17.3 i
  float fz, fz1, sz;            // z's fraction, that minus 1, its fade
  uint32_t hz0, hz1;            // z's and the seed's share of the hashes, after their first step
  float fade, fadeFewer;
  bool inSum, inFewer;
};

// The octaves edgeCurvePair(x, y, seed, octaves, fewerOctaves, ...) runs;
// fewerOctaves = octaves gives edgeCurve's. Returns how many (out holds 10).
int32_t curveOctaves(uint32_t seed, float octaves, float fewerOctaves, Octave* out);

#if VELLORA_WIDE_LANES
// Eight points a step, for the CPUs with AVX2 (its loads of 32 bytes; no
// FMA, so the same floats as four).
void curveSumsWide(const float* x, const float* y, int32_t n, const Octave* oct, int32_t count, float amplitude,
                   float* out, float* fewer);
void edgeRunWide(const pk::PieceU& p, const float* field, const pk::OutlineDesc& od, const float* lx,
                 const float* ly, int32_t n, float* d, float* shade);
#endif

#if VELLORA_EDGE_512
// Sixteen points a step, for the CPUs with AVX-512.
void curveSums512(const float* x, const float* y, int32_t n, const Octave* oct, int32_t count, float amplitude,
                  float* out, float* fewer);
void edgeRun512(const pk::PieceU& p, const float* field, const pk::OutlineDesc& od, const float* lx,
                const float* ly, int32_t n, float* d, float* shade);
#endif

}  // namespace deduv::edge_isa
