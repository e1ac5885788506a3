// Wide marker and chalk strokes: each pixel's winner among the few segments
// that can win in its part of the tile, and its coverage a row at a time.
#include "tile_media.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "film/vector/pixel_paint.h"
#include "tile_field.h"

namespace sl {
namespace {

constexpr int kT = kTileSize;
// The candidates a part keeps; a part with more is cut in four and looked
// up again, and a lone point with more measures every segment.
constexpr int kMost = 48;
// A part with this many candidates or fewer, or this narrow, is not cut.
constexpr int kFewCandidates = 4;
constexpr int kLeastPart = 4;
// A row of a part with more candidates narrows them for runs this long.
constexpr int kRun = 8;

// What distances measured in floats may miss by: added to every bound.
float rounding(float g, float r) { return 2e-4f * (1 + g + 2 * r); }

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

// strokeWinner over every segment of c, in index order.
StrokeWin winnerOfAll(const TileCmd& c, const ShadeInputs& in, float sx, float sy) {
  StrokeWin best;
  std::int32_t idx[64];
  for (std::int32_t from = 0; from < c.fieldSegCount; from += 64) {
    const int n = static_cast<int>(std::min<std::int32_t>(64, c.fieldSegCount - from));
    for (int k = 0; k < n; ++k) idx[k] = c.fieldSegFirst + from + k;
    const StrokeWin w = strokeWinner(c, sx, sy, idx, n, in);
    if (w.g < best.g) best = w;
  }
  return best;
}

struct Part {
  int x0, y0, x1, y1;
};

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

  void put(int i, const StrokeWin& w) {
    g[i] = w.g;
    at[i] = w.at;
    across[i] = w.across;
    total[i] = w.total;
    won[i] = w.index >= 0 ? 1 : 0;
  }
};

// strokeWinner over cand[0..n) for pixels x0..x1-1 of row y, each step over
// all of them, into out: the winner's distance and its place along and
// across the stroke. Inlined into a copy for CPUs with AVX2 (eight pixels a
// step; the same steps, so the same floats) and one for the others.
__attribute__((always_inline)) inline void winnersRow(const MediaPixels& p, Winners& out, int x0, int x1, int y,
                                                      const Candidate* cand, int n) {
  const int m = x1 - x0;
  const int o = y * kT + x0;
  float sx[kT], sy[kT];
  std::copy(p.sx + o, p.sx + o + m, sx);
  std::copy(p.sy + o, p.sy + o + m, sy);
  // The strictly nearest, the first of equals.
  float g[kT];
  int won[kT];
  for (int j = 0; j < m; ++j) {
    g[j] = kNoEdge;
    won[j] = -1;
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
    }
  }
  // The winner's segment at each pixel, then its place along the stroke
  // and across it (as strokeWinner finds them), and the outline's length.
  float wx[kT], wy[kT], wdx[kT], wdy[kT], wlen2[kT], wlen[kT], walong[kT], wtotal[kT];
  for (int j = 0; j < m; ++j) {
    const Candidate& q = cand[won[j] < 0 ? 0 : won[j]];
    wx[j] = q.x0;
    wy[j] = q.y0;
    wdx[j] = q.dx;
    wdy[j] = q.dy;
    wlen2[j] = q.len2;
    wlen[j] = q.len;
    walong[j] = q.along;
    wtotal[j] = q.total;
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

__attribute__((target("avx2"))) void winnersRowAvx2(const MediaPixels& p, Winners& out, int x0, int x1, int y,
                                                    const Candidate* cand, int n) {
  winnersRow(p, out, x0, x1, y, cand, n);
}

void winnersRowPlain(const MediaPixels& p, Winners& out, int x0, int x1, int y, const Candidate* cand, int n) {
  winnersRow(p, out, x0, x1, y, cand, n);
}

// The winners of a tile's pixels, part by part.
struct FindWinners {
  const TileCmd& c;
  const ShadeInputs& in;
  const MediaPixels& p;
  float reach;
  Winners& out;

  void none(const Part& part) const {
    for (int y = part.y0; y < part.y1; ++y)
      for (int x = part.x0; x < part.x1; ++x) out.put(y * kT + x, StrokeWin{});
  }

  // strokeWinner over idx[0..n), or mediaWinner when idx is null, a pixel
  // at a time: for far points, and dashes.
  void eachPixel(const Part& part, const std::int32_t* idx, int n) const {
    for (int y = part.y0; y < part.y1; ++y) {
      for (int x = part.x0; x < part.x1; ++x) {
        const int i = y * kT + x;
        out.put(i, idx ? strokeWinner(c, p.sx[i], p.sy[i], idx, n, in) : mediaWinner(c, in, p.sx[i], p.sy[i]));
      }
    }
  }

  // strokeWinner over idx[0..n) for the pixels of a part, each step over a
  // row of them.
  void rows(const Part& part, const std::int32_t* idx, int n) const {
    if (c.dashOn > 0) return eachPixel(part, idx, n);
    Candidate cand[kMost];
    for (int k = 0; k < n; ++k) {
      const std::size_t si = static_cast<std::size_t>(idx[k]);
      const float* s = in.segs + si * 4;
      Candidate& q = cand[k];
      q.x0 = s[0];
      q.y0 = s[1];
      q.dx = s[2] - s[0];
      q.dy = s[3] - s[1];
      // A point (length² at most 1e-12) measures from its start.
      const float len2 = q.dx * q.dx + q.dy * q.dy;
      q.len2 = len2 > 1e-12f ? len2 : 0.0f;
      q.len = std::sqrt(q.dx * q.dx + q.dy * q.dy);
      q.along = in.segExtra[si * 2];
      q.total = std::max(in.segExtra[si * 2 + 1], 1.0f);
    }
    if (n <= kFewCandidates) {
      for (int y = part.y0; y < part.y1; ++y) row(part.x0, part.x1, y, cand, n);
      return;
    }
    // Each run of a row measures only those of them that can win there: as
    // a part does, from the middle of its sample points.
    float cx[kMost], cy[kMost], cdx[kMost], cdy[kMost], clen2[kMost], d[kMost];
    for (int k = 0; k < n; ++k) {
      cx[k] = cand[k].x0;
      cy[k] = cand[k].y0;
      cdx[k] = cand[k].dx;
      cdy[k] = cand[k].dy;
      clen2[k] = cand[k].len2;
    }
    Candidate some[kMost];
    for (int y = part.y0; y < part.y1; ++y) {
      for (int xa = part.x0; xa < part.x1; xa += kRun) {
        const int xb = std::min(xa + kRun, part.x1), o = y * kT;
        float lx = p.sx[o + xa], hx = lx, ly = p.sy[o + xa], hy = ly;
        for (int x = xa + 1; x < xb; ++x) {
          lx = least(lx, p.sx[o + x]);
          hx = most(hx, p.sx[o + x]);
          ly = least(ly, p.sy[o + x]);
          hy = most(hy, p.sy[o + x]);
        }
        const float qx = 0.5f * (lx + hx), qy = 0.5f * (ly + hy);
        const float r = 0.5f * std::sqrt((hx - lx) * (hx - lx) + (hy - ly) * (hy - ly)) * (1 + 1e-6f);
        float g = std::numeric_limits<float>::infinity();
        for (int k = 0; k < n; ++k) {
          const float t = clen2[k] > 0 ? unit(((qx - cx[k]) * cdx[k] + (qy - cy[k]) * cdy[k]) / clen2[k]) : 0.0f;
          const float ex = cx[k] + cdx[k] * t - qx, ey = cy[k] + cdy[k] * t - qy;
          d[k] = std::sqrt(ex * ex + ey * ey);
        }
        for (int k = 0; k < n; ++k) g = least(g, d[k]);
        const float radius = g + 2 * r + rounding(g, r);
        int m = 0;
        for (int k = 0; k < n; ++k)
          if (d[k] <= radius) some[m++] = cand[k];
        row(xa, xb, y, some, m);
      }
    }
  }

  void row(int x0, int x1, int y, const Candidate* cand, int n) const {
    static const bool wide = __builtin_cpu_supports("avx2");
    if (wide) {
      winnersRowAvx2(p, out, x0, x1, y, cand, n);
    } else {
      winnersRowPlain(p, out, x0, x1, y, cand, n);
    }
  }

  void quarters(const Part& part, const std::int32_t* idx, int n) const {
    const int mx = (part.x0 + part.x1 + 1) / 2, my = (part.y0 + part.y1 + 1) / 2;
    const Part q[4] = {{part.x0, part.y0, mx, my}, {mx, part.y0, part.x1, my}, {part.x0, my, mx, part.y1},
                       {mx, my, part.x1, part.y1}};
    for (const Part& each : q)
      if (each.x0 < each.x1 && each.y0 < each.y1) find(each, idx, n);
  }

  // The winners of the pixels of part, which are all among idx[0..n)
  // (every segment when idx is null).
  void find(const Part& part, const std::int32_t* idx, int n) const {
    // The box of the part's sample points, column by column and then
    // across: its middle and half diagonal. A point far off or NaN leaves
    // the column's flag set.
    float lx = 0, ly = 0, hx = 0, hy = 0;
    bool finite = true;
    {
      const int w = part.x1 - part.x0;
      float clx[kT] = {}, chx[kT] = {}, cly[kT] = {}, chy[kT] = {};
      int off[kT];
      for (int j = 0; j < w; ++j) {
        clx[j] = chx[j] = p.sx[part.y0 * kT + part.x0 + j];
        cly[j] = chy[j] = p.sy[part.y0 * kT + part.x0 + j];
        off[j] = 0;
      }
      for (int y = part.y0; y < part.y1; ++y) {
        const float* a = p.sx + y * kT + part.x0;
        const float* b = p.sy + y * kT + part.x0;
        for (int j = 0; j < w; ++j) {
          clx[j] = least(clx[j], a[j]);
          chx[j] = most(chx[j], a[j]);
          cly[j] = least(cly[j], b[j]);
          chy[j] = most(chy[j], b[j]);
          off[j] |= static_cast<int>(!(a[j] > -1e7f && a[j] < 1e7f && b[j] > -1e7f && b[j] < 1e7f));
        }
      }
      lx = clx[0];
      hx = chx[0];
      ly = cly[0];
      hy = chy[0];
      for (int j = 0; j < w; ++j) {
        lx = least(lx, clx[j]);
        hx = most(hx, chx[j]);
        ly = least(ly, cly[j]);
        hy = most(hy, chy[j]);
        finite = finite && off[j] == 0;
      }
    }
    const float qx = 0.5f * (lx + hx), qy = 0.5f * (ly + hy);
    const float r = 0.5f * std::hypot(hx - lx, hy - ly) * (1 + 1e-6f);
    const bool lone = part.x1 - part.x0 == 1 && part.y1 - part.y0 == 1;
    // Far or broken points are measured a pixel at a time.
    if (!finite || (lone && !idx)) return eachPixel(part, idx, n);
    // The segments nearest the middle, at g: every pixel's winner lies
    // within g + 2r of the middle.
    float g;
    float near[kMost];
    if (!idx) {
      const FieldNear f = fieldNearest(c, in, qx, qy);
      if (f.index < 0) return none(part);
      g = f.distance;
    } else {
      g = std::numeric_limits<float>::infinity();
      for (int k = 0; k < n; ++k) {
        near[k] = fieldDistance(c, in, idx[k], qx, qy);
        g = least(g, near[k]);
      }
    }
    if (g - r > reach + rounding(g, r)) return none(part);
    const float radius = g + 2 * r + rounding(g, r);
    std::int32_t kept[kMost];
    int m = 0;
    if (!idx) {
      if (!fieldWithin(c, in, qx, qy, radius, kMost, kept, m)) return quarters(part, nullptr, 0);
    } else {
      for (int k = 0; k < n; ++k)
        if (near[k] <= radius) kept[m++] = idx[k];
    }
    if (m <= kFewCandidates || std::max(part.x1 - part.x0, part.y1 - part.y0) <= kLeastPart)
      return rows(part, kept, m);
    quarters(part, kept, m);
  }
};

// strokeAlongNoise, strokeRamp and strokeCoverageAt over the pixels x0..x1-1
// of row y of a tile, each step over all of them (in two copies, as
// winnersRow).
__attribute__((always_inline)) inline void coverageSteps(const TileCmd& c, const MediaPixels& p, const Winners& wins,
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
  for (int j = 0; j < m; ++j) {
    u[j] = 0.012f * at[j] + s;
    v[j] = 3;
  }
  valueNoiseRow(u, v, pressure, m);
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

__attribute__((target("avx2"))) void coverageRowAvx2(const TileCmd& c, const MediaPixels& p, const Winners& wins,
                                                     int X0, int Y0, int x0, int x1, int y, float* cov) {
  coverageSteps(c, p, wins, X0, Y0, x0, x1, y, cov);
}

void coverageRowPlain(const TileCmd& c, const MediaPixels& p, const Winners& wins, int X0, int Y0, int x0, int x1,
                      int y, float* cov) {
  coverageSteps(c, p, wins, X0, Y0, x0, x1, y, cov);
}

}  // namespace

bool mediaStroke(const TileCmd& c) {
  return c.stroke != 0 && c.fieldStep > 0 && c.aliased <= 0.5f && c.strokeStyle > 1.5f;
}

float mediaInkReach(const TileCmd& c) {
  // The widest the pen's width noise and the medium make the line: a
  // marker's ends swell by up to 0.9 p1, chalk wobbles by 15%; chalk's dust
  // falls up to 2.6 w + 2 from the line.
  float w = c.halfWidth * (1 + 0.8f * std::max(c.penB, 0.0f));
  if (c.strokeStyle < 2.5f) {
    w *= 1 + 0.9f * std::max(c.styleParams[1], 0.0f);
  } else {
    w *= 1.15f;
  }
  float reach = c.soft + w;
  if (c.strokeStyle > 2.5f && c.styleParams[3] > 0) reach = std::max(reach, 2.6f * w + 2);
  return reach * 1.01f + 0.01f;
}

StrokeWin mediaWinner(const TileCmd& c, const ShadeInputs& in, float sx, float sy) {
  const FieldNear near = fieldNearest(c, in, sx, sy);
  if (near.index < 0) return {};
  // Those as near as rounding lets the tree's measure tell, for
  // strokeWinner's own to choose from.
  std::int32_t idx[kMost];
  int n = 0;
  if (!fieldWithin(c, in, sx, sy, near.distance + rounding(near.distance, 0), kMost, idx, n))
    return winnerOfAll(c, in, sx, sy);
  return strokeWinner(c, sx, sy, idx, n, in);
}

void mediaTileCoverage(const TileCmd& c, const ShadeInputs& in, int tx, int ty, int x0, int y0, int x1, int y1,
                       const MediaPixels& p, float* cov) {
  if (x0 >= x1 || y0 >= y1) return;
  Winners wins;
  const FindWinners find{c, in, p, mediaInkReach(c), wins};
  find.find({x0, y0, x1, y1}, nullptr, 0);
  static const bool wide = __builtin_cpu_supports("avx2");
  for (int y = y0; y < y1; ++y) {
    if (wide) {
      coverageRowAvx2(c, p, wins, tx * kT, ty * kT, x0, x1, y, cov);
    } else {
      coverageRowPlain(c, p, wins, tx * kT, ty * kT, x0, x1, y, cov);
    }
  }
}

}  // namespace sl
