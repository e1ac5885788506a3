// The curve edge's noise and the piece's edge run eight points a step, for
// the CPUs with AVX2 (no FMA: the floats of four).
#include "edge_run_isa.h"

#if VELLORA_WIDE_LANES

#include "edge_noise_lanes.h"

namespace deduv::edge_isa {

VELLORA_AVX2 void curveSumsWide(const float* x, const float* y, int32_t n, const Octave* oct, int32_t count,
                                float amplitude, float* out, float* fewer) {
  curveSumsN<8>(x, y, n, oct, count, amplitude, out, fewer);
}

VELLORA_AVX2 void edgeRunWide(const pk::PieceU& p, const float* field, const pk::OutlineDesc& od, const float* lx,
                              const float* ly, int32_t n, float* d, float* shade) {
  edgeRun<8>(p, field, od, lx, ly, n, d, shade);
}

}  // namespace deduv::edge_isa

#endif
