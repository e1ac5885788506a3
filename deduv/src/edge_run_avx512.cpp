// The curve edge's noise and the piece's edge run sixteen points a step,
// for the CPUs with AVX-512.
#include "edge_run_isa.h"

#if VELLORA_EDGE_512

#include "edge_noise_lanes.h"

namespace deduv::edge_isa {

VELLORA_EDGE_AVX512 void curveSums512(const float* x, const float* y, int32_t n, const Octave* oct, int32_t count,
                                float amplitude, float* out, float* fewer) {
  curveSumsN<16>(x, y, n, oct, count, amplitude, out, fewer);
}

VELLORA_EDGE_AVX512 void edgeRun512(const pk::PieceU& p, const float* field, const pk::OutlineDesc& od, const float* lx,
                              const float* ly, int32_t n, float* d, float* shade) {
  edgeRun<16>(p, field, od, lx, ly, n, d, shade);
}

}  // namespace deduv::edge_isa

#endif
