#pragma once
// One pixel of a stage frame: a ray from the camera through the quads binned
// into the pixel's tile, lit by the fill, the lamp (through its shadow map)
// and the backlight shining through the layers, then fogged; and the finish
// of a pixel (tone curve, vignette, grain). Also one shadow-map texel and the
// bloom taps. Kernels include this too: inline, no allocation, no host-only
// calls; everything in 32-bit floats.
#include <stdint.h>

#include <cmath>

#include "deduv/hd.h"
#include "deduv/maths.h"
#include "deduv/pixel/hash_mix.h"
#include "deduv/piece_shading.h"
#include "deduv/pixel/stage_blocks.h"
#include "deduv/sampling.h"
#include "deduv/scene_pixel.h"
#include "deduv/tile_desc.h"

namespace deduv {

inline constexpr int32_t kStageTextureTable = 1024;
inline constexpr int32_t kStageMaxLevels = 14;
inline constexpr int32_t kStageMaxHits = 8;
inline constexpr float kStageNear = 0.01f;
inline constexpr float kStageFarDepth = 1e4f;
inline constexpr float kGoldenAngle = 2.3999631f;
inline constexpr float kTwoPi = 6.28318531f;
inline constexpr int32_t kSpiralTaps = 64;

// cos and sin of j x the golden angle for the taps of the shadow lookup and
// the depth-of-field gather (cos first, then sin); a tap turned by a
// pixel's own rotation r is then two products apiece instead of a sine and
// a cosine.
VELLORA_HD inline void fillGoldenSpiral(float table[2 * kSpiralTaps]) {
  for (int32_t j = 0; j < kSpiralTaps; ++j) {
    table[j] = cosf(float(j) * kGoldenAngle);
    table[kSpiralTaps + j] = sinf(float(j) * kGoldenAngle);
  }
}

VELLORA_HD inline void spiralTap(const float* spiral, int32_t j, float cr, float sr, float& c, float& s) {
  const float ca = spiral[j], sa = spiral[kSpiralTaps + j];
  c = ca * cr - sa * sr;
  s = sa * cr + ca * sr;
}

// One slot texture as the pixel code reads it: level k is lw x lh texels
// (ceil-halved from level 0) starting offset[k] bytes into pixels, RGBA8,
// premultiplied and display-encoded, its first row the picture's bottom row.
struct StageTexDesc {
  const uint8_t* pixels;
  int32_t width, height, levels;
  int32_t reserved;
  uint64_t offset[kStageMaxLevels];
};

// Everything a stage pixel reads besides the settings.
struct StageSources {
  const StageQuad* items;
  const int32_t* tileStarts;
  const int32_t* tileItems;
  const int32_t* shadowStarts;
  const int32_t* shadowItems;
  const StageTexDesc* textures;  // kStageTextureTable entries, then one empty for items without a slot
  const float* shadowMap;        // shadowSize^2 texels, row by row
  const float* shadowBlocks;     // shadowBlockSummary of each block, row by row; null: every tap is read
  const float* spiral;           // fillGoldenSpiral
  const uint8_t* tileTexels;
  const pk::TileDesc* tileDescs;
  // The plan's own scene frame, for items that show its pieces.
  const pk::PieceU* pieces;
  int32_t pieceCount;
  const Tables* pieceTables;
  const void* const* pieceSlots;  // kSlotPointers entries
};

// ---- vectors ----
VELLORA_HD inline StageF3 operator+(StageF3 a, StageF3 b) { return StageF3{a.x + b.x, a.y + b.y, a.z + b.z}; }
VELLORA_HD inline StageF3 operator-(StageF3 a, StageF3 b) { return StageF3{a.x - b.x, a.y - b.y, a.z - b.z}; }
VELLORA_HD inline StageF3 operator*(StageF3 a, float k) { return StageF3{a.x * k, a.y * k, a.z * k}; }
VELLORA_HD inline StageF3 mul(StageF3 a, StageF3 b) { return StageF3{a.x * b.x, a.y * b.y, a.z * b.z}; }
VELLORA_HD inline float dot(StageF3 a, StageF3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
VELLORA_HD inline float length(StageF3 a) { return sqrtf(dot(a, a)); }
VELLORA_HD inline float clampf(float x, float lo, float hi) { return x < lo ? lo : (x > hi ? hi : x); }
VELLORA_HD inline float smooth01(float q) { return q * q * (3.0f - 2.0f * q); }

// ---- hash ----
VELLORA_HD inline uint32_t stageHash(uint32_t base, int32_t row, int32_t column) {
  return hashMix32(base ^ (uint32_t(row) * 0xd8163841u) ^ (uint32_t(column) * 0x8da6b343u));
}
VELLORA_HD inline float hashFraction(uint32_t v) { return float(v >> 8) / 16777216.0f; }
inline constexpr uint32_t kShadowTapBase = 0x19a5f8bau;
VELLORA_HD inline uint32_t depthOfFieldBase(int32_t seed) { return 43915367u - uint32_t(seed) * 887442657u; }
VELLORA_HD inline uint32_t grainBase(int32_t seed) { return 1676554692u - uint32_t(seed) * 1917131303u; }

// ---- hitting a quad ----
struct StageHit {
  float e, u, v;
};

// (u, v) where the ray (o, d) meets the item's plane; false when parallel.
VELLORA_HD inline bool planeUv(const StageQuad& q, StageF3 o, StageF3 d, float& e, float& u, float& v) {
  const float denom = dot(d, q.normal);
  if (fabsf(denom) < 1e-7f) return false;
  e = dot(q.origin - o, q.normal) / denom;
  const StageF3 p = o + d * e - q.origin;
  u = dot(p, q.dualU);
  v = dot(p, q.dualV);
  return true;
}

VELLORA_HD inline bool hitQuad(const StageQuad& q, StageF3 o, StageF3 d, StageHit& hit) {
  float e = 0.0f, u = 0.0f, v = 0.0f;
  if (!planeUv(q, o, d, e, u, v)) return false;
  if (!(u >= q.uMin && u <= q.uMax && v >= 0.0f && v <= 1.0f)) return false;
  if ((q.flags & kStageTriangle) && u + v > 1.0f) return false;
  if ((q.flags & kStageDisc) && (u - 0.5f) * (u - 0.5f) + (v - 0.5f) * (v - 0.5f) > 0.25f) return false;
  hit = StageHit{e, u, v};
  return true;
}

// ---- texture sampling ----
VELLORA_HD inline int32_t levelSize(int32_t size, int32_t k) {
  const int32_t s = int32_t((int64_t(size) + (int64_t(1) << k) - 1) >> k);
  return s > 1 ? s : 1;
}

VELLORA_HD inline Rgba texelAt(const StageTexDesc& t, int32_t k, int32_t w, int32_t h, int32_t x, int32_t y) {
  if (x < 0 || y < 0 || x >= w || y >= h || t.width <= 0 || t.height <= 0) return Rgba{0, 0, 0, 0};
  const uint8_t* p = t.pixels + t.offset[k] + (uint64_t(y) * uint64_t(w) + uint64_t(x)) * 4u;
  return Rgba{byteValue(p[0]), byteValue(p[1]), byteValue(p[2]), byteValue(p[3])};
}

// Bilinear read of level k at texel position (x, y), centres at +0.5;
// texels outside the level count as transparent.
VELLORA_HD inline Rgba levelSample(const StageTexDesc& t, int32_t k, float x, float y) {
  const int32_t w = levelSize(t.width, k), h = levelSize(t.height, k);
  float fi, fj, tx, ty;
  bilinearPoint(x, y, fi, fj, tx, ty);
  if (!(fi > -2.0f && fj > -2.0f && fi < float(w) + 1.0f && fj < float(h) + 1.0f)) return Rgba{0, 0, 0, 0};
  const int32_t i = truncInt(fi), j = truncInt(fj);
  const Rgba a = texelAt(t, k, w, h, i, j), b = texelAt(t, k, w, h, i + 1, j);
  const Rgba c = texelAt(t, k, w, h, i, j + 1), d = texelAt(t, k, w, h, i + 1, j + 1);
  return Rgba{bilinearBlend(a.r, b.r, c.r, d.r, tx, ty), bilinearBlend(a.g, b.g, c.g, d.g, tx, ty),
              bilinearBlend(a.b, b.b, c.b, d.b, tx, ty), bilinearBlend(a.a, b.a, c.a, d.a, tx, ty)};
}

VELLORA_HD inline Rgba levelSampleUv(const StageTexDesc& t, int32_t k, float u, float v) {
  return levelSample(t, k, u * float(levelSize(t.width, k)), v * float(levelSize(t.height, k)));
}

// Anisotropic, trilinear: up to four taps along the longer footprint.
VELLORA_HD inline Rgba textureSample(const StageTexDesc& t, bool thinLine, float u, float v, float dudx, float dvdx,
                                     float dudy, float dvdy) {
  const float W = float(t.width), H = float(t.height);
  const float fx = sqrtf(dudx * W * (dudx * W) + dvdx * H * (dvdx * H));
  const float fy = sqrtf(dudy * W * (dudy * W) + dvdy * H * (dvdy * H));
  const float big = maxf(fx, fy), small = minf(fx, fy);
  const int32_t n = int32_t(clampf(ceilf(big / maxf(small, 1e-4f)), 1.0f, 4.0f));
  float level = log2f(maxf(1.0f, maxf(small, big / float(n))));
  if (thinLine) level += clampf(level, 0.0f, 0.6f);
  level = clampf(level, 0.0f, float(t.levels - 1));
  const int32_t l0 = int32_t(floorf(level));
  const float frac = level - float(l0);
  const bool blend = l0 + 1 < t.levels && frac > 0.0f;
  const float du = fx >= fy ? dudx : dudy, dv = fx >= fy ? dvdx : dvdy;
  Rgba sum{0, 0, 0, 0};
  for (int32_t i = 0; i < n; ++i) {
    const float o = (float(i) + 0.5f) / float(n) - 0.5f;
    const float tu = u + du * o, tv = v + dv * o;
    Rgba s = levelSampleUv(t, l0, tu, tv);
    if (blend) {
      const Rgba s1 = levelSampleUv(t, l0 + 1, tu, tv);
      s = Rgba{s.r + (s1.r - s.r) * frac, s.g + (s1.g - s.g) * frac, s.b + (s1.b - s.b) * frac,
               s.a + (s1.a - s.a) * frac};
    }
    sum = Rgba{sum.r + s.r, sum.g + s.g, sum.b + s.b, sum.a + s.a};
  }
  const float k = 1.0f / float(n);
  return Rgba{sum.r * k, sum.g * k, sum.b * k, sum.a * k};
}

VELLORA_HD inline const StageTexDesc& itemTexture(const StageSources& src, const StageQuad& q) {
  const int32_t s = q.slot >= 0 && q.slot < kStageTextureTable ? q.slot : kStageTextureTable;
  return src.textures[s];
}

// ---- item colour (premultiplied, sRGB) ----
struct UvDerivs {
  float dudx, dvdx, dudy, dvdy;
};

VELLORA_HD inline Rgba plainColour(const StageQuad& q, const StageSources& src, float u, float v, const UvDerivs& d) {
  float t = 1.0f;
  if (q.strength > 0.0f) {
    const float ax = sqrtf(d.dudx * q.sizeU * (d.dudx * q.sizeU) + d.dvdx * q.sizeV * (d.dvdx * q.sizeV));
    const float ay = sqrtf(d.dudy * q.sizeU * (d.dudy * q.sizeU) + d.dvdy * q.sizeV * (d.dvdy * q.sizeV));
    const float radius = minf(4.0f, q.tileScale * maxf(ax, ay));
    const int32_t ti = q.tileIndex >= 0 && q.tileIndex < kSceneTiles ? q.tileIndex : 0;
    const float g = sampleTileBlurred(src.tileTexels, src.tileDescs[ti], q.sizeU * u * q.tileScale,
                                      q.sizeV * v * q.tileScale, radius);
    t = (g - 0.5f) * q.strength * 2.0f + 1.0f;
  }
  return Rgba{clamp01(t * q.r), clamp01(t * q.g), clamp01(t * q.b), 1.0f};
}

VELLORA_HD inline Rgba piecesColour(const StageQuad& q, const StageSources& src, float u, float v,
                                    const UvDerivs& d) {
  const float X = q.windowX + u * q.sizeU, Y = q.windowY + v * q.sizeV;
  const float fa = sqrtf(d.dudx * d.dudx + d.dvdx * d.dvdx), fb = sqrtf(d.dudy * d.dudy + d.dvdy * d.dvdy);
  const float s = maxf(0.5f, maxf(fa, fb) * q.windowSide);
  const int32_t start = q.pieceStart > 0 ? q.pieceStart : 0;
  const int32_t end = q.pieceEnd < src.pieceCount ? q.pieceEnd : src.pieceCount;
  Rgba colour = zeroRgba();
  for (int32_t i = start; i < end; ++i) {
    const pk::PieceU& p = src.pieces[i];
    colour = shadePiece(p, colour, X, Y, s, pieceSources(p, *src.pieceTables, src.pieceSlots, src.tileTexels,
                                                          src.tileDescs));
  }
  return colour;
}

VELLORA_HD inline Rgba spotColour(const StageQuad& q, float u, float v) {
  const float q2 = 1.0f - ((2.0f * v - 1.0f) * (2.0f * v - 1.0f) + (2.0f * u - 1.0f) * (2.0f * u - 1.0f));
  const float a = q2 > 0.0f ? q2 * q2 * q.strength : 0.0f;
  return Rgba{q.r * a, q.g * a, q.b * a, a};
}

VELLORA_HD inline Rgba globeColour(const StageQuad& q, const StageSources& src, float u, float v,
                                   const UvDerivs& d) {
  const float X = 2.0f * u - 1.0f, Y = 2.0f * v - 1.0f, F = 1.0f - Y * Y;
  if (F <= 0.0f || F <= X * X) return zeroRgba();
  const float h = sqrtf(F);
  const float pi = 3.14159265f;
  float lon = asinf(clampf(X / h, -1.0f, 1.0f)) + q.turn;
  lon = lon - pi * floorf((lon + 0.5f * pi) / pi);
  // The texture window sits in the colour fields.
  const float wu0 = q.r, wv0 = q.g, wu1 = q.b, wv1 = q.strength;
  const float ww = maxf(wu1 - wu0, 1e-4f), wh = maxf(wv1 - wv0, 1e-4f);
  const float tu = (sinf(lon) * h - wu0) / ww, tv = (Y - wv0) / wh;
  if (!(tu >= 0.0f && tu <= 1.0f && tv >= 0.0f && tv <= 1.0f)) return zeroRgba();
  const float across = 2.0f / ww * (1.0f / maxf(sqrtf(maxf(1.0f - X * X / F, 0.0f)), 0.35f));
  const float up = 2.0f / wh;
  return textureSample(itemTexture(src, q), (q.flags & kStageThinLine) != 0, tu, tv, d.dudx * across,
                       d.dvdx * up, d.dudy * across, d.dvdy * up);
}

VELLORA_HD inline Rgba itemColour(const StageQuad& q, const StageSources& src, float u, float v, const UvDerivs& d) {
  if (q.flags & kStagePlain) return plainColour(q, src, u, v, d);
  if (q.flags & kStagePieces) return piecesColour(q, src, u, v, d);
  if (q.flags & kStageSpot) return spotColour(q, u, v);
  if (q.flags & kStageGlobe) return globeColour(q, src, u, v, d);
  float tu = u, tv = v;
  if (q.flags & kStageWiggle) {
    const float a = q.amount, f = q.frequency, p = q.phase;
    tv = v + sinf(kTwoPi * f * 0.7f * u + 1.3f * p) * 0.35f * a;
    tu = u + sinf(kTwoPi * f * v - p) * a * (q.hinge != 0.0f ? v : 1.0f);
  }
  return textureSample(itemTexture(src, q), (q.flags & kStageThinLine) != 0, tu, tv, d.dudx, d.dvdx, d.dudy,
                       d.dvdy);
}

// Fade towards the quad's edges over about a pixel (flag 1024).
VELLORA_HD inline float edgeFade(const StageQuad& q, float u, float v, const UvDerivs& d) {
  const float gu = maxf(sqrtf(d.dudx * d.dudx + d.dudy * d.dudy), 1e-6f);
  const float gv = maxf(sqrtf(d.dvdx * d.dvdx + d.dvdy * d.dvdy), 1e-6f);
  float f;
  if (q.flags & kStageTriangle) {
    const float sx = d.dudx + d.dvdx, sy = d.dudy + d.dvdy;
    f = minf(minf(u / gu, v / gv), (1.0f - u - v) / maxf(sqrtf(sx * sx + sy * sy), 1e-6f));
  } else if (q.flags & kStageDisc) {
    const float r = sqrtf((u - 0.5f) * (u - 0.5f) + (v - 0.5f) * (v - 0.5f));
    f = (0.5f - r) / maxf(gu, gv);
  } else {
    f = minf(v, 1.0f - v) / gv;
    if (!(q.flags & kStageNoUFade)) f = minf(f, minf(u - q.uMin, q.uMax - u) / gu);
  }
  return clamp01(f);
}

// Glow of the backlight on a card's edges: where a coarse level of the
// texture thins out; with top on only where empty space lies above.
VELLORA_HD inline float edgeRim(const StageQuad& q, const StageSources& src, bool top, float u, float v) {
  if (q.slot < 0 || (q.flags & (kStagePlain | kStagePieces | kStageSpot | kStageGlobe))) return 0.0f;
  const StageTexDesc& t = itemTexture(src, q);
  if (t.levels < 2 || t.width <= 0 || t.height <= 0) return 0.0f;
  const float side = float(t.width > t.height ? t.width : t.height);
  const int32_t k = int32_t(clampf(floorf(log2f(maxf(1.0f, 0.02f * side))), 1.0f, float(t.levels - 1)));
  const float a = levelSampleUv(t, k, u, v).a;
  const float g = clamp01((1.0f - a) * 2.2f);
  if (!top || !(g > 0.0f)) return g;
  const float s = (q.edgeV.y >= 0.0f ? 1.5f : -1.5f) / float(levelSize(t.height, k));
  const float below = levelSampleUv(t, k, u, v - s).a, above = levelSampleUv(t, k, u, v + s).a;
  return g * clamp01((below - above) * 2.5f);
}

// ---- shadows ----
// The map in blocks of kShadowBlock x kShadowBlock texels (the last row and
// column of blocks cut short): per block its nearest and farthest texel, so
// a lookup whose taps all fall in blocks wholly nearer or wholly farther
// than the point reads no tap.
inline constexpr int32_t kShadowBlock = 8;
VELLORA_HD inline int32_t shadowBlocksAcross(int32_t size) { return (size + kShadowBlock - 1) / kShadowBlock; }

// Nearest (out[0]) and farthest (out[1]) texel of block (bx, by).
VELLORA_HD inline void shadowBlockSummary(const float* map, int32_t size, int32_t bx, int32_t by, float out[2]) {
  const int32_t x0 = bx * kShadowBlock, y0 = by * kShadowBlock;
  const int32_t x1 = x0 + kShadowBlock < size ? x0 + kShadowBlock : size;
  const int32_t y1 = y0 + kShadowBlock < size ? y0 + kShadowBlock : size;
  float lo = 3.4e38f, hi = -3.4e38f;
  for (int32_t y = y0; y < y1; ++y)
    for (int32_t x = x0; x < x1; ++x) {
      const float m = map[int64_t(y) * size + x];
      lo = m < lo ? m : lo;
      hi = m > hi ? m : hi;
    }
  out[0] = lo, out[1] = hi;
}

// What every tap of a lookup at map position (mx, my) finds when the blocks
// settle it: 1 all lit, 0 all shadowed, -1 the taps must be read. A tap is
// lit where r <= bias + texel; the sum is rounded upwards with the texel, so
// the nearest texel lighting the point lights it at every tap, the farthest
// shadowing it shadows it at every tap. Taps land within the soft radius
// of (mx, my) (|cos| <= 1, tap radius < the soft radius), and truncation
// and clamping keep that order.
VELLORA_HD inline int32_t shadowBlocksDecide(const StageParams& P, const float* blocks, float mx, float my, float r,
                                             float bias) {
  const float R = fabsf(P.shadowSoftRadius);
  if (!blocks || !(R < 1e6f)) return -1;
  const int32_t last = P.shadowSize - 1;
  const int32_t x0 = clampIndex(int32_t(mx - R), 0, last) / kShadowBlock;
  const int32_t x1 = clampIndex(int32_t(mx + R), 0, last) / kShadowBlock;
  const int32_t y0 = clampIndex(int32_t(my - R), 0, last) / kShadowBlock;
  const int32_t y1 = clampIndex(int32_t(my + R), 0, last) / kShadowBlock;
  const int32_t across = shadowBlocksAcross(P.shadowSize);
  float lo = 3.4e38f, hi = -3.4e38f;
  for (int32_t by = y0; by <= y1; ++by)
    for (int32_t bx = x0; bx <= x1; ++bx) {
      const float* b = blocks + (int64_t(by) * across + bx) * 2;
      lo = b[0] < lo ? b[0] : lo;
      hi = b[1] > hi ? b[1] : hi;
    }
  if (r <= bias + lo) return 1;
  if (!(r <= bias + hi)) return 0;
  return -1;
}

// Share of the lamp reaching point p, 0..1 (1 without shadows); `blocks`
// (null: none) may settle it without reading the taps, to the same value.
VELLORA_HD inline float shadowLookup(const StageParams& P, const float* map, const float* blocks, const float* spiral,
                                    StageF3 point, float slope) {
  if (!P.shadows) return 1.0f;
  const StageF3 p = point - P.lightPos;
  const float r = dot(p, P.lightDir);
  const bool lamp = P.perspective != 0;
  float t = P.shadowScale;
  if (lamp) {
    if (r <= 1e-4f) return 1.0f;
    t = r * P.shadowScale;
  }
  const float S = float(P.shadowSize);
  const float mx = (dot(p, P.lightRight) / t * 0.5f + 0.5f) * S;
  const float my = (dot(p, P.lightUp) / t * 0.5f + 0.5f) * S;
  if (!(mx >= 0.0f && mx <= S && my >= 0.0f && my <= S)) return 1.0f;
  const float bias = (slope * 3.0f + 1.0f) * P.shadowBias * (lamp ? r : 1.0f);
  const int32_t settled = shadowBlocksDecide(P, blocks, mx, my, r, bias);
  if (settled >= 0) return float(settled);
  const float rot = hashFraction(stageHash(kShadowTapBase, int32_t(my * 7.0f), int32_t(mx * 7.0f))) * kTwoPi;
  const int32_t last = P.shadowSize - 1;
  const float cr = cosf(rot), sr = sinf(rot);
  int32_t lit = 0;
  for (int32_t i = 0; i < 16; ++i) {
    const float radius = sqrtf((float(i) + 0.5f) * 0.0625f) * P.shadowSoftRadius;
    float c, sn;
    spiralTap(spiral, i, cr, sr, c, sn);
    const int32_t tx = clampIndex(int32_t(mx + c * radius), 0, last);
    const int32_t ty = clampIndex(int32_t(my + sn * radius), 0, last);
    if (r <= bias + map[int64_t(ty) * P.shadowSize + tx]) ++lit;
  }
  return float(lit) / 16.0f;
}

// The shadow tile (along one axis) of texel column or row a of a size-S map
// cut into N x N tiles.
VELLORA_HD inline int32_t shadowTileOf(int32_t a, float S, int32_t N) {
  return clampIndex(int32_t(float(a) / S * float(N)), 0, N - 1);
}

// How far behind its hit a flat surface's top is kept in the map. Its depth
// changes by up to `perTexel` from one texel to the next, and a lookup on
// the top itself reads texels up to the soft radius away (one more for
// rounding, half a texel to the centre), so set back by that much the top
// never shades itself; what lies further beyond it (a floor under a table)
// stays in its shadow. (d, e): the texel's ray and the hit along it.
VELLORA_HD inline float topSetBack(const StageParams& P, const StageQuad& q, StageF3 d, float e) {
  const float toLight = fabsf(dot(d, q.normal));
  const float rn = dot(P.lightRight, q.normal), un = dot(P.lightUp, q.normal);
  const float perTexel = (P.perspective != 0 ? e : 1.0f) * 2.0f * P.shadowScale / float(P.shadowSize) *
                         sqrtf(rn * rn + un * un) / maxf(toLight, 0.05f * length(d));
  return perTexel * (fabsf(P.shadowSoftRadius) + 3.0f);
}

// Distance along the light to the nearest caster at texel (a, b), 1e30 when none.
VELLORA_HD inline float shadowTexel(const StageParams& P, const StageSources& src, int32_t a, int32_t b) {
  const float S = float(P.shadowSize);
  const float gx = (float(a) + 0.5f) / S * 2.0f - 1.0f, gy = (float(b) + 0.5f) / S * 2.0f - 1.0f;
  const bool lamp = P.perspective != 0;
  StageF3 o = P.lightPos, d = P.lightDir;
  if (lamp) {
    d = P.lightDir + P.lightRight * (gx * P.shadowScale) + P.lightUp * (gy * P.shadowScale);
  } else {
    o = P.lightPos + (P.lightRight * gx + P.lightUp * gy) * P.shadowScale;
  }
  const int32_t N = int32_t(P.shadowTiles);
  const int32_t t = shadowTileOf(b, S, N) * N + shadowTileOf(a, S, N);
  float best = 1e30f;
  for (int32_t k = src.shadowStarts[t]; k < src.shadowStarts[t + 1]; ++k) {
    const StageQuad& q = src.items[src.shadowItems[k]];
    if ((q.flags & kStageNoShadow) || q.transmission >= 0.5f || q.glow > 0.0f) continue;
    StageHit h{};
    if (!hitQuad(q, o, d, h) || !(h.e > 1e-4f)) continue;
    const float at = (q.flags & kStageTop) ? h.e + topSetBack(P, q, d, h.e) : h.e;
    if (!(at < best)) continue;
    if (q.flags & kStagePlain) {  // opaque wherever it is hit
      if (q.opacity >= 0.45f) best = at;
      continue;
    }
    const float R = (lamp ? h.e : 1.0f) * 2.0f * P.shadowScale / S;
    const UvDerivs dv{R * length(q.dualU), 0.0f, 0.0f, R * length(q.dualV)};
    const Rgba c = itemColour(q, src, h.u, h.v, dv);
    if (q.opacity * c.a >= 0.45f) best = at;
  }
  return best;
}

// ---- main pixel ----
// A ray's hit on an item. A plain item's alpha needs no sample of its
// surface: its colour channels wait (at 0) until the blend or the backlight
// reads them.
struct KeptHit {
  float e;
  int32_t item;
  Rgba colour;  // premultiplied sRGB, opacity and edge fade applied
  float rim;
  float u, v;
  UvDerivs d;
  int32_t waiting;  // colour channels not taken yet
};

// A hit's colour: the item's, faded at its edges, times its opacity. With
// alphaOnly (plain items only, whose own alpha is 1) the channels stay 0.
VELLORA_HD inline Rgba hitColour(const StageQuad& q, const StageSources& src, float u, float v, const UvDerivs& d,
                                 bool alphaOnly) {
  Rgba c = alphaOnly ? Rgba{0.0f, 0.0f, 0.0f, 1.0f} : itemColour(q, src, u, v, d);
  if (q.flags & kStageEdgeAa) {
    const float f = edgeFade(q, u, v, d);
    c = Rgba{c.r * f, c.g * f, c.b * f, c.a * f};
  }
  return Rgba{c.r * q.opacity, c.g * q.opacity, c.b * q.opacity, c.a * q.opacity};
}

VELLORA_HD inline StageF3 pixelRay(const StageParams& P, float px, float py) {
  const float sx = px / P.width * 2.0f - 1.0f, sy = py / P.height * 2.0f - 1.0f;
  return P.camForward + P.camRight * sx + P.camUp * sy;
}

VELLORA_HD inline StageF3 skyColour(const StageParams& P, StageF3 dir) {
  const float s = clamp01((dir.y / maxf(length(dir), 1e-6f) + 0.15f) / 0.6f);
  const float k = smooth01(s);
  return P.skyHorizon + (P.skyTop - P.skyHorizon) * k;
}

// The straight colour of a premultiplied sRGB sample, in linear light.
VELLORA_HD inline StageF3 straightLinear(const Rgba& c) {
  const float k = 1.0f / maxf(c.a, 1e-5f);
  return StageF3{srgbToLinear(clamp01(c.r * k)), srgbToLinear(clamp01(c.g * k)), srgbToLinear(clamp01(c.b * k))};
}

// Derivative of (u, v) towards a neighbouring ray; 0 when it misses the plane.
VELLORA_HD inline void uvStep(const StageQuad& q, StageF3 o, StageF3 d, float u, float v, float& du, float& dv) {
  float e = 0.0f, u2 = 0.0f, v2 = 0.0f;
  du = dv = 0.0f;
  if (!planeUv(q, o, d, e, u2, v2)) return;
  du = clampf(u2 - u, -0.5f, 0.5f);
  dv = clampf(v2 - v, -0.5f, 0.5f);
}

// Hits in order of distance, at the same distance in item order: the order
// the search meets them in does not change which are kept.
VELLORA_HD inline bool hitBefore(float e, int32_t item, const KeptHit& k) {
  return e < k.e || (e == k.e && item < k.item);
}

VELLORA_HD inline void keepHit(KeptHit* kept, int32_t& count, const KeptHit& h) {
  if (count == kStageMaxHits && !hitBefore(h.e, h.item, kept[count - 1])) return;
  int32_t at = count < kStageMaxHits ? count : kStageMaxHits - 1;
  while (at > 0 && hitBefore(h.e, h.item, kept[at - 1])) {
    kept[at] = kept[at - 1];
    --at;
  }
  kept[at] = h;
  if (count < kStageMaxHits) ++count;
}

// Linear light arriving at a lit item's point from the fill and the lamp.
VELLORA_HD inline StageF3 litLight(const StageParams& P, const StageSources& src, StageF3 normal, StageF3 point) {
  const float m = normal.y * 0.5f + 0.5f;
  StageF3 light = P.fillGround + (P.fillSky - P.fillGround) * m;
  if (P.lampKind != 0) {
    StageF3 D;
    float gain = 1.0f;
    if (P.perspective) {
      D = P.lightPos - point;
      const float r = length(D);
      D = D * (1.0f / r);
      const float fall = powf(P.lightRef / maxf(r, 0.001f), P.lightFalloff);
      const float q = clamp01((-dot(D, P.lightDir) - P.cosOuter) / (P.cosInner - P.cosOuter));
      gain = smooth01(q) * fall;
    } else {
      D = P.lightDir * -1.0f;
    }
    const float n = dot(normal, D);
    if (n > 0.0f && gain > 0.0f) {
      const float slope = sqrtf(maxf(0.0f, 1.0f - n * n)) / maxf(n, 0.05f);
      const float shade = shadowLookup(P, src.shadowMap, src.shadowBlocks, src.spiral, point + normal * 0.002f, slope);
      light = light + P.lampColor * (shade * n * gain);
    }
  }
  if (P.readableOn != 0.0f) {
    light = StageF3{maxf(light.x, P.readableColour.x), maxf(light.y, P.readableColour.y),
                    maxf(light.z, P.readableColour.z)};
  }
  return light;
}

// The hits of a ray on a tile's items, nearest first, at most
// kStageMaxHits with an alpha above 0.002 (a plain item's colour channels
// waiting). With skipCovered, hits behind the one where the alphas cover
// the pixel are not shaded; `skipped` then holds the first such (item -1:
// none). A tile's items come nearest first, so that hit tends to be met
// early.
VELLORA_HD inline int32_t findHits(const StageSources& src, const int32_t* items, int32_t n, StageF3 o, StageF3 dir,
                                   StageF3 dirX, StageF3 dirY, bool skipCovered, KeptHit* kept, KeptHit& skipped) {
  int32_t count = 0, covered = -1;
  skipped.item = -1;
  for (int32_t k = 0; k < n; ++k) {
    const int32_t index = items[k];
    const StageQuad& q = src.items[index];
    StageHit h{};
    if (!hitQuad(q, o, dir, h) || !(h.e > kStageNear)) continue;
    if (count == kStageMaxHits && !hitBefore(h.e, index, kept[count - 1])) continue;  // could not be kept
    if (covered >= 0 && !hitBefore(h.e, index, kept[covered])) {
      if (skipped.item < 0 || hitBefore(h.e, index, skipped)) skipped.e = h.e, skipped.item = index;
      continue;
    }
    UvDerivs d;
    uvStep(q, o, dirX, h.u, h.v, d.dudx, d.dvdx);
    uvStep(q, o, dirY, h.u, h.v, d.dudy, d.dvdy);
    const int32_t plain = (q.flags & kStagePlain) != 0;
    const Rgba c = hitColour(q, src, h.u, h.v, d, plain != 0);
    if (c.a <= 0.002f) continue;
    keepHit(kept, count, KeptHit{h.e, index, c, 0.0f, h.u, h.v, d, plain});
    if (skipCovered) {
      covered = -1;
      float A = 0.0f;
      for (int32_t j = 0; j < count && covered < 0; ++j)
        if ((A += (1.0f - A) * kept[j].colour.a) >= 0.998f) covered = j;
    }
  }
  return count;
}

// Linear colour and view depth of pixel sample (px, py): out[0..2] colour, out[3] depth.
VELLORA_HD inline void stageMainPixel(const StageParams& P, const StageSources& src, float px, float py, float out[4]) {
  const StageF3 o = P.camPos;
  const StageF3 dir = pixelRay(P, px, py);
  const StageF3 dirX = dir + P.camRight * (2.0f / P.width);
  const StageF3 dirY = dir + P.camUp * (2.0f / P.height);
  const int32_t ts = P.tileSize > 0 ? P.tileSize : 1;
  const int32_t col = clampIndex(int32_t(px) / ts, 0, P.tileCols - 1);
  const int32_t row = clampIndex(int32_t(py) / ts, 0, P.tileRows - 1);
  const int32_t tile = row * P.tileCols + col;

  KeptHit kept[kStageMaxHits];
  const int32_t* items = src.tileItems + src.tileStarts[tile];
  const int32_t n = src.tileStarts[tile + 1] - src.tileStarts[tile];
  KeptHit skipped{};
  int32_t count = findHits(src, items, n, o, dir, dirX, dirY, P.backlightOn == 0, kept, skipped);

  // The blend stops where the alphas cover the pixel. Unless they do, and
  // every hit left unshaded comes after that, the search runs again
  // shading every hit.
  int32_t shown = 0;
  float cover = 0.0f;
  for (; shown < count && cover < 0.998f; ++shown) cover += (1.0f - cover) * kept[shown].colour.a;
  if (skipped.item >= 0 &&
      !(cover >= 0.998f && shown > 0 && hitBefore(kept[shown - 1].e, kept[shown - 1].item, skipped))) {
    count = findHits(src, items, n, o, dir, dirX, dirY, false, kept, skipped);
    for (shown = 0, cover = 0.0f; shown < count && cover < 0.998f; ++shown)
      cover += (1.0f - cover) * kept[shown].colour.a;
  }
  // A waiting colour is taken where the blend reaches it, or the backlight
  // passes through it (not a floor, some transmission; else the light it
  // lets by is 1 - alpha whatever its colour). Only the blend reads the rim.
  const bool rimOn = P.backlightOn != 0 && P.rim > 0.0f;
  for (int32_t k = 0; k < count; ++k) {
    KeptHit& hit = kept[k];
    const StageQuad& q = src.items[hit.item];
    if (k < shown && rimOn && q.rimWeight > 0.0f) hit.rim = edgeRim(q, src, P.rimTop != 0.0f, hit.u, hit.v);
    if (!hit.waiting) continue;
    if (k < shown || (P.backlightOn && !(fabsf(q.normal.y) > 0.7f) && q.transmission != 0.0f)) {
      hit.colour = hitColour(q, src, hit.u, hit.v, hit.d, false);
      hit.waiting = 0;
    }
  }

  const StageF3 zero{0, 0, 0};
  const StageF3 sky = P.skyOn != 0.0f ? skyColour(P, dir) : zero;
  // Linear colours worked out behind the hits are reused by the blend.
  StageF3 behind[kStageMaxHits], linear[kStageMaxHits];
  uint32_t linearDone = 0;
  if (P.backlightOn) {
    StageF3 B = P.backlight * P.backlightBackground + sky;
    for (int32_t k = count - 1; k >= 0; --k) {
      behind[k] = B;
      const StageQuad& q = src.items[kept[k].item];
      if (fabsf(q.normal.y) > 0.7f) continue;  // floors do not filter the light behind
      const float a = kept[k].colour.a;
      linear[k] = straightLinear(kept[k].colour);
      linearDone |= 1u << k;
      const StageF3 c = linear[k];
      const StageF3 f{q.transmission * a * c.x + (1.0f - a), q.transmission * a * c.y + (1.0f - a),
                      q.transmission * a * c.z + (1.0f - a)};
      B = mul(B, f);
    }
  }

  const float forwardness = dot(dir, P.camForward);
  const bool fog = P.fogNear < P.fogFar;
  StageF3 result = zero;
  float A = 0.0f, depth = kStageFarDepth;
  bool depthSet = false;
  for (int32_t k = 0; k < count && A < 0.998f; ++k) {
    const KeptHit& hit = kept[k];
    const StageQuad& q = src.items[hit.item];
    const float a = hit.colour.a;
    const StageF3 c = (linearDone >> k) & 1u ? linear[k] : straightLinear(hit.colour);
    StageF3 L;
    if (q.flags & kStageUnlit) {
      L = c * q.brightness;
    } else {
      StageF3 n = q.normal;
      if (dot(n, dir) > 0.0f) n = n * -1.0f;
      const StageF3 point = o + dir * hit.e;
      L = mul(litLight(P, src, n, point), c) * q.brightness;
    }
    if (P.backlightOn) {
      const float O = q.rimWeight * P.rim * hit.rim;
      L = L + mul(c * q.transmission + StageF3{O, O, O}, behind[k]) + c * q.glow;
    } else if (q.glow > 0.0f) {
      L = L + c * q.glow;
    }
    const float viewDepth = hit.e * forwardness;
    if (fog && !(q.flags & kStageSharp)) {
      const float f = clamp01((viewDepth - P.fogNear) / (P.fogFar - P.fogNear));
      L = L + (P.background - L) * f;
    }
    const float weight = (1.0f - A) * a;
    result = result + L * weight;
    A += weight;
    if (!depthSet && A >= 0.5f) {
      depth = (q.flags & kStageSharp) ? P.focus : viewDepth;
      depthSet = true;
    }
  }
  const float rest = 1.0f - A;
  result = result + (P.skyOn != 0.0f ? sky : P.background) * rest;
  if (P.backlightOn) result = result + P.backlight * (rest * P.backlightBackground);
  out[0] = result.x;
  out[1] = result.y;
  out[2] = result.z;
  out[3] = depth;
}

// ---- depth of field, bloom and the finish ----
VELLORA_HD inline float blurRadius(const StageParams& P, float z) {
  return minf(fabsf(z - P.focus) * P.aperture / maxf(z, 1e-4f), P.maxBlur);
}

VELLORA_HD inline float bloomWeight(float sigma, int32_t j) {
  return expf(-0.5f * float(j) * float(j) / maxf(sigma * sigma, 1e-4f));
}

// Taps of the bloom blur run from -n to n.
VELLORA_HD inline int32_t bloomTaps(float sigma) {
  const int32_t n = int32_t(ceilf(3.0f * sigma));
  if (n < 1) return 1;
  return n < 48 ? n : 48;
}

VELLORA_HD inline float linearToSrgb(float t) {
  return t <= 0.0031308f ? 12.92f * t : 1.055f * powf(t, 1.0f / 2.4f) - 0.055f;
}

// Filmic curve, then display encoding.
VELLORA_HD inline float toneMap(float x) {
  const float y = 0.6f * x;
  const float t = clamp01(y * (2.51f * y + 0.03f) / (y * (2.43f * y + 0.59f) + 0.14f));
  return linearToSrgb(t);
}

VELLORA_HD inline float vignetteGain(const StageParams& P, int32_t x, int32_t y) {
  const float dx = (float(x) + 0.5f) / P.width - 0.5f, dy = (float(y) + 0.5f) / P.height - 0.5f;
  const float d = sqrtf(1.5625f * dx * dx + dy * dy);
  const float q = clamp01((d - 0.25f) / 0.6f);
  return 1.0f - smooth01(q) * P.vignette;
}

// Tone, vignette, grain and clamp of a finished linear colour (after
// exposure and bloom) at pixel (x, y).
VELLORA_HD inline void stageFinish(const StageParams& P, int32_t x, int32_t y, const float c[3], float out[4]) {
  const float vg = vignetteGain(P, x, y);
  float g = 0.0f;
  if (P.grain > 0.0f) g = (hashFraction(stageHash(grainBase(P.seed), y, x)) - 0.5f) * P.grain;
  for (int32_t i = 0; i < 3; ++i) out[i] = clamp01(toneMap(c[i]) * vg + g);
  out[3] = 1.0f;
}


// ---- the passes after the main one ----
// What those passes read: the main buffer (linear colour and depth per
// pixel, w x h) with each pixel's blur radius beside it, per blur tile the
// largest radius and nearest depth of the 3 x 3 tiles around it, and the
// bloom grid.
struct StageBuffers {
  const float* main;
  int32_t w, h;
  const float* blurGrid;  // gridRows x gridCols x 2: blurNeighbourhood
  int32_t gridCols, gridRows;
  const float* bloom;  // bloomRows x bloomCols x 4, null without bloom
  const float* spiral;  // fillGoldenSpiral
  const float* radius;    // w x h: blurRadius of each pixel's depth
  const float* tapRadii;  // fillGatherRadii
};

// Distance of the gather's tap j of n, as a share of the gather's radius:
// sqrt(j / n), at [n * kSpiralTaps + j] for n up to kSpiralTaps.
inline constexpr int32_t kGatherRadii = (kSpiralTaps + 1) * kSpiralTaps;
VELLORA_HD inline void fillGatherRadii(float table[kGatherRadii]) {
  for (int32_t n = 0; n <= kSpiralTaps; ++n)
    for (int32_t j = 0; j < kSpiralTaps; ++j) table[n * kSpiralTaps + j] = n > 0 ? sqrtf(float(j) / float(n)) : 0.0f;
}

// Blur tile (tc, tr) of the main buffer: each of its pixels' blur radius
// into `radius`, and out[0] the tile's largest radius, out[1] its nearest
// depth.
VELLORA_HD inline void blurTileSummary(const StageParams& P, const float* main, int32_t w, int32_t h, int32_t tc,
                                       int32_t tr, float* radius, float out[2]) {
  const int32_t bt = P.blurTile > 0 ? P.blurTile : 1;
  const int32_t x1 = (tc + 1) * bt < w ? (tc + 1) * bt : w, y1 = (tr + 1) * bt < h ? (tr + 1) * bt : h;
  float g = 0.0f, near = kStageFarDepth;
  for (int32_t y = tr * bt; y < y1; ++y)
    for (int32_t x = tc * bt; x < x1; ++x) {
      const float z = main[(int64_t(y) * w + x) * 4 + 3];
      const float r = blurRadius(P, z);
      radius[int64_t(y) * w + x] = r;
      g = maxf(g, r);
      near = minf(near, z);
    }
  out[0] = g, out[1] = near;
}

// The largest radius and nearest depth over the 3 x 3 tiles around (tc, tr)
// of a grid of blurTileSummary pairs, clamped to the grid.
VELLORA_HD inline void blurNeighbourhood(const float* tiles, int32_t cols, int32_t rows, int32_t tc, int32_t tr,
                                         float out[2]) {
  float v = 0.0f, near = kStageFarDepth;
  for (int32_t j = -1; j <= 1; ++j)
    for (int32_t i = -1; i <= 1; ++i) {
      const int32_t cc = clampIndex(tc + i, 0, cols - 1), rr = clampIndex(tr + j, 0, rows - 1);
      v = maxf(v, tiles[(rr * cols + cc) * 2]);
      near = minf(near, tiles[(rr * cols + cc) * 2 + 1]);
    }
  out[0] = v, out[1] = near;
}

// Past what distance a gather tap of a pixel (radius c0, depth z) weighs
// nothing: a tap counts out to 1.5 px beyond the blur it brings, its own
// when nearer than the pixel, else at most the pixel's. Nearer taps lie
// between the neighbourhood's nearest depth and z, and the blur radius over
// a span of depths is largest at one end (it falls to the focus, then
// rises). Only while every tap stays within the 3 x 3 tiles (v + 2 <= the
// tile side); beyond, every tap is taken. The margin covers rounding.
VELLORA_HD inline float gatherReach(const StageParams& P, float v, float c0, float z, float nearest) {
  const int32_t bt = P.blurTile > 0 ? P.blurTile : 1;
  if (!(v + 2.0f <= float(bt))) return 3.4e38f;
  const float e = nearest < z ? maxf(c0, blurRadius(P, nearest)) : c0;
  return e * 1.0001f + 1.501f;
}

// Bloom grid cell (c, r): the exposed colour above the threshold, averaged.
VELLORA_HD inline void bloomDownsample(const StageParams& P, const float* main, int32_t w, int32_t h, int32_t c,
                                       int32_t r, float out[4]) {
  const int32_t cell = P.bloomCell;
  const int32_t x0 = c * cell, y0 = r * cell;
  const int32_t x1 = x0 + cell < w ? x0 + cell : w, y1 = y0 + cell < h ? y0 + cell : h;
  float s0 = 0.0f, s1 = 0.0f, s2 = 0.0f;
  int32_t n = 0;
  for (int32_t y = y0; y < y1; ++y)
    for (int32_t x = x0; x < x1; ++x) {
      const float* p = main + (int64_t(y) * w + x) * 4;
      const float cr = p[0] * P.exposure, cg = p[1] * P.exposure, cb = p[2] * P.exposure;
      const float lum = 0.2126f * cr + 0.7152f * cg + 0.0722f * cb;
      const float wgt = maxf(lum - P.bloomThreshold, 0.0f) / maxf(lum, 1e-4f);
      s0 += cr * wgt, s1 += cg * wgt, s2 += cb * wgt;
      ++n;
    }
  const float k = 1.0f / float(n > 0 ? n : 1);
  out[0] = s0 * k, out[1] = s1 * k, out[2] = s2 * k, out[3] = 0.0f;
}

// One Gaussian pass over the grid at cell (c, r), along (dc, dr); cells
// beyond the edge repeat the edge cell.
VELLORA_HD inline void bloomBlur(const StageParams& P, const float* grid, int32_t c, int32_t r, int32_t dc,
                                 int32_t dr, float out[4]) {
  const int32_t n = bloomTaps(P.bloomRadius);
  float s[4] = {0, 0, 0, 0}, weights = 0.0f;
  for (int32_t j = -n; j <= n; ++j) {
    const int32_t cc = clampIndex(c + j * dc, 0, P.bloomCols - 1), rr = clampIndex(r + j * dr, 0, P.bloomRows - 1);
    const float wgt = bloomWeight(P.bloomRadius, j);
    const float* p = grid + (int64_t(rr) * P.bloomCols + cc) * 4;
    for (int32_t i = 0; i < 4; ++i) s[i] += p[i] * wgt;
    weights += wgt;
  }
  for (int32_t i = 0; i < 4; ++i) out[i] = s[i] / weights;
}

VELLORA_HD inline void bloomAt(const StageParams& P, const float* grid, int32_t x, int32_t y, float out[3]) {
  const float gx = (float(x) + 0.5f) / float(P.bloomCell) - 0.5f, gy = (float(y) + 0.5f) / float(P.bloomCell) - 0.5f;
  const float fx = floorf(gx), fy = floorf(gy);
  const float tx = gx - fx, ty = gy - fy;
  const int32_t c0 = clampIndex(truncInt(fx), 0, P.bloomCols - 1), c1 = clampIndex(truncInt(fx) + 1, 0, P.bloomCols - 1);
  const int32_t r0 = clampIndex(truncInt(fy), 0, P.bloomRows - 1), r1 = clampIndex(truncInt(fy) + 1, 0, P.bloomRows - 1);
  for (int32_t i = 0; i < 3; ++i) {
    const float a = grid[(int64_t(r0) * P.bloomCols + c0) * 4 + i], b = grid[(int64_t(r0) * P.bloomCols + c1) * 4 + i];
    const float c = grid[(int64_t(r1) * P.bloomCols + c0) * 4 + i], d = grid[(int64_t(r1) * P.bloomCols + c1) * 4 + i];
    out[i] = bilinearBlend(a, b, c, d, tx, ty);
  }
}

// Finished pixel (x, y): depth of field, exposure, bloom, tone, vignette, grain.
VELLORA_HD inline void stageFinalPixel(const StageParams& P, const StageBuffers& B, int32_t x, int32_t y,
                                       float out[4]) {
  const int64_t at = int64_t(y) * B.w + x;
  const float* m = B.main + at * 4;
  float c[3] = {m[0], m[1], m[2]};
  const float z = m[3];
  const float c0 = B.radius[at];
  const int32_t bt = P.blurTile > 0 ? P.blurTile : 1;
  const float* around = B.blurGrid + (int64_t(y / bt) * B.gridCols + x / bt) * 2;
  const float v = around[0];
  // Taps come out from the pixel; past the reach they weigh nothing.
  const float* tapRadii = B.tapRadii + int32_t(clampf(v * v * 0.35f, 12.0f, 64.0f)) * kSpiralTaps;
  const float reach = gatherReach(P, v, c0, z, around[1]);
  if (v >= 0.75f && tapRadii[1] * v < reach) {
    const int32_t n = int32_t(clampf(v * v * 0.35f, 12.0f, 64.0f));
    const float rot = hashFraction(stageHash(depthOfFieldBase(P.seed), y, x)) * kTwoPi;
    const float cr = cosf(rot), sr = sinf(rot);
    float s[3] = {c[0], c[1], c[2]}, weight = 1.0f;
    for (int32_t j = 1; j < n; ++j) {
      const float radius = tapRadii[j] * v;
      if (!(radius < reach)) break;
      float ca, sa;
      spiralTap(B.spiral, j, cr, sr, ca, sa);
      const int32_t sx = clampIndex(int32_t(float(x) + 0.5f + ca * radius), 0, B.w - 1);
      const int32_t sy = clampIndex(int32_t(float(y) + 0.5f + sa * radius), 0, B.h - 1);
      const float* q = B.main + (int64_t(sy) * B.w + sx) * 4;
      const float rj = B.radius[int64_t(sy) * B.w + sx];
      // The tap's own blur when nearer, else the smaller of the two.
      const float e = minf(rj, q[3] < z ? 3.4e38f : c0);
      const float t = clamp01((e - (radius - 1.5f)) / 2.0f);
      const float wj = smooth01(t);
      for (int32_t i = 0; i < 3; ++i) s[i] += q[i] * wj;
      weight += wj;
    }
    for (int32_t i = 0; i < 3; ++i) c[i] = s[i] / weight;
  }
  for (int32_t i = 0; i < 3; ++i) c[i] *= P.exposure;
  if (B.bloom) {
    float b[3];
    bloomAt(P, B.bloom, x, y, b);
    for (int32_t i = 0; i < 3; ++i) c[i] += P.bloomAmount * b[i];
  }
  stageFinish(P, x, y, c, out);
}

}  // namespace deduv
