#pragma once
// The colour a run is shaded over kept a channel a plane from the start of
// the run to its store: the steps of a piece that read or change it (the
// colours under the shadow, the shadow and the body laid over) load and
// store channels instead of moving pixels through transposes. Each lane
// does shadowedRun's and layRun's operations (piece_run_lanes.h) in their
// order, so each pixel gets the same floats. CPU row code only.
#include <stdint.h>

#include "piece_run_lanes.h"

namespace deduv::rows::piece_planes {

using namespace lanes;
using piece_lanes::Colour4;
using piece_lanes::ReachRun;

// A run's colours, a channel a plane of kRun floats.
struct Planes {
  float* r;
  float* g;
  float* b;
  float* a;
};

// The colours at places at[0 .. m) (m <= 4) of the planes, four lanes; from
// at[0] on in one load a channel when the four are a block. Lanes past m
// hold +0.
VELLORA_INLINE Colour4 gatherPlanes(const Planes& c, const int32_t* at, int32_t m, bool block) {
  if (block && m == kLanes) {
    const int32_t k = at[0];
    return Colour4{piece_lanes::load4(c.r + k), piece_lanes::load4(c.g + k), piece_lanes::load4(c.b + k),
                   piece_lanes::load4(c.a + k)};
  }
  Colour4 u{splat(0.0f), splat(0.0f), splat(0.0f), splat(0.0f)};
  for (int32_t l = 0; l < m; ++l) {
    const int32_t k = at[l];
    u.r[l] = c.r[k];
    u.g[l] = c.g[k];
    u.b[l] = c.b[k];
    u.a[l] = c.a[k];
  }
  return u;
}

// The first m <= 4 lanes of u into places at[0 ..) of the planes.
VELLORA_INLINE void scatterPlanes(const Colour4& u, const Planes& c, const int32_t* at, int32_t m, bool block) {
  if (block && m == kLanes) {
    const int32_t k = at[0];
    piece_lanes::store4(c.r + k, u.r);
    piece_lanes::store4(c.g + k, u.g);
    piece_lanes::store4(c.b + k, u.b);
    piece_lanes::store4(c.a + k, u.a);
    return;
  }
  for (int32_t l = 0; l < m; ++l) {
    const int32_t k = at[l];
    c.r[k] = u.r[l];
    c.g[k] = u.g[l];
    c.b[k] = u.b[l];
    c.a[k] = u.a[l];
  }
}

// shadowedRun over planes: which of the m reached pixels (places r.at) show
// their shadow (no hideable front hides it), their places into shown and
// their shadow points into sx, sy; their number. The colours under are
// read again when the piece is laid, so they are not kept.
VELLORA_INLINE int32_t shadowedPlanes(const Planes& colour, bool hideable, int32_t m, ReachRun& r, float* sx,
                                      float* sy, int32_t* shown) {
  int32_t count = 0;
  const bool block = piece_lanes::oneBlock(r.at, m);
  for (int32_t j = 0; j < m; j += kLanes) {
    const int32_t live = m - j < kLanes ? m - j : kLanes;
    I4 shows = I4{-1, -1, -1, -1};
    if (hideable)
      shows = ~piece_lanes::hidesShadow4(piece_lanes::bodyAt(r, j), gatherPlanes(colour, r.at + j, live, block));
    piece_lanes::store4(r.shadowed + j, shows);
    int32_t bits = piece_lanes::laneBits(shows);
    if (live < kLanes) bits &= (1 << live) - 1;
    count = piece_lanes::appendLanes(bits, j, piece_lanes::load4(r.sx + j), piece_lanes::load4(r.sy + j), shown,
                                     sx, sy, count);
  }
  return count;
}

// layRun over planes: each reached pixel's colour darkened by its shadow
// where it shows (alpha r.sa; at every pixel with all, else where
// r.shadowed says), then the body over it, back in place.
VELLORA_INLINE void layPlanes(const Planes& colour, int32_t m, bool shadow, bool all, const ReachRun& r) {
  const bool block = piece_lanes::oneBlock(r.at, m);
  for (int32_t j = 0; j < m; j += kLanes) {
    const int32_t live = m - j < kLanes ? m - j : kLanes;
    Colour4 u = gatherPlanes(colour, r.at + j, live, block);
    if (shadow) {
      const Colour4 s = piece_lanes::shadowUnder4(u, piece_lanes::load4(r.sa + j));
      if (all) {
        u = s;
      } else {
        const I4 shows = piece_lanes::load4(r.shadowed + j);
        u = Colour4{pick(shows, s.r, u.r), pick(shows, s.g, u.g), pick(shows, s.b, u.b), pick(shows, s.a, u.a)};
      }
    }
    scatterPlanes(piece_lanes::over4(piece_lanes::bodyAt(r, j), u), colour, r.at + j, live, block);
  }
}

}  // namespace deduv::rows::piece_planes
