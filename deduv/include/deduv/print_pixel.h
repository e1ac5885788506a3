/*
 * Reworks one source pixel as layered inks over deduvLinear. For each ink, printPixel samples the
 * source at that ink's shifted position, converts the colour to optical density and has
 * inkCoverage solve for the amount of ink. That coverage then passes through the dot curve, level,
 * mottle and screen steps in that order, each working on the previous result, before it multiplies
 * the running linear colour P. Grain and the strength blend come last, and the source alpha is
 * kept. Randomness comes from hashes of position, seed and ink, so a pixel needs no state from its
 * neighbours.
 */
#pragma once
// One pixel of the print pass: the image separated into up to three inks,
// screened, misregistered and printed back on the deduv. Kernels include
// this too: inline, no allocation, no host-only calls.
#include <stdint.h>

#include <cmath>

#include "deduv/hd.h"
#include "deduv/img_desc.h"
#include "deduv/maths.h"
#include "deduv/noise.h"
#include "deduv/sampling.h"
#include "deduv/scene_blocks.h"

namespace deduv {

// Smooth value noise whose lattice hash takes a ready seed term.
VELLORA_HD inline float latticeNoise(float x, float y, uint32_t seedTerm) {
  const float fi = floorf(x), fj = floorf(y);
  // Unsigned wraparound makes x1 the hash term of cell fi + 1, so adjacent cells share corner
  // values and the noise has no seams, at negative positions too.
  const uint32_t x0 = uint32_t(truncInt(fi)) * 2376512323u, x1 = x0 + 2376512323u;
  const uint32_t y0 = uint32_t(truncInt(fj)) * 3625334849u, y1 = y0 + 3625334849u;
  const float v00 = unitHash(x0 ^ y0 ^ seedTerm), v10 = unitHash(x1 ^ y0 ^ seedTerm);
  const float v01 = unitHash(x0 ^ y1 ^ seedTerm), v11 = unitHash(x1 ^ y1 ^ seedTerm);
  const float sx = smooth3(x - fi), sy = smooth3(y - fj);
  return lerpf(lerpf(v00, v10, sx), lerpf(v01, v11, sx), sy);
}

// Value noise in [0, 1).
VELLORA_HD inline float hashNoise2(float x, float y, int32_t seed) {
  return latticeNoise(x, y, 43915367u - uint32_t(seed) * 887442657u);
}

VELLORA_HD inline float printDecode(float v) { return srgbToLinear(clamp01(v)); }

VELLORA_HD inline float printEncode(float v) {
  return v <= 0.0031308f ? 12.92f * v : 1.055f * powf(v, 1.0f / 2.4f) - 0.055f;
}

// Halftone threshold for a coverage when the dot curve is on.
VELLORA_HD inline float dotCurveThreshold(float I) {
  // Seventeen entries at coverage steps of 1/16. I = 0.3 gives f = 4.8, so the result lies 0.8 of
  // the way from 0.68 to 0.6213, about 0.633.
  const float table[17] = {1.0f,   0.9066f, 0.8223f, 0.7469f, 0.68f,   0.6213f, 0.571f,  0.5296f, 0.5f,
                           0.4704f, 0.429f,  0.3787f, 0.32f,   0.2531f, 0.1777f, 0.0934f, 0.0f};
  const float f = 16.0f * I;
  int32_t i = int32_t(floorf(f));
  // Stopping at 15 keeps i + 1 inside the table; I = 1 still reaches the last entry through a
  // fraction of 1.
  i = i < 0 ? 0 : (i > 15 ? 15 : i);
  return lerpf(table[i], table[i + 1], f - float(i));
}

// Coverage of ink j read from a source sample: the best-fitting subset of
// the inks wins.
VELLORA_HD inline float inkCoverage(const pk::PrintU& pr, int32_t n, int32_t j, const float d[3]) {
  float best = 0.0f;
  float bestResidual = 0.0f;
  bool found = false;
  const int32_t subsets = (1 << n) - 1;
  // Bit i of k puts ink i in the subset: k = 5 means inks 0 and 2, with its 3 x 3 unmixing matrix
  // at float offset 36.
  for (int32_t k = 1; k <= subsets; ++k) {
    const float* u = pr.subsetUnmix + 9 * (k - 1);
    float c[3] = {0.0f, 0.0f, 0.0f};
    bool rejected = false;
    for (int32_t i = 0; i < n; ++i) {
      if (!(k & (1 << i))) continue;
      const float raw = u[3 * i] * d[0] + u[3 * i + 1] * d[1] + u[3 * i + 2] * d[2];
      // A clearly negative coverage rules the subset out; tiny negatives from rounding are clamped
      // to 0 instead.
      if (raw < -1e-4f) rejected = true;
      c[i] = clamp01(raw);
    }
    if (rejected) continue;
    // Measured with the clamped coverages, so a subset needing more than full ink pays for the
    // density it cannot reach.
    float residual = 0.0f;
    for (int32_t ch = 0; ch < 3; ++ch) {
      const float* D = pr.density + 3 * ch;
      const float e = d[ch] - (c[0] * D[0] + c[1] * D[1] + c[2] * D[2]);
      residual += e * e;
    }
    // The strict comparison lets the lower k win ties. If every subset is rejected, the coverage
    // stays 0.
    if (!found || residual < bestResidual) {
      found = true;
      bestResidual = residual;
      best = c[j];
    }
  }
  return best;
}

// Printed colour of integer pixel (x, y) of a source window.
VELLORA_HD inline Rgba printPixel(const pk::PrintU& pr, const float* src, const pk::ImgDesc& win, int32_t x,
                                  int32_t y) {
  const int32_t cx = clampIndex(x, win.x0, win.x1 - 1) - win.x0;
  const int32_t cy = clampIndex(y, win.y0, win.y1 - 1) - win.y0;
  const float* here = src + ptrdiff_t(cy) * win.stride + ptrdiff_t(cx) * 4;
  const float a = here[3];
  const float deduv[3] = {maxf(pr.deduvLinear[0], 0.001f), maxf(pr.deduvLinear[1], 0.001f),
                          maxf(pr.deduvLinear[2], 0.001f)};
  float P[3] = {pr.deduvLinear[0], pr.deduvLinear[1], pr.deduvLinear[2]};
  const float fx = float(x), fy = float(y);
  const int32_t n = pr.inkCount < 0 ? 0 : (pr.inkCount > 3 ? 3 : pr.inkCount);

  for (int32_t j = 0; j < n; ++j) {
    const float sx = minf(maxf(fx + 0.5f + pr.shiftX[j], float(win.x0) + 0.5f), float(win.x1) - 0.5f);
    const float sy = minf(maxf(fy + 0.5f + pr.shiftY[j], float(win.y0) + 0.5f), float(win.y1) - 0.5f);
    const Rgba s = sampleImageBilinear(src, win, sx, sy);
    const float inv = s.a > 1e-4f ? 1.0f / s.a : 0.0f;
    const float rgb[3] = {s.r, s.g, s.b};
    float d[3];
    for (int32_t c = 0; c < 3; ++c) {
      // Lays the sample over deduvLinear in linear light, so a fully transparent sample gets zero
      // density and attracts no ink.
      const float q = (printDecode(rgb[c] * inv) - pr.deduvLinear[c]) * s.a + pr.deduvLinear[c];
      d[c] = maxf(0.0f, -logf(maxf(q, 0.001f) / deduv[c]));
    }
    float I = inkCoverage(pr, n, j, d);

    if (pr.dotCurve > 0.0f) {
      if (I < 0.07f) I = 0.0f;
      else if (I >= pr.dotCurve) I = 1.0f;
    }
    if (pr.levels > 1) {
      const float L = float(pr.levels - 1);
      // With levels = 4, L is 3 and a coverage of 0.4 rounds to 1/3.
      I = floorf(L * I + 0.5f) / L;
    }
    if (pr.mottle > 0.0f) {
      const uint32_t seedTerm = uint32_t(pr.seed) * 1348147347u - uint32_t(j) * 1917131303u - 843527290u;
      const float nv = latticeNoise(0.11f * fx, 0.11f * fy, seedTerm);
      const uint32_t h = (uint32_t(x) * 2376512323u) ^ (uint32_t(y) * 3625334849u) ^
                         (uint32_t(j) * 4152721307u - uint32_t(pr.seed) * 1740918591u - 1730969947u);
      const float speckle = unitHash(h) > 0.93f ? 0.6f : 0.0f;
      I *= 1.0f - (0.35f * nv + speckle) * pr.mottle;
    }
    if (pr.dotSize > 0.0f) {
      const float cs = pr.screenCos[j], sn = pr.screenSin[j];
      const float k = 2.0f * 3.14159265358979f / pr.dotSize;
      const float D = 0.5f + 0.25f * (cosf(k * (cs * fy - sn * fx)) + cosf(k * (sn * fy + cs * fx)));
      // Q is the steepest slope of D per pixel along a screen axis, so the ramp of width 2Q
      // softens dot edges over about two pixels.
      const float Q = 1.5707963267949f / pr.dotSize;
      const float h = pr.dotCurve > 0.0f ? dotCurveThreshold(I) : 1.0f - I;
      // Bare and solid areas skip the ramp: at I = 0 and D = 1 it would still give 0.5 and leave
      // specks.
      if (I <= 0.002f) I = 0.0f;
      else if (I >= 0.998f) I = 1.0f;
      else I = smooth3(clamp01((D - (h - Q)) / (2.0f * Q)));
    }
    P[0] *= (pr.inkR[j] - 1.0f) * I + 1.0f;
    P[1] *= (pr.inkG[j] - 1.0f) * I + 1.0f;
    P[2] *= (pr.inkB[j] - 1.0f) * I + 1.0f;
  }

  if (pr.grain > 0.0f) {
    const float g = (hashNoise2(0.35f * fx, 0.35f * fy, 3 * pr.seed + 11) - 0.5f) * pr.grain * 0.12f + 1.0f;
    P[0] *= g;
    P[1] *= g;
    P[2] *= g;
  }

  const float inv = a > 1e-4f ? 1.0f / a : 0.0f;
  float out[3];
  for (int32_t c = 0; c < 3; ++c) {
    const float u = here[c] * inv;
    // Blends encoded, unpremultiplied values, then multiplies by alpha again; strength 0 returns
    // the source colour, clamped.
    out[c] = clamp01(u + (printEncode(maxf(P[c], 0.0f)) - u) * pr.strength) * a;
  }
  return Rgba{out[0], out[1], out[2], a};
}

}  // namespace deduv
