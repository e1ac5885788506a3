// The view, lamp and finish steps of the scene frame four pixels a step in
// 16-byte vectors (gcc/clang vector extensions) over colours kept a channel
// a plane, so no step moves pixels through transposes; each lane the scalar
// viewPoint, applyLamp, vignette and premultiplied clamp operation for
// operation, so the same floats; what only the scene or the row decides
// (the steps that are on, the row's share of the view and the vignette's
// radius) is worked out once per run. Built for each instruction set.
#include "deduv/frame_run.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "deduv/lanes.h"
#include "deduv/row_clones.h"
#include "deduv/scene_pixel.h"
#include "expf_lanes.h"

namespace deduv {
namespace {

using namespace lanes;


static_assert(sizeof(Rgba) == sizeof(F4), "a colour moves as one vector");

// The m <= 4 floats at p, zeros past them; the first m lanes of v to p.
VELLORA_INLINE F4 load4(const float* p, int32_t m) { return loadN<F4>(p, 0, m); }
VELLORA_INLINE void store4(float* p, F4 v, int32_t m) { storeN<F4>(p, 0, m, v); }

// step(i, m) over the lane groups of n points: m = 4 but in the last.
template <class Step>
VELLORA_INLINE void overLanes(int32_t n, const Step& step) {
  int32_t i = 0;
  for (; i + kLanes <= n; i += kLanes) step(i, kLanes);
  if (i < n) step(i, n - i);
}

// clamp01 in each lane (NaN takes the same side as there).
VELLORA_INLINE F4 clamp4(F4 x) { return min4(pick(x > splat(0.0f), x, splat(0.0f)), splat(1.0f)); }
VELLORA_INLINE F4 smooth4(F4 t) { return t * t * (splat(3.0f) - splat(2.0f) * t); }

// The pieces ids[0 .. n) as a list for firstShownPiece.
struct RunPieces {
  const int32_t* ids;
  int32_t n;
  int32_t size() const { return n; }
  int32_t operator[](int32_t k) const { return ids[k]; }
};

// Four colours, a channel a vector.
struct Colour4 {
  F4 r, g, b, a;
};

// (float(x0 + i + lane) + 0.5f) - W / 2.0f: the lanes' offsets from the frame centre.
VELLORA_INLINE F4 offsets4(int32_t x, float halfW) {
  const I4 xi = I4{x, x, x, x} + I4{0, 1, 2, 3};
  return (__builtin_convertvector(xi, F4) + splat(0.5f)) - splat(halfW);
}

// What the lamp takes from the scene.
struct Lamp {
  float x, y, radius, strength, warmth;
};

// applyLamp's exponent in each lane.
VELLORA_INLINE F4 lampExponent4(const Lamp& l, F4 X, F4 Y) {
  const F4 ux = (X - splat(l.x)) / splat(l.radius), uy = (Y - splat(l.y)) / splat(l.radius);
  return -(ux * ux + uy * uy);
}

// The rest of applyLamp in each lane, g the exponent's expf.
VELLORA_INLINE void lamp4(const Lamp& l, F4 g, Colour4& c) {
  const F4 f = splat(1.0f) + splat(l.strength) * (splat(0.35f) * g - splat(0.45f) * (splat(1.0f) - g));
  const F4 w = g * splat(l.warmth);
  c.r *= f * (splat(1.0f) + splat(0.1f) * w);
  c.g *= f * (splat(1.0f) + splat(0.02f) * w);
  c.b *= f * (splat(1.0f) - splat(0.14f) * w);
}

// What the vignette takes from the scene and the row.
struct Vignette {
  float dy2;       // dy * dy
  float diagonal;  // sqrtf(W * W + H * H)
  float amount, softness;
};

// applyVignette in each lane.
VELLORA_INLINE void vignette4(const Vignette& v, F4 dx, Colour4& c) {
  const F4 r = splat(2.0f) * sqrt4(dx * dx + splat(v.dy2)) / splat(v.diagonal);
  const F4 a = smooth4(clamp4((r - splat(0.7f)) * splat(4.0f)));
  const F4 b = smooth4(clamp4((r - splat(0.22f)) / splat(0.73f)));
  const F4 k = splat(v.amount) * lerp4(a, b, splat(v.softness));
  const F4 keep = splat(1.0f) - k;
  c = Colour4{c.r * keep, c.g * keep, c.b * keep, c.a + k * (splat(1.0f) - c.a)};
}

// The premultiplied clamp of a frame without a sheet in each lane.
VELLORA_INLINE void clampPremultiplied4(Colour4& c) {
  c = Colour4{min4(c.r, c.a), min4(c.g, c.a), min4(c.b, c.a), c.a};
}

VELLORA_INLINE void storeColours(const Colour4& c, int32_t m, float* R, float* G, float* B, float* A) {
  store4(R, c.r, m);
  store4(G, c.g, m);
  store4(B, c.b, m);
  store4(A, c.a, m);
}

}  // namespace

VELLORA_ROW_CLONES VELLORA_FLATTEN void viewRun(const pk::SceneU& sc, int32_t x0, int32_t y, int32_t n, float* X,
                                                float* Y) {
  const float halfW = sc.width / 2.0f;
  const float dy = (float(y) + 0.5f) - sc.height / 2.0f;
  // viewPoint's terms in dy alone.
  const F4 dyS = splat(dy * sc.viewSin), dyC = splat(dy * sc.viewCos);
  const F4 c = splat(sc.viewCos), s = splat(sc.viewSin), scale = splat(sc.viewScale);
  const F4 vx = splat(sc.viewX), vy = splat(sc.viewY);
  overLanes(n, [&](int32_t i, int32_t m) VELLORA_LAMBDA_INLINE {
    const F4 dx = offsets4(x0 + i, halfW);
    const F4 rx = dx * c + dyS;
    const F4 ry = dyC - dx * s;
    store4(X + i, vx + scale * rx, m);
    store4(Y + i, vy + scale * ry, m);
  });
}

VELLORA_ROW_CLONES VELLORA_FLATTEN void firstShownRun(const pk::PieceU* pieces, const int32_t* ids, int32_t listed,
                                                      const Tables& tables, const void* const* slots, const float* X,
                                                      const float* Y, float s, int32_t n, int32_t* first) {
  if (listed > kMaxScenePieces) {
    for (int32_t i = 0; i < n; ++i)
      first[i] = firstShownPiece(pieces, RunPieces{ids, listed}, tables, slots, X[i], Y[i], s);
    return;
  }
  // Only occluders can hide what is under them: the others are looked past
  // once for the run instead of at every pixel.
  int32_t occluders[kMaxScenePieces];
  int32_t count = 0;
  for (int32_t k = listed - 1; k >= 0; --k) {
    if (pieces[ids[k]].flags & pk::kPieceOccluder) occluders[count++] = k;
  }
  std::fill(first, first + n, 0);
  if (count == 0) return;
  for (int32_t i = 0; i < n; ++i) {
    for (int32_t j = 0; j < count; ++j) {
      if (hidesUnder(pieces[ids[occluders[j]]], tables, slots, X[i], Y[i], s)) {
        first[i] = occluders[j];
        break;
      }
    }
  }
}

VELLORA_ROW_CLONES VELLORA_FLATTEN void finishFrameRun(const pk::SceneU& sc, const Tables& tables,
                                                       const void* const* slots, const float* X, const float* Y,
                                                       int32_t x0, int32_t y, int32_t n, float* R, float* G, float* B,
                                                       float* A) {
  const float W = sc.width, H = sc.height;
  const float py = float(y) + 0.5f;
  const float dy = py - H / 2.0f;
  // The steps that are off leave the colour as it is: skipped for the run.
  const bool lamp = sc.lightStrength > 0.0f, vignette = sc.vignette > 0.0f, label = sc.labelSlot > 0;
  const bool clamp = sc.deduvOn == 0;
  const Lamp l{sc.lightX, sc.lightY, sc.lightRadius, sc.lightStrength, sc.lightWarmth};
  const Vignette v{dy * dy, sqrtf(W * W + H * H), sc.vignette, sc.vignetteSoftness};
  const float halfW = W / 2.0f;
  if (lamp || vignette || (clamp && !label)) {
    // The lamp's exponents a chunk of the run at a time, their expf over
    // the chunk (expf_lanes.h, the library's bits), then the steps in lanes.
    constexpr int32_t kChunk = 128;
    alignas(64) float g[kChunk];
    for (int32_t c0 = 0; c0 < n; c0 += kChunk) {
      const int32_t cn = std::min(kChunk, n - c0);
      if (lamp) {
        overLanes(cn, [&](int32_t i, int32_t m) VELLORA_LAMBDA_INLINE {
          store4(g + i, lampExponent4(l, load4(X + c0 + i, m), load4(Y + c0 + i, m)), m);
        });
        expf_lanes::expfRun(g, g, cn);
      }
      overLanes(cn, [&](int32_t i, int32_t m) VELLORA_LAMBDA_INLINE {
        const int32_t at = c0 + i;
        Colour4 c{load4(R + at, m), load4(G + at, m), load4(B + at, m), load4(A + at, m)};
        if (lamp) lamp4(l, load4(g + i, m), c);
        if (vignette) vignette4(v, offsets4(x0 + at, halfW), c);
        if (clamp && !label) clampPremultiplied4(c);
        storeColours(c, m, R + at, G + at, B + at, A + at);
      });
    }
  }
  if (!label) return;
  // The label's reads one pixel at a time, then the clamp over them.
  for (int32_t i = 0; i < n; ++i) {
    const float px = float(x0 + i) + 0.5f;
    const Rgba c = over(sampleSlot(tables, slots, sc.labelSlot - 1, px - sc.labelX, py - sc.labelY),
                        Rgba{R[i], G[i], B[i], A[i]});
    R[i] = c.r;
    G[i] = c.g;
    B[i] = c.b;
    A[i] = c.a;
  }
  if (!clamp) return;
  overLanes(n, [&](int32_t i, int32_t m) VELLORA_LAMBDA_INLINE {
    Colour4 c{load4(R + i, m), load4(G + i, m), load4(B + i, m), load4(A + i, m)};
    clampPremultiplied4(c);
    storeColours(c, m, R + i, G + i, B + i, A + i);
  });
}

}  // namespace deduv
