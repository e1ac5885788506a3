#pragma once
// Lattice value noise, one point: the steps pixel_paint.cpp and the AVX2
// row copy (value_noise_avx2.cpp) both run, so both give the same floats.
// Branch-free, so that loops of it vectorise.
#include <cstdint>

namespace sl::noise {

inline constexpr std::uint32_t kStepA = 374761393u, kStepB = 668265263u;

// The lattice value whose hash starts from h = a kStepA + b kStepB (mod 2^32):
// a cell's four corners differ from its first by kStepA, kStepB or both, so
// they take two multiplies between them rather than eight.
inline float latticeFrom(std::uint32_t hv) {
  hv ^= hv >> 13;
  hv *= 1274126177u;
  return static_cast<float>((hv ^ (hv >> 16)) & 0xFFFFFFu) / 16777216.0f;
}

inline float lattice(std::int32_t a, std::int32_t b) {
  return latticeFrom(static_cast<std::uint32_t>(a) * kStepA + static_cast<std::uint32_t>(b) * kStepB);
}

// floor(f) and its lattice index without branches: the index wraps like the
// hash does, and huge or NaN inputs keep f itself with index 0.
inline void latticeFloor(float f, float& fl, std::int32_t& i) {
  const bool fits = f >= -2147483648.0f && f < 2147483648.0f;
  const float fc = fits ? f : 0.0f;
  std::int32_t t = static_cast<std::int32_t>(fc);
  t -= static_cast<float>(t) > fc ? 1 : 0;
  i = fits ? t : 0;
  fl = fits ? static_cast<float>(t) : f;
}

inline float noiseAt(float u, float v) {
  float fi, fj;
  std::int32_t i, j;
  latticeFloor(u, fi, i);
  latticeFloor(v, fj, j);
  const float fu = u - fi, fv = v - fj;
  const std::uint32_t h = static_cast<std::uint32_t>(i) * kStepA + static_cast<std::uint32_t>(j) * kStepB;
  const float c00 = latticeFrom(h), c10 = latticeFrom(h + kStepA), c01 = latticeFrom(h + kStepB),
              c11 = latticeFrom(h + kStepA + kStepB);
  const float su = (3 - 2 * fu) * fu * fu, sv = (3 - 2 * fv) * fv * fv;
  return c00 + (c10 - c00) * su + (c01 - c00) * sv + (c00 - c10 - c01 + c11) * su * sv;
}

// noiseAt(u, j) on a lattice line, j an integer: there the terms that weigh
// the next line are all 0, so it is its first two values' blend alone.
inline float noiseOnLine(float u, std::int32_t j) {
  float fi;
  std::int32_t i;
  latticeFloor(u, fi, i);
  const float fu = u - fi;
  const std::uint32_t h = static_cast<std::uint32_t>(i) * kStepA + static_cast<std::uint32_t>(j) * kStepB;
  const float c00 = latticeFrom(h), c10 = latticeFrom(h + kStepA);
  const float su = (3 - 2 * fu) * fu * fu;
  return c00 + (c10 - c00) * su;
}

// noiseAt over n points, eight at a time: for CPUs with AVX2 (no FMA, so
// the same floats).
void noiseRowAvx2(const float* u, const float* v, float* out, int n);
// noiseOnLine over n points, eight at a time, for CPUs with AVX2.
void noiseOnLineRowAvx2(const float* u, std::int32_t j, float* out, int n);

}  // namespace sl::noise
