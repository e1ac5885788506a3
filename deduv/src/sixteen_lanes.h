#pragma once
// Sixteen float lanes in 64-byte vectors for the tile and picture run files:
// functions built for AVX-512 (VELLORA_AVX512; no FMA, and the build never
// contracts, so each lane keeps the one-point floats), chosen at run time by
// hasSixteenLanes. GCC on x86-64, as the eight lanes of deduv/lanes.h.
#include "deduv/lanes.h"

#if VELLORA_WIDE_LANES
#define VELLORA_SIXTEEN_LANES 1
#define VELLORA_AVX512 __attribute__((target("avx512f,avx512bw,avx512dq,avx512vl")))

namespace deduv::lanes {

// Checked once: the loops are picked per run.
inline bool hasSixteenLanes() {
  static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                          __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vl");
  return has;
}

}  // namespace deduv::lanes
#else
#define VELLORA_SIXTEEN_LANES 0
#endif
