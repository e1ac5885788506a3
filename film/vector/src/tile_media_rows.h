#pragma once
// The row loops of wide marker and chalk strokes (tile_media.cpp): each step
// over a row of pixels together. Built twice, into the copy for CPUs with
// AVX2 (tile_media_avx2.cpp, eight pixels a step) and the one for the
// others; the same steps, so the same floats. The loops live in an unnamed
// namespace so that neither copy's code can stand in for the other's.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "film/vector/pixel_paint.h"
#include "tile_pixel.h"

namespace sl::media {

inline constexpr int kT = kTileSize;

// One candidate segment with what each pixel measures of it taken once.
struct Candidate {
  float x0, y0, dx, dy, len2, len, along, total;
};

// Each pixel's winner as the ramp reads it (kTileSize a row): its distance,
// its place along and across the stroke, its outline's length, and whether
// a segment won at all.
struct Winners {
  float g[kT * kT], at[kT * kT], across[kT * kT], total[kT * kT];
  int won[kT * kT];
};

// The row loops, each in its two copies.
void winnersRowAvx2(const MediaPixels& p, Winners& out, int x0, int x1, int y, const Candidate* cand, int n);
void winnersRowPlain(const MediaPixels& p, Winners& out, int x0, int x1, int y, const Candidate* cand, int n);
void coverageRowAvx2(const TileCmd& c, const MediaPixels& p, const Winners& wins, int X0, int Y0, int x0, int x1,
                     int y, float* cov);
void coverageRowPlain(const TileCmd& c, const MediaPixels& p, const Winners& wins, int X0, int Y0, int x0, int x1,
                      int y, float* cov);

namespace {

// std::clamp(v, 0, 1), written so that row loops of it vectorise.
inline float unit(float v) { return v < 0 ? 0.0f : (1 < v ? 1.0f : v); }
// std::min and std::max with their NaN rule (the first argument when unordered).
inline float least(float a, float b) { return b < a ? b : a; }
inline float most(float a, float b) { return a < b ? b : a; }
// a where c holds, else b; as bits, so that a loop choosing several values
// on one test vectorises.
inline float pick(bool c, float a, float b) {
  const std::uint32_t mask = 0u - static_cast<std::uint32_t>(c);
  return std::bit_cast<float>((std::bit_cast<std::uint32_t>(a) & mask) | (std::bit_cast<std::uint32_t>(b) & ~mask));
}
inline int pick(bool c, int a, int b) {
  const int mask = -static_cast<int>(c);
  return (a & mask) | (b & ~mask);
}

// e^x for x from -87 to 88, to within about an ulp: n = x log2(e) rounded, the
// rest a polynomial, 2^n into the exponent; a loop of it vectorises. (The
// swell it weighs is a part in 1e7 of a pixel's width.)
inline float expAbove87(float x) {
  x = x > -87.0f ? least(x, 88.0f) : -87.0f;  // and any other value within range
  const float n = (x * 1.44269504f + 12582912.0f) - 12582912.0f;
  const float r = (x - n * 0.693145752f) - n * 1.42860677e-6f;
  float e = 1.0f / 720;
  e = e * r + 1.0f / 120;
  e = e * r + 1.0f / 24;
  e = e * r + 1.0f / 6;
  e = e * r + 0.5f;
  e = e * r + 1;
  e = e * r + 1;
  const std::int32_t scale = (static_cast<std::int32_t>(n) + 127) * (1 << 23);
  return e * std::bit_cast<float>(scale);
}

// strokeWinner over cand[0..n) for pixels x0..x1-1 of row y, each step over
// all of them, into out: the winner's distance and its place along and
// across the stroke.
inline void winnersRow(const MediaPixels& p, Winners& out, int x0, int x1, int y,
                                                      const Candidate* cand, int n) {
  const int m = x1 - x0;
  const int o = y * kT + x0;
  float sx[kT], sy[kT];
  std::copy(p.sx + o, p.sx + o + m, sx);
  std::copy(p.sy + o, p.sy + o + m, sy);
  // The strictly nearest, the first of equals, and with it what its place
  // along and across the stroke is measured from (chosen lane by lane as
  // each candidate is measured, rather than looked up after).
  float g[kT], wx[kT], wy[kT], wdx[kT], wdy[kT], wlen2[kT], wlen[kT], walong[kT], wtotal[kT];
  int won[kT];
  {
    // Without candidates no segment wins: the fields below are then not read.
    const Candidate q = n > 0 ? cand[0] : Candidate{0, 0, 0, 0, 0, 0, 0, 1};
    for (int j = 0; j < m; ++j) {
      g[j] = kNoEdge;
      won[j] = -1;
      wx[j] = q.x0;
      wy[j] = q.y0;
      wdx[j] = q.dx;
      wdy[j] = q.dy;
      wlen2[j] = q.len2;
      wlen[j] = q.len;
      walong[j] = q.along;
      wtotal[j] = q.total;
    }
  }
  for (int k = 0; k < n; ++k) {
    const Candidate& q = cand[k];
    const float x0q = q.x0, y0q = q.y0, dx = q.dx, dy = q.dy, len2 = q.len2;
    float t[kT];
    for (int j = 0; j < m; ++j) t[j] = len2 > 0 ? unit(((sx[j] - x0q) * dx + (sy[j] - y0q) * dy) / len2) : 0.0f;
    for (int j = 0; j < m; ++j) {
      const float ex = x0q + dx * t[j] - sx[j], ey = y0q + dy * t[j] - sy[j];
      const float d = std::sqrt(ex * ex + ey * ey);
      const bool nearer = d < g[j];
      g[j] = pick(nearer, d, g[j]);
      won[j] = pick(nearer, k, won[j]);
      wx[j] = pick(nearer, x0q, wx[j]);
      wy[j] = pick(nearer, y0q, wy[j]);
      wdx[j] = pick(nearer, dx, wdx[j]);
      wdy[j] = pick(nearer, dy, wdy[j]);
      wlen2[j] = pick(nearer, len2, wlen2[j]);
      wlen[j] = pick(nearer, q.len, wlen[j]);
      walong[j] = pick(nearer, q.along, walong[j]);
      wtotal[j] = pick(nearer, q.total, wtotal[j]);
    }
  }
  float* at = out.at + o;
  float* across = out.across + o;
  float* total = out.total + o;
  for (int j = 0; j < m; ++j) {
    const float ax = sx[j] - wx[j], ay = sy[j] - wy[j];
    const float t = wlen2[j] > 0 ? unit((ax * wdx[j] + ay * wdy[j]) / wlen2[j]) : 0.0f;
    const float b = wlen[j] > 1e-6f ? (ax * wdy[j] - ay * wdx[j]) / wlen[j] : 0.0f;
    const bool has = won[j] >= 0;
    at[j] = pick(has, wlen[j] * t + walong[j], 0.0f);
    across[j] = pick(has, b, 0.0f);
    total[j] = pick(has, wtotal[j], 1.0f);
  }
  std::copy(g, g + m, out.g + o);
  for (int j = 0; j < m; ++j) out.won[o + j] = won[j] >= 0 ? 1 : 0;
}

// strokeAlongNoise, strokeRamp and strokeCoverageAt over the pixels x0..x1-1
// of row y of a tile, each step over all of them.
inline void coverageSteps(const TileCmd& c, const MediaPixels& p, const Winners& wins,
                                                         int X0, int Y0, int x0, int x1, int y, float* cov) {
  const int m = x1 - x0;
  const int o = y * kT + x0;
  const float* g = wins.g + o;
  const float* at = wins.at + o;
  const float* across = wins.across + o;
  const float* total = wins.total + o;
  const int* won = wins.won + o;
  const float s = c.seedValue;
  const bool marker = c.strokeStyle < 2.5f;
  const float* sp = c.styleParams;
  // The pressure noise and the streak noise.
  float u[kT] = {}, v[kT] = {}, pressure[kT], streak[kT];
  // strokeAlongNoise's pressure noise lies on the lattice line v = 3.
  for (int j = 0; j < m; ++j) u[j] = 0.012f * at[j] + s;
  valueNoiseRowOnLine(u, 3, pressure, m);
  if (sp[2] > 0) {
    for (int j = 0; j < m; ++j) {
      u[j] = marker ? 0.018f * at[j] + s : 0.03f * at[j] + s;
      v[j] = marker ? 0.6f * across[j] + 9 : 0.9f * across[j];
    }
    valueNoiseRow(u, v, streak, m);
  }
  // The ramp: the width, the pen's pressure h and the soft edge.
  float w[kT], h[kT];
  const float hw = c.halfWidth, penB = c.penB, p0 = sp[0];
  const float* width = p.width + o;
  const bool varies = penB > 0;
  for (int j = 0; j < m; ++j) {
    const float wj = pick(varies, hw * ((width[j] - 0.5f) * penB * 1.6f + 1), hw);
    const float a1 = unit(at[j] / (least(0.22f * total[j], 60.0f) + 0.001f));
    const float a2 = unit((total[j] - at[j]) / (least(0.25f * total[j], 70.0f) + 0.001f));
    const float s1 = (3 - 2 * a1) * a1 * a1, s2 = (3 - 2 * a2) * a2 * a2;
    const float P = (pressure[j] * 0.26f + 0.87f) * (s1 * 0.55f + 0.45f) * (s2 * 0.6f + 0.4f);
    const float k = (P - 1) * p0;
    h[j] = pick(won[j] != 0, k + 1, 1.0f);
    w[j] = wj;
  }
  if (marker) {
    // The swell at the ends: exp only where it is above the smallest normal
    // float (strokeRamp leaves out the rest), and 1 at the ends.
    float e1[kT], e2[kT];
    for (int j = 0; j < m; ++j) {
      const float q = 1.6f * w[j] + 1;
      e1[j] = -(total[j] - at[j]) / q;
      e2[j] = -at[j] / q;
    }
    const float p1 = sp[1];
    for (int j = 0; j < m; ++j) {
      // Below -87, beside 1, it is nothing; NaN stays NaN.
      const float a = pick(e1[j] > -87.0f, expAbove87(e1[j]), pick(e1[j] != e1[j], e1[j], 0.0f));
      const float b = pick(e2[j] > -87.0f, expAbove87(e2[j]), pick(e2[j] != e2[j], e2[j], 0.0f));
      w[j] = pick(won[j] != 0, w[j] * ((a + b) * p1 * 0.45f + 1), w[j]);
    }
  } else {
    const float* wobble = p.wobble + o;
    for (int j = 0; j < m; ++j) w[j] = pick(won[j] != 0, w[j] * ((wobble[j] - 0.5f) * 0.3f + 1), w[j]);
  }
  const float soft = c.soft;
  float* out = cov + o;
  for (int j = 0; j < m; ++j) out[j] = unit((soft + w[j] - g[j]) / (2 * soft));
  // The medium's texture over the ramp.
  const float* grain = p.grain + o;
  const float p2 = sp[2], p4 = sp[4], p5 = sp[5];
  if (marker) {
    for (int j = 0; j < m; ++j) out[j] *= (h[j] - 1) * 0.25f + 1;
    if (p2 > 0)
      for (int j = 0; j < m; ++j) out[j] *= 1 - p2 * 0.5f * unit((streak[j] - 0.42f) * 2.4f);
    if (p5 > 0)
      for (int j = 0; j < m; ++j) out[j] *= 1 - p5 * 0.35f * unit((0.4f - grain[j]) * 2.5f);
    return;
  }
  const float* fine = p.fine + o;
  const float depth = 0.5f * p5 + 0.55f;
  for (int j = 0; j < m; ++j) {
    const float i = h[j] * p4 * 1.05f;
    out[j] *= unit((i - (0.5f * fine[j] + 0.5f * grain[j]) * depth) / 0.3f);
  }
  if (p2 > 0)
    for (int j = 0; j < m; ++j) out[j] *= 1 - p2 * 0.45f * unit((streak[j] - 0.45f) * 2.5f);
  if (!(sp[3] > 0)) return;
  // Dust near the line.
  for (int j = 0; j < m; ++j) {
    const float wj = w[j], gj = g[j];
    if (!(gj > wj - 0.5f && gj < 2.6f * wj + 2)) continue;
    const float f = unit(1 - (gj - wj) / (1.6f * wj + 2));
    if (pixelHash((X0 + x0 + j) + 0.5f, (Y0 + y) + 0.5f, s) > 1 - sp[3] * 0.16f * f) out[j] = most(out[j], 0.35f * f);
  }
}

}  // namespace

}  // namespace sl::media
