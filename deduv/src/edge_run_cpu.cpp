// The curve edge's octave noise four points a step in 16-byte vectors,
// eight in 32-byte ones where the CPU has AVX2, or sixteen in 64-byte ones
// where it has AVX-512 (gcc/clang vector extensions), each lane the scalar
// gradientNoise3 and edgeCurveTerm operation for operation, so the same floats; what an
// octave does not take from the point (its z, seed and fade) is worked out
// once per call. The piece's edge run takes its shape distances and the
// curve edge's finish at the same widths (edge_shape_lanes.h). Built for
// each instruction set: the eight- and sixteen-lane runs in files of their
// own, this file the four-lane ones and the choice.
#include "deduv/edge_run.h"

#include "edge_noise_lanes.h"
#include "edge_run_isa.h"

namespace deduv {
namespace edge_isa {
namespace {

// What the octaves take from their index alone (scale, weight, offsets, z
// steps and z's share of the hashes), worked out once.
struct OctaveSteps {
  Octave o[10];
  uint32_t zHash[10];
};

const OctaveSteps& octaveSteps() {
  static const OctaveSteps steps = [] {
    OctaveSteps t{};
    float scale = 1.0f, weight = 1.0f;
    for (int32_t i = 0; i <= 9; ++i) {
      const float fi = float(i);
      Octave& o = t.o[i];
      o.scale = scale;
      o.weight2 = 2.0f * weight;
      o.dx = 31.7f * fi;
      o.dy = 17.3f * fi;
      // gradientNoise3's z steps at this octave's z.
      const float z = 0.61f * fi + 0.37f;
      const float fz0 = floorf(z);
      const int32_t iz = truncInt(fz0);
      o.fz = z - fz0;
      o.fz1 = o.fz - 1.0f;
      o.sz = o.fz * o.fz * o.fz * (o.fz * (o.fz * 6.0f - 15.0f) + 10.0f);
      t.zHash[i] = uint32_t(iz) * 1606065995u;
      scale *= 2.0f;
      weight *= 0.5f;
    }
    return t;
  }();
  return steps;
}

}  // namespace

int32_t curveOctaves(uint32_t seed, float octaves, float fewerOctaves, Octave* out) {
  const float n = edgeCurveOctaves(octaves);
  const float m = edgeCurveOctaves(fewerOctaves);
  const OctaveSteps& steps = octaveSteps();
  int32_t count = 0;
  for (int32_t i = 0; (float(i) < n || float(i) < m) && i <= 9; ++i) {
    const float fi = float(i);
    Octave& o = out[count++];
    o = steps.o[i];
    const uint32_t hz0 = (seed + 101u * uint32_t(i)) * 3407524639u - steps.zHash[i] + 43915367u;
    const uint32_t hz1 = hz0 - 1606065995u;
    o.hz0 = hz0 ^ (hz0 >> 15);
    o.hz1 = hz1 ^ (hz1 >> 15);
    o.inSum = fi < n;
    o.inFewer = fi < m;
    o.fade = o.inSum ? minf(1.0f, n - fi) : 0.0f;
    o.fadeFewer = o.inFewer ? minf(1.0f, m - fi) : 0.0f;
  }
  return count;
}

}  // namespace edge_isa

namespace {

using edge_isa::Octave;

// curveSumsN at the widest lanes the CPU has up to lanes (4, 8 or 16).
VELLORA_INLINE void curveSums(const float* x, const float* y, int32_t n, const Octave* oct, int32_t count,
                              float amplitude, float* out, float* fewer, [[maybe_unused]] int32_t lanes = 16) {
#if VELLORA_EDGE_512
  if (lanes >= 16 && edge_lanes::hasEdge512())
    return edge_isa::curveSums512(x, y, n, oct, count, amplitude, out, fewer);
#endif
#if VELLORA_WIDE_LANES
  if (lanes >= 8 && deduv::lanes::hasWideLanes())
    return edge_isa::curveSumsWide(x, y, n, oct, count, amplitude, out, fewer);
#endif
  curveSumsN<4>(x, y, n, oct, count, amplitude, out, fewer);
}

// edgeRun at the widest lanes the CPU has up to lanes (4, 8 or 16).
VELLORA_INLINE void edgeRunLanes(const pk::PieceU& p, const float* field, const pk::OutlineDesc& od,
                                 const float* lx, const float* ly, int32_t n, float* d, float* shade,
                                 [[maybe_unused]] int32_t lanes) {
#if VELLORA_EDGE_512
  if (lanes >= 16 && edge_lanes::hasEdge512()) return edge_isa::edgeRun512(p, field, od, lx, ly, n, d, shade);
#endif
#if VELLORA_WIDE_LANES
  if (lanes >= 8 && deduv::lanes::hasWideLanes()) return edge_isa::edgeRunWide(p, field, od, lx, ly, n, d, shade);
#endif
  edgeRun<4>(p, field, od, lx, ly, n, d, shade);
}

}  // namespace

void edgeCurveRun(const float* x, const float* y, int32_t n, uint32_t seed, float octaves, float amplitude,
                  float* out) {
  Octave oct[10];
  const int32_t count = curveOctaves(seed, octaves, octaves, oct);
  curveSums(x, y, n, oct, count, amplitude, out, nullptr);
}

void edgeCurvePairRun(const float* x, const float* y, int32_t n, uint32_t seed, float octaves, float fewerOctaves,
                      float amplitude, float* out, float* fewer) {
  Octave oct[10];
  const int32_t count = curveOctaves(seed, octaves, fewerOctaves, oct);
  curveSums(x, y, n, oct, count, amplitude, out, fewer);
}

void edgeCurvePairRunLanes(int32_t lanes, const float* x, const float* y, int32_t n, uint32_t seed, float octaves,
                           float fewerOctaves, float amplitude, float* out, float* fewer) {
  Octave oct[10];
  const int32_t count = curveOctaves(seed, octaves, fewerOctaves, oct);
  curveSums(x, y, n, oct, count, amplitude, out, fewer, lanes);
}

void pieceEdgeDistanceRun(const pk::PieceU& p, const float* field, const pk::OutlineDesc& od, const float* lx,
                          const float* ly, int32_t n, float* d, float* shade) {
  edgeRunLanes(p, field, od, lx, ly, n, d, shade, 16);
}

void pieceEdgeDistanceRunLanes(int32_t lanes, const pk::PieceU& p, const float* field, const pk::OutlineDesc& od,
                               const float* lx, const float* ly, int32_t n, float* d, float* shade) {
  edgeRunLanes(p, field, od, lx, ly, n, d, shade, lanes);
}
int32_t edgeRunWidestLanes() {
#if VELLORA_EDGE_512
  if (edge_lanes::hasEdge512()) return 16;
#endif
#if VELLORA_WIDE_LANES
  if (deduv::lanes::hasWideLanes()) return 8;
#endif
  return 4;
}

}  // namespace deduv
