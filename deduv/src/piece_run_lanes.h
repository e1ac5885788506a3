#pragma once
// The per-pixel steps of a run shaded one piece at a time, four reached
// pixels a step in 16-byte vectors: each lane does shadePiece's operations
// (insideRadius, pieceLocal, pieceFrontCover and pieceFrontClose,
// frontSample, shadowUnder, over) in their order, so each pixel gets the
// one-pixel floats. What only the piece decides is worked out once. CPU row
// code only; included by the file whose row loops are cloned for each
// instruction set.
#include <stdint.h>

#include <algorithm>
#include <cstring>

#include "deduv/lanes.h"
#include "deduv/piece_shading.h"
#include "expf_lanes.h"
#include "scene_rows.h"

namespace deduv::rows::piece_lanes {

using namespace lanes;


static_assert(kRun % kLanes == 0, "a run's arrays hold whole vectors");
static_assert(sizeof(Rgba) == sizeof(F4), "a colour moves as one vector");

VELLORA_INLINE F4 load4(const float* p) {
  F4 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
VELLORA_INLINE I4 load4(const int32_t* p) {
  I4 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
VELLORA_INLINE void store4(float* p, F4 v) { std::memcpy(p, &v, sizeof v); }
VELLORA_INLINE void store4(int32_t* p, I4 v) { std::memcpy(p, &v, sizeof v); }

VELLORA_INLINE F4 abs4(F4 x) { return (F4)((U4)x & U4{0x7fffffffu, 0x7fffffffu, 0x7fffffffu, 0x7fffffffu}); }
// clamp01 in each lane (NaN to 0, as there).
VELLORA_INLINE F4 clamp4(F4 x) { return min4(pick(x > splat(0.0f), x, splat(0.0f)), splat(1.0f)); }

// Lane k's bit of a lane mask, for k < 4.
VELLORA_INLINE int32_t laneBits(I4 m) {
#if defined(__SSE2__)
  return _mm_movemask_ps((__m128)m);
#else
  return (m[0] & 1) | (m[1] & 1) << 1 | (m[2] & 1) << 2 | (m[3] & 1) << 3;
#endif
}

// The box around the m >= 1 points (x[j], y[j]) as std::min and std::max
// from the first point on find it: a NaN past the first is passed over, a
// NaN first point stays. Four points a step, each lane and then the lanes
// folded by the same rule.
VELLORA_INLINE void pointBounds(const float* x, const float* y, int32_t m, float& x0, float& x1, float& y0,
                                float& y1) {
  const auto low = [](F4 a, F4 v) VELLORA_LAMBDA_INLINE { return pick(v < a, v, a); };
  const auto high = [](F4 a, F4 v) VELLORA_LAMBDA_INLINE { return pick(a < v, v, a); };
  F4 ax0 = splat(x[0]), ax1 = ax0, ay0 = splat(y[0]), ay1 = ay0;
  int32_t j = 0;
  for (; j + kLanes <= m; j += kLanes) {
    const F4 vx = load4(x + j), vy = load4(y + j);
    ax0 = low(ax0, vx), ax1 = high(ax1, vx);
    ay0 = low(ay0, vy), ay1 = high(ay1, vy);
  }
  x0 = ax0[0], x1 = ax1[0], y0 = ay0[0], y1 = ay1[0];
  for (int32_t l = 1; l < kLanes; ++l) {
    x0 = std::min(x0, ax0[l]), x1 = std::max(x1, ax1[l]);
    y0 = std::min(y0, ay0[l]), y1 = std::max(y1, ay1[l]);
  }
  for (; j < m; ++j) {
    x0 = std::min(x0, x[j]), x1 = std::max(x1, x[j]);
    y0 = std::min(y0, y[j]), y1 = std::max(y1, y[j]);
  }
}

// Four colours, a channel a vector.
struct Colour4 {
  F4 r, g, b, a;
};

// The four colours at c[0 .. 3], a channel a vector; and back.
VELLORA_INLINE Colour4 toChannels(F4 c0, F4 c1, F4 c2, F4 c3) {
  const F4 t0 = __builtin_shufflevector(c0, c1, 0, 4, 1, 5);  // r0 r1 g0 g1
  const F4 t1 = __builtin_shufflevector(c2, c3, 0, 4, 1, 5);  // r2 r3 g2 g3
  const F4 t2 = __builtin_shufflevector(c0, c1, 2, 6, 3, 7);  // b0 b1 a0 a1
  const F4 t3 = __builtin_shufflevector(c2, c3, 2, 6, 3, 7);  // b2 b3 a2 a3
  return Colour4{__builtin_shufflevector(t0, t1, 0, 1, 4, 5), __builtin_shufflevector(t0, t1, 2, 3, 6, 7),
                 __builtin_shufflevector(t2, t3, 0, 1, 4, 5), __builtin_shufflevector(t2, t3, 2, 3, 6, 7)};
}
VELLORA_INLINE void toPixels(const Colour4& c, F4 out[kLanes]) {
  const F4 t0 = __builtin_shufflevector(c.r, c.g, 0, 4, 1, 5);  // r0 g0 r1 g1
  const F4 t1 = __builtin_shufflevector(c.b, c.a, 0, 4, 1, 5);  // b0 a0 b1 a1
  const F4 t2 = __builtin_shufflevector(c.r, c.g, 2, 6, 3, 7);  // r2 g2 r3 g3
  const F4 t3 = __builtin_shufflevector(c.b, c.a, 2, 6, 3, 7);  // b2 a2 b3 a3
  out[0] = __builtin_shufflevector(t0, t1, 0, 1, 4, 5);
  out[1] = __builtin_shufflevector(t0, t1, 2, 3, 6, 7);
  out[2] = __builtin_shufflevector(t2, t3, 0, 1, 4, 5);
  out[3] = __builtin_shufflevector(t2, t3, 2, 3, 6, 7);
}

VELLORA_INLINE F4 loadPixel(const Rgba& c) {
  F4 v;
  std::memcpy(&v, &c, sizeof v);
  return v;
}

// Whether the count ascending places are one block, places[0] and those
// after it (nearly always: a piece's pixels in a run lie side by side), so
// they move without their indices.
VELLORA_INLINE bool oneBlock(const int32_t* places, int32_t count) {
  return count > 0 && places[count - 1] - places[0] == count - 1;
}

// The colours colour[at[j]] of four reached pixels; from at[0] on when the
// four are a block.
VELLORA_INLINE Colour4 gatherColours(const Rgba* colour, const int32_t* at, bool block) {
  if (block) {
    const Rgba* c = colour + at[0];
    return toChannels(loadPixel(c[0]), loadPixel(c[1]), loadPixel(c[2]), loadPixel(c[3]));
  }
  return toChannels(loadPixel(colour[at[0]]), loadPixel(colour[at[1]]), loadPixel(colour[at[2]]),
                    loadPixel(colour[at[3]]));
}

// The first m <= 4 of four colours into colour[at[j]]; four in a block in one move.
VELLORA_INLINE void scatterColours(const Colour4& c, Rgba* colour, const int32_t* at, int32_t m, bool block) {
  F4 px[kLanes];
  toPixels(c, px);
  if (block && m == kLanes) {
    std::memcpy(colour + at[0], px, sizeof px);
    return;
  }
  for (int32_t j = 0; j < m; ++j) std::memcpy(&colour[at[j]], &px[j], sizeof px[j]);
}

// out[places[q]] = in[q] for the count ascending places.
template <class T>
VELLORA_INLINE void scatterPlaces(const T* in, const int32_t* places, int32_t count, T* out) {
  if (oneBlock(places, count)) {
    T* to = out + places[0];
    for (int32_t q = 0; q < count; ++q) to[q] = in[q];
    return;
  }
  for (int32_t q = 0; q < count; ++q) out[places[q]] = in[q];
}

// shadowUnder and over in each lane.
VELLORA_INLINE Colour4 shadowUnder4(const Colour4& u, F4 sa) {
  const F4 k = splat(1.0f) - sa;
  return Colour4{u.r * k, u.g * k, u.b * k, u.a + sa * (splat(1.0f) - u.a)};
}
VELLORA_INLINE Colour4 over4(const Colour4& top, const Colour4& u) {
  const F4 k = splat(1.0f) - top.a;
  return Colour4{top.r + u.r * k, top.g + u.g * k, top.b + u.b * k, top.a + u.a * k};
}

VELLORA_INLINE I4 modest4(F4 x) { return abs4(x) <= splat(1e30f); }

// hidesShadow in each lane.
VELLORA_INLINE I4 hidesShadow4(const Colour4& top, const Colour4& u) {
  const U4 negZero = U4{0x80000000u, 0x80000000u, 0x80000000u, 0x80000000u};
  const I4 plus = ((U4)top.r != negZero) & ((U4)top.g != negZero) & ((U4)top.b != negZero);
  return (top.a == splat(1.0f)) & plus & modest4(u.r) & modest4(u.g) & modest4(u.b) & modest4(u.a);
}

// j + lane in each lane.
VELLORA_INLINE I4 laneIndices(int32_t j) { return I4{j, j, j, j} + I4{0, 1, 2, 3}; }

// Appends the lanes of bits, as (place j + lane, a, b), to places, xs and
// ys at count (places past count up to j + 4 may be written); the new count.
VELLORA_INLINE int32_t appendLanes(int32_t bits, int32_t j, F4 a, F4 b, int32_t* places, float* xs, float* ys,
                                   int32_t count) {
  if (bits == 0xf) {
    store4(places + count, laneIndices(j));
    store4(xs + count, a);
    store4(ys + count, b);
    return count + kLanes;
  }
  if (bits == 0) return count;
  for (int32_t l = 0; l < kLanes; ++l) {
    places[count] = j + l;
    xs[count] = a[l];
    ys[count] = b[l];
    count += bits >> l & 1;
  }
  return count;
}

// What a piece of a run keeps between the lane steps: the pixels it
// reaches (their places in the run, local and shadow points), their fronts
// a field a plane, and the colours under them.
struct ReachRun {
  alignas(64) int32_t at[kRun];  // ascending
  alignas(64) float lx[kRun], ly[kRun], sx[kRun], sy[kRun];
  // The fronts: the edge's shade and coverage, the picture's coverage and
  // its alpha times it, its colour, the tiles' multiplier; then the body.
  alignas(64) float e[kRun], m[kRun], q[kRun], t[kRun], tiles[kRun];
  alignas(64) int32_t empty[kRun];
  Rgba picture[kRun];
  // The local points of the fronts that are not empty, in order.
  alignas(64) float fx[kRun], fy[kRun];
  alignas(64) float br[kRun], bg[kRun], bb[kRun], ba[kRun];
  // Which reached pixels the shadow darkens, by how much; the colours under.
  alignas(64) int32_t shadowed[kRun];
  alignas(64) float sa[kRun];
  alignas(64) float ur[kRun], ug[kRun], ub[kRun], ua[kRun];
};

// Appends lanes `keep` of (i + lane, a[lane] ...) to the reached lists at m.
VELLORA_INLINE int32_t appendReached(ReachRun& r, int32_t m, int32_t i, int32_t keep, F4 lx, F4 ly, F4 sx, F4 sy,
                                     bool shadow) {
  if (keep == 0xf) {
    store4(r.at + m, laneIndices(i));
    store4(r.lx + m, lx);
    store4(r.ly + m, ly);
    if (shadow) {
      store4(r.sx + m, sx);
      store4(r.sy + m, sy);
    }
    return m + kLanes;
  }
  for (int32_t j = 0; j < kLanes; ++j) {
    if (!(keep >> j & 1)) continue;
    r.at[m] = i + j;
    r.lx[m] = lx[j];
    r.ly[m] = ly[j];
    if (shadow) {
      r.sx[m] = sx[j];
      r.sy[m] = sy[j];
    }
    ++m;
  }
  return m;
}

// reachRun with whether the piece casts a shadow and has bounds fixed, so
// its loop tests neither: the whole lane groups, then the last few lanes.
template <bool kShadow, bool kBounded>
VELLORA_INLINE int32_t reachRunOf(const pk::PieceU& p, int32_t k, const float* X, const float* Y, const int32_t* first,
                                  int32_t n, ReachRun& r) {
  const F4 cx = splat(p.cx), cy = splat(p.cy), c = splat(p.cosA), s = splat(p.sinA);
  const F4 r2 = splat(p.radius * p.radius);
  const F4 sdx = splat(p.shadowDx), sdy = splat(p.shadowDy);
  const F4 bw = splat(p.boundHalfW), bh = splat(p.boundHalfH);
  const I4 kk = I4{k, k, k, k};
  int32_t m = 0;
  const auto group = [&](int32_t i, int32_t live) VELLORA_LAMBDA_INLINE {
    const F4 x = load4(X + i), y = load4(Y + i);
    const F4 dx = x - cx, dy = y - cy;
    I4 keep = (dx * dx + dy * dy <= r2) & (kk >= load4(first + i));
    const F4 lx = dx * c + dy * s, ly = dy * c - dx * s;
    if (kBounded) keep &= ~((abs4(lx) > bw) | (abs4(ly) > bh));
    const int32_t bits = laneBits(keep) & live;
    if (bits == 0) return;
    F4 sx = lx, sy = ly;
    if (kShadow) {
      const F4 ex = (x - sdx) - cx, ey = (y - sdy) - cy;
      sx = ex * c + ey * s;
      sy = ey * c - ex * s;
    }
    m = appendReached(r, m, i, bits, lx, ly, sx, sy, kShadow);
  };
  int32_t i = 0;
  for (; i + kLanes <= n; i += kLanes) group(i, 0xf);
  if (i < n) group(i, (1 << (n - i)) - 1);
  return m;
}

// The pixels of the run's n points (X[i], Y[i]) that piece p (entry k of
// the run's list) reaches: at or above the pixel's first shown piece, within
// its radius and bounds. Their local points into r, and with shadow the
// local points of their shadow too (pieceLocal of (X - shadowDx, Y -
// shadowDy)); their number.
VELLORA_INLINE int32_t reachRun(const pk::PieceU& p, int32_t k, const float* X, const float* Y, const int32_t* first,
                                int32_t n, bool shadow, ReachRun& r) {
  const bool bounded = p.boundHalfW > 0.0f;
  if (shadow)
    return bounded ? reachRunOf<true, true>(p, k, X, Y, first, n, r) : reachRunOf<true, false>(p, k, X, Y, first, n, r);
  return bounded ? reachRunOf<false, true>(p, k, X, Y, first, n, r) : reachRunOf<false, false>(p, k, X, Y, first, n, r);
}

// pieceFrontCover at the m reached points, the edge's distances d and
// shades e given: the coverages into r; the points whose picture is read
// (picturePoint's) into u, v and their places into reads; their number.
VELLORA_INLINE int32_t coverRun(const pk::PieceU& p, float px, bool clear, const float* d, const float* e,
                                int32_t m, ReachRun& r, float* u, float* v, int32_t* reads) {
  const bool picture = p.pictureSlot >= 0 && !(p.flags & pk::kPieceNoPicture);
  const bool rounded = p.kind == 2;
  const F4 pxs = splat(px), half = splat(0.5f), zero = splat(0.0f);
  const F4 hw = splat(p.halfW), hh = splat(p.halfH), sx = splat(p.picScaleX), sy = splat(p.picScaleY);
  int32_t count = 0;
  for (int32_t j = 0; j < m; j += kLanes) {
    store4(r.e + j, load4(e + j));
    store4(r.m + j, clamp4(half - load4(d + j) / pxs));
    F4 q = zero;
    if (picture) {
      const F4 lx = load4(r.lx + j), ly = load4(r.ly + j);
      if (rounded) {
        // roundedBoxSdf in each lane.
        const F4 qx = abs4(lx) - hw, qy = abs4(ly) - hh;
        const F4 ox = max4(qx, zero), oy = max4(qy, zero);
        const F4 sdf = sqrt4(ox * ox + oy * oy) + min4(max4(qx, qy), zero);
        q = clamp4(half - sdf / pxs);
      } else {
        q = splat(1.0f);
      }
      const I4 shows = q > zero;
      q = pick(shows, q, zero);
      if (!clear) {
        int32_t bits = laneBits(shows);
        if (j + kLanes > m) bits &= (1 << (m - j)) - 1;
        if (bits != 0) count = appendLanes(bits, j, (lx + hw) * sx, (ly + hh) * sy, reads, u, v, count);
      }
    }
    store4(r.q + j, q);
  }
  return count;
}

// pieceFrontClose at the m reached points, their picture colours in
// r.picture (+0 where none is read); the places of the fronts that are not
// empty into shown and their local points into r.fx, r.fy; their number.
VELLORA_INLINE int32_t closeRun(int32_t m, ReachRun& r, int32_t* shown) {
  int32_t count = 0;
  for (int32_t j = 0; j < m; j += kLanes) {
    const F4 pa = F4{r.picture[j].a, r.picture[j + 1].a, r.picture[j + 2].a, r.picture[j + 3].a};
    const F4 t = load4(r.q + j) * pa;
    store4(r.t + j, t);
    const I4 empty = (load4(r.m + j) <= splat(0.0f)) & (t <= splat(0.0f));
    store4(r.empty + j, empty);
    int32_t bits = laneBits(~empty);
    if (j + kLanes > m) bits &= (1 << (m - j)) - 1;
    count = appendLanes(bits, j, load4(r.lx + j), load4(r.ly + j), shown, r.fx, r.fy, count);
  }
  return count;
}

// frontSample (h 1, the piece's opacity) at the m reached points into the
// body planes; the empty fronts' emptySample.
VELLORA_INLINE void bodyRun(const pk::PieceU& p, int32_t m, ReachRun& r) {
  const bool noDeduv = (p.flags & (pk::kPieceBare | pk::kPieceNoDeduv)) != 0;
  const F4 one = splat(1.0f), o = splat(p.opacity), zero = splat(0.0f);
  const F4 dr = splat(p.deduvR), dg = splat(p.deduvG), db = splat(p.deduvB);
  for (int32_t j = 0; j < m; j += kLanes) {
    const F4 e = load4(r.e + j), cov = load4(r.m + j), q = load4(r.q + j), t = load4(r.t + j);
    const Colour4 pic = toChannels(loadPixel(r.picture[j]), loadPixel(r.picture[j + 1]),
                                   loadPixel(r.picture[j + 2]), loadPixel(r.picture[j + 3]));
    const F4 u = noDeduv ? zero : (one - t) * cov;
    const F4 g = load4(r.tiles + j) * one * o;
    const I4 empty = load4(r.empty + j);
    store4(r.br + j, pick(empty, zero, (e * dr * u + q * pic.r) * g));
    store4(r.bg + j, pick(empty, zero, (e * dg * u + q * pic.g) * g));
    store4(r.bb + j, pick(empty, zero, (e * db * u + q * pic.b) * g));
    store4(r.ba + j, pick(empty, zero, (u + t) * one * o));
  }
}

// The body planes +0 at the m reached points: fronts all empty.
VELLORA_INLINE void emptyBodyRun(int32_t m, ReachRun& r) {
  for (int32_t j = 0; j < m; j += kLanes) {
    store4(r.br + j, splat(0.0f));
    store4(r.bg + j, splat(0.0f));
    store4(r.bb + j, splat(0.0f));
    store4(r.ba + j, splat(0.0f));
  }
}

VELLORA_INLINE Colour4 bodyAt(const ReachRun& r, int32_t j) {
  return Colour4{load4(r.br + j), load4(r.bg + j), load4(r.bb + j), load4(r.ba + j)};
}
VELLORA_INLINE Colour4 underAt(const ReachRun& r, int32_t j) {
  return Colour4{load4(r.ur + j), load4(r.ug + j), load4(r.ub + j), load4(r.ua + j)};
}

// The colours under the m reached pixels into r's planes; the places of
// those whose shadow shows (no hideable front hides it) into shown, with
// their shadow points in sx, sy; their number.
VELLORA_INLINE int32_t shadowedRun(const Rgba* colour, bool hideable, int32_t m, ReachRun& r, float* sx, float* sy,
                                   int32_t* shown) {
  int32_t count = 0;
  const bool block = oneBlock(r.at, m);
  for (int32_t j = 0; j < m; j += kLanes) {
    const Colour4 u = gatherColours(colour, r.at + j, block && j + kLanes <= m);
    store4(r.ur + j, u.r);
    store4(r.ug + j, u.g);
    store4(r.ub + j, u.b);
    store4(r.ua + j, u.a);
    const I4 shows = hideable ? ~hidesShadow4(bodyAt(r, j), u) : I4{-1, -1, -1, -1};
    store4(r.shadowed + j, shows);
    int32_t bits = laneBits(shows);
    if (j + kLanes > m) bits &= (1 << (m - j)) - 1;
    count = appendLanes(bits, j, load4(r.sx + j), load4(r.sy + j), shown, sx, sy, count);
  }
  return count;
}

// shadowAlpha of piece p at the n edge distances d (sigma its softness)
// into r.sa at the places shown (ascending, as shadowedRun lists them): the
// exponents in lanes, their expf over the run (expf_lanes.h, the library's
// bits), then the alphas in lanes.
VELLORA_INLINE void shadowAlphaRun(const pk::PieceU& p, float sigma, const float* d, const int32_t* shown, int32_t n,
                                   ReachRun& r) {
  const F4 k = splat(1.702f), sg = splat(sigma), lo = splat(-30.0f), hi = splat(30.0f);
  const F4 os = splat(p.opacity * p.shadowOpacity), one = splat(1.0f);
  alignas(64) float e[kRun];
  for (int32_t q = 0; q < n; q += kLanes) {
    const F4 z = k * load4(d + q) / sg;
    store4(e + q, pick(z < lo, lo, pick(z > hi, hi, z)));
  }
  expf_lanes::expfRun(e, e, n);
  const bool block = oneBlock(shown, n);
  for (int32_t q = 0; q < n; q += kLanes) {
    const F4 a = os / (one + load4(e + q));
    const int32_t lanes = n - q < kLanes ? n - q : kLanes;
    if (block && lanes == kLanes) {
      store4(r.sa + shown[0] + q, a);
      continue;
    }
    for (int32_t l = 0; l < lanes; ++l) r.sa[shown[q + l]] = a[l];
  }
}

// Each reached pixel's colour: shadowUnder where its shadow shows (alpha
// r.sa), then the body over it, back into colour[at].
VELLORA_INLINE void layRun(Rgba* colour, int32_t m, bool shadow, const ReachRun& r) {
  const bool block = oneBlock(r.at, m);
  for (int32_t j = 0; j < m; j += kLanes) {
    Colour4 u;
    if (shadow) {
      u = underAt(r, j);
      const I4 shows = load4(r.shadowed + j);
      const Colour4 s = shadowUnder4(u, load4(r.sa + j));
      u = Colour4{pick(shows, s.r, u.r), pick(shows, s.g, u.g), pick(shows, s.b, u.b), pick(shows, s.a, u.a)};
    } else {
      u = gatherColours(colour, r.at + j, block && j + kLanes <= m);
    }
    scatterColours(over4(bodyAt(r, j), u), colour, r.at + j, m - j < kLanes ? m - j : kLanes, block);
  }
}

}  // namespace deduv::rows::piece_lanes
