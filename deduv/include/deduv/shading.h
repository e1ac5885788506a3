#pragma once
// Colour of the deduv sheet behind a scene, per pixel. The scene kernel
// includes this too: inline, no allocation, no host-only calls. Every stage
// whose amount or slot is off is skipped, so a plain sheet is two tile samples.
#include <stdint.h>

#include <cmath>

#include "deduv/background_block.h"
#include "deduv/hd.h"
#include "deduv/maths.h"
#include "deduv/noise.h"
#include "deduv/pic_desc.h"
#include "deduv/sampling.h"
#include "deduv/tile_desc.h"

namespace deduv {

// Overlay blend of channel v with the layer g, the layer choosing the branch
// (hard light). Not named overlayBlend: the transitions have an inline of that
// name whose base chooses, and two inline bodies under one name let the
// linker hand one caller the other's wherever a call is not inlined.
VELLORA_HD inline float hardLightBlend(float v, float g) {
  return g < 0.5f ? 2.0f * v * g : 1.0f - 2.0f * (1.0f - v) * (1.0f - g);
}

// A one-pixel anti-aliased stripe of width w centred on every multiple of p.
VELLORA_HD VELLORA_INLINE float ruleLine(float c, float p, float w) {
  return clamp01(w * 0.5f + 0.5f - fabsf(c - nearest(c / p) * p));
}

// Coffee-ring stain value at Z (sheet heights x 1.4): the largest over the 3x3 cells.
VELLORA_HD inline float coffeeRings(float zx, float zy, float stains) {
  const int32_t bx = cellOf(zx);
  const int32_t by = cellOf(zy);
  const float wobble = (valueNoise(9.0f * zx, 9.0f * zy, 35u) - 0.5f) * 0.012f;
  const float chance = stains * 0.32f + 0.12f;
  float best = 0.0f;
  for (int32_t j = -1; j <= 1; ++j) {
    const int32_t cy = cellOffset(by, j);
    for (int32_t i = -1; i <= 1; ++i) {
      const int32_t cx = cellOffset(bx, i);
      const uint32_t h = (uint32_t(cx) * 0x8DA6B343u) ^ (uint32_t(cy) * 0xD8163841u);
      if (!(unitHash(h ^ 0x9AD9C928u) <= chance)) continue;
      const float ox = float(cx) + 0.2f + 0.6f * unitHash(h ^ 0x65F47C47u);
      const float oy = float(cy) + 0.2f + 0.6f * unitHash(h ^ 0x310F2F66u);
      const float r = 0.16f + 0.12f * unitHash(h ^ 0xFC29E285u);
      const float ex = zx - ox, ey = zy - oy;
      const float d = sqrtf(ex * ex + ey * ey);
      const float a = atan2f(ey, ex);
      const float line = 1.0f - smoothstep(0.004f, 0.016f, fabsf(wobble + d - r));
      const float arc = smoothstep(0.25f, 0.55f, valueNoise(1.3f * a + 7.0f * float(cx), 3.0f * float(cy), 36u));
      const float fill = 1.0f - smoothstep(r - 0.02f, r, d);
      const float value = (0.03f * fill + 0.3f * arc * line) * stains;
      best = maxf(best, value);
    }
  }
  return best;
}

// Ruling intensity (before opacity) at the centred sheet point (cx, cy).
VELLORA_HD VELLORA_INLINE float ruling(int32_t kind, float s, float cx, float cy) {
  switch (kind) {
    case 1:
    case 6:
    case 7:
      return ruleLine(cy, s, 0.042f * s);
    case 2:
      return ruleLine(cy, s, 0.035f * s);
    case 3:
      return maxf(ruleLine(cx, s, 0.0315f * s), ruleLine(cy, s, 0.0315f * s));
    case 4: {
      const float dx = cx - nearest(cx / s) * s;
      const float dy = cy - nearest(cy / s) * s;
      return clamp01(0.04f * s - sqrtf(dx * dx + dy * dy) + 0.5f);
    }
    case 5:
    case 10: {
      const float bold = kind == 5 ? 5.0f * s : 10.0f * s;
      const float wb = kind == 5 ? 0.063f * s : 0.1511f * s;
      const float wf = kind == 5 ? 0.0315f * s : 0.0916f * s;
      return maxf(maxf(ruleLine(cx, bold, wb), ruleLine(cy, bold, wb)),
                  maxf(ruleLine(cx, s, wf), ruleLine(cy, s, wf)));
    }
    case 8: {
      const float band = 4.0f * s;
      const float q = cy - nearest(cy / band) * band;
      const float half = 0.021f * s + 0.5f;
      const float dashes = ruleLine(cx, s / 2.0f, 0.25f * s);
      const float lower = clamp01(half - fabsf(q + s));
      const float upper = clamp01(half - fabsf(q - s));
      const float middle = dashes * clamp01(half - fabsf(q));
      return maxf(maxf(lower, upper), middle);
    }
    case 9: {
      const float band = 4.0f * s;
      const float q = cy - nearest(cy / band) * band;
      return fabsf(q) < 1.25f * s ? ruleLine(q, s / 2.0f, 0.0315f * s) : 0.0f;
    }
    default:
      return 0.0f;
  }
}

// Margin or header line intensity (before opacity) at the centred point.
VELLORA_HD inline float marginLine(float kind, float height, float cx, float cy) {
  if (kind < 2.5f) {
    const float w16 = height * 1.7777778f;
    const float m = height * 4.41f / 1080.0f * 0.5f + 0.5f;
    const float c1 = cx + 0.34999f * w16;
    float M = clamp01(m - fabsf(c1 - nearest(c1 / w16) * w16));
    if (kind > 1.5f) {
      const float c2 = cx + 0.32917f * w16;
      M = maxf(M, clamp01(m - fabsf(c2 - nearest(c2 / w16) * w16)));
    }
    return M;
  }
  const float q = cy - height / 3.0f;
  return clamp01(0.0035f * height + 0.5f - fabsf(q - nearest(q / height) * height));
}

// The stages of shadeDeduv, each one pixel's maths. shadeDeduv runs them in
// order for one pixel (the kernels); the CPU row loop runs each over a run of
// pixels, so the stages that are off are tested once per run and the
// arithmetic ones vectorise across pixels. Both give the same floats.

// Which stages a block switches on: the tests shadeDeduv makes.
VELLORA_HD inline bool sheetTiled(const pk::BackgroundU& bg) { return bg.textureSlot < 1; }
VELLORA_HD inline bool sheetCrinkled(const pk::BackgroundU& bg) { return bg.crinkleAmount > 0.0f; }
VELLORA_HD inline bool sheetMottled(const pk::BackgroundU& bg) { return bg.mottle > 0.0f; }
VELLORA_HD inline bool sheetRuled(const pk::BackgroundU& bg) { return bg.lineKind > 0.0f; }
VELLORA_HD inline bool sheetMargined(const pk::BackgroundU& bg) { return bg.marginKind > 0.5f; }
VELLORA_HD inline bool sheetImperfect(const pk::BackgroundU& bg) {
  return bg.stains > 0.0f || bg.scratches > 0.0f || bg.dust > 0.0f;
}
VELLORA_HD inline bool sheetWorn(const pk::BackgroundU& bg, int i) {
  return !(bg.wearSlots[i] < 1 || !(bg.wearAmounts[i] > 0.0f));
}
VELLORA_HD inline bool sheetOverlaid(const pk::BackgroundU& bg) { return bg.overlaySlot >= 1 && bg.overlayAmount > 0.0f; }
VELLORA_HD inline bool sheetPhotoMottled(const pk::BackgroundU& bg) {
  return bg.wearSlots[3] >= 1 && bg.wearAmounts[3] > 0.0f;
}
VELLORA_HD inline bool sheetVignetted(const pk::BackgroundU& bg) { return bg.vignette > 0.0f; }

// A point of the sheet: X, Y after the sheet's own transform, Xc, Yc the
// same about the sheet's centre.
struct SheetPoint {
  float X, Y, Xc, Yc;
};

// 1. The sheet's own transform of deduv-plane point (x, y).
VELLORA_HD VELLORA_INLINE SheetPoint sheetPoint(const pk::BackgroundU& bg, float x, float y) {
  const float W = bg.width, H = bg.height;
  const float dx = x - bg.centreX, dy = y - bg.centreY;
  SheetPoint p;
  p.X = (dx * bg.cosA + dy * bg.sinA) * bg.viewScale + bg.centreX - bg.offsetX;
  p.Y = (dy * bg.cosA - dx * bg.sinA) * bg.viewScale + bg.centreY - bg.offsetY;
  p.Xc = p.X - W / 2.0f;
  p.Yc = p.Y - H / 2.0f;
  return p;
}

// Each stage that reads a texture is split into where it reads (...Point)
// and what it makes of the read (...Of, ...Mix), so the CPU rows can read a
// whole run's taps between the two.

// 2. Base brightness from the grain tile (sheetTiled)...
VELLORA_HD VELLORA_INLINE void sheetTilePoint(const pk::BackgroundU& bg, float X, float Y, float& u, float& v) {
  u = X * bg.deduvTileScaleX + bg.deduvTileOffsetX;
  v = Y * bg.deduvTileScaleY + bg.deduvTileOffsetY;
}
VELLORA_HD VELLORA_INLINE float sheetTileBaseOf(const pk::BackgroundU& bg, float t) {
  return (t - 0.5f) * bg.grainGain + bg.grainBase;
}
VELLORA_HD VELLORA_INLINE float sheetTileBase(const pk::BackgroundU& bg, const uint8_t* tiles, const pk::TileDesc& deduvTile,
                                             float X, float Y) {
  float u, v;
  sheetTilePoint(bg, X, Y, u, v);
  return sheetTileBaseOf(bg, sampleTileWrap(tiles, deduvTile, u, v));
}

// ...or the tinted canvas texture's colour (brightness 1).
VELLORA_HD VELLORA_INLINE void sheetTexturePoint(const pk::BackgroundU& bg, const pk::PicDesc& textureDesc, float Xc,
                                                float Yc, float& u, float& v) {
  const float pw = float(textureDesc.width), ph = float(textureDesc.height);
  u = (Xc - bg.grainShiftX) * bg.textureScaleX + pw / 2.0f;
  v = ph / 2.0f - (Yc - bg.grainShiftY) * bg.textureScaleY;
}
VELLORA_HD VELLORA_INLINE Rgba sheetTextureBaseOf(const pk::BackgroundU& bg, float r, float g, float b) {
  return Rgba{r * bg.textureTintR, g * bg.textureTintG, b * bg.textureTintB, 1.0f};
}
VELLORA_HD VELLORA_INLINE Rgba sheetTextureBase(const pk::BackgroundU& bg, const void* texturePixels,
                                               const pk::PicDesc& textureDesc, float Xc, float Yc) {
  float u, v;
  sheetTexturePoint(bg, textureDesc, Xc, Yc, u, v);
  const Rgba s = sampleTileRgbaWrap(texturePixels, textureDesc, u, v);
  return sheetTextureBaseOf(bg, s.r, s.g, s.b);
}

// 3. Crinkle relief (sheetCrinkled) on brightness b.
VELLORA_HD VELLORA_INLINE void sheetCrinklePoint(const pk::BackgroundU& bg, float X, float Y, float& u, float& v) {
  u = X * bg.crinkleScaleX + bg.crinkleOffsetX;
  v = Y * bg.crinkleScaleY + bg.crinkleOffsetY;
}
VELLORA_HD VELLORA_INLINE float sheetCrinkleOf(const pk::BackgroundU& bg, float r, float b) {
  return b * ((2.0f * r - 1.0f) * bg.crinkleAmount + 1.0f);
}
VELLORA_HD VELLORA_INLINE float sheetCrinkle(const pk::BackgroundU& bg, const uint8_t* tiles,
                                            const pk::TileDesc& crinkleTile, float X, float Y, float b) {
  float u, v;
  sheetCrinklePoint(bg, X, Y, u, v);
  return sheetCrinkleOf(bg, sampleTileWrap(tiles, crinkleTile, u, v), b);
}

// 4. Mottle (sheetMottled) on brightness b, its lattice wrapped by wrap.
template <class Wrap>
VELLORA_HD VELLORA_INLINE float sheetMottleWrapped(const pk::BackgroundU& bg, float X, float Y, float b,
                                                   const Wrap& wrap) {
  const float mx = X * bg.cellScaleX, my = Y * bg.cellScaleY;
  const float n = 0.35f * valueNoiseWrapped(2.0f * mx, 2.0f * my, 6u, 2 * bg.cellsX, 2 * bg.cellsY, wrap) +
                  0.65f * valueNoiseWrapped(mx, my, 5u, bg.cellsX, bg.cellsY, wrap);
  return b * ((2.0f * n - 1.0f) * bg.mottle * 0.24f + 1.0f);
}
VELLORA_HD VELLORA_INLINE float sheetMottle(const pk::BackgroundU& bg, float X, float Y, float b) {
  return sheetMottleWrapped(bg, X, Y, b, LatticeWrap{});
}
// Whether the mottle at (X, Y) may take LatticeWrapNear.
VELLORA_HD VELLORA_INLINE bool sheetMottleNear(const pk::BackgroundU& bg, float X, float Y) {
  const float mx = X * bg.cellScaleX, my = Y * bg.cellScaleY;
  const bool fineX = latticeNear(2.0f * mx, 2 * bg.cellsX), fineY = latticeNear(2.0f * my, 2 * bg.cellsY);
  const bool coarseX = latticeNear(mx, bg.cellsX), coarseY = latticeNear(my, bg.cellsY);
  return fineX && fineY && coarseX && coarseY;
}

// 5. Colour from the base colour (cr, cg, cb) and brightness b.
VELLORA_HD VELLORA_INLINE Rgba sheetColour(const pk::BackgroundU& bg, float cr, float cg, float cb, float b) {
  return Rgba{cr * bg.deduvR * b, cg * bg.deduvG * b, cb * bg.deduvB * b, 1.0f};
}

// 6. Ruling (sheetRuled) of pattern sheetLineKind, then the margin
// (sheetMargined) over it.
VELLORA_HD inline int32_t sheetLineKind(const pk::BackgroundU& bg) { return int32_t(nearest(bg.lineKind)); }
VELLORA_HD VELLORA_INLINE Rgba sheetRulingOf(const pk::BackgroundU& bg, int32_t k, float Xc, float Yc, Rgba c) {
  const float U = ruling(k, bg.lineSpacing, Xc, Yc) * bg.lineOpacity;
  c.r = c.r + (bg.lineR - c.r) * U;
  c.g = c.g + (bg.lineG - c.g) * U;
  c.b = c.b + (bg.lineB - c.b) * U;
  return c;
}
VELLORA_HD VELLORA_INLINE Rgba sheetRuling(const pk::BackgroundU& bg, float Xc, float Yc, Rgba c) {
  return sheetRulingOf(bg, sheetLineKind(bg), Xc, Yc, c);
}
VELLORA_HD VELLORA_INLINE Rgba sheetMargin(const pk::BackgroundU& bg, float Xc, float Yc, Rgba c) {
  const float M = bg.lineOpacity * marginLine(bg.marginKind, bg.height, Xc, Yc);
  c.r = c.r + (bg.marginR - c.r) * M;
  c.g = c.g + (bg.marginG - c.g) * M;
  c.b = c.b + (bg.marginB - c.b) * M;
  return c;
}

// 7. Procedural imperfections (sheetImperfect) at (px, py) = (X, Y) / height:
// the stains' blot, scratches and dust, each 0 when its amount is off, then
// mixed into the colour.
VELLORA_HD VELLORA_INLINE float sheetBlot(const pk::BackgroundU& bg, float px, float py) {
  const float n = 0.35f * valueNoise(4.0f * px, 4.0f * py, 22u) + 0.65f * valueNoise(1.6f * px, 1.6f * py, 21u);
  return smoothstep(0.56f, 0.82f, n) * bg.stains * 0.38f;
}
// Scratches and dust are a fine pattern times a coarse noise, through a step
// that is 0 below its lower edge. The fine pattern never exceeds 1, so where
// the coarse noise lies below ...Shows's bound the result is 0 whatever the
// fine one is: the row loops skip the fine pattern there and get the same 0.
//
// Scratches: the coarse noise picks the worn patches; in them, sparse thin
// strokes of their own length, angle and depth, a few pixels to a third of
// the frame height long, deepest in the middle. One stroke may start in each
// cell of a lattice kScratchCells to the frame height; a stroke reaches at
// most one cell from its centre, so the 3 x 3 cells around a point hold all
// that can cover it.
constexpr float kScratchCells = 5.0f;
VELLORA_HD VELLORA_INLINE float sheetScratchCoarse(float px, float py) { return valueNoise(6.0f * px, 6.0f * py, 25u); }
VELLORA_HD VELLORA_INLINE float sheetScratchFine(float px, float py) {
  const float gx = px * kScratchCells, gy = py * kScratchCells;
  const float fx = floorf(gx), fy = floorf(gy);
  // Half a pixel of a 1080-high frame, in cells: the strokes' half width.
  const float halfWidth = 0.55f / 1080.0f * kScratchCells;
  float best = 0.0f;
  for (int32_t j = -1; j <= 1; ++j) {
    for (int32_t i = -1; i <= 1; ++i) {
      const float cx = fx + float(i), cy = fy + float(j);
      const uint32_t h = (uint32_t(int32_t(cx)) * 0x8DA6B343u) ^ (uint32_t(int32_t(cy)) * 0xD8163841u) ^ 0x5C3A7E19u;
      if (unitHash(h ^ 0x9AD9C928u) > 0.5f) continue;  // half the cells hold none
      const float ox = cx + unitHash(h ^ 0x65F47C47u), oy = cy + unitHash(h ^ 0x310F2F66u);
      // Many short nicks, a few long ones.
      const float u = unitHash(h ^ 0x1B873593u), u2 = u * u;
      const float half = 0.012f + 0.94f * u2 * u2;
      const float rx = gx - ox, ry = gy - oy;
      if (rx * rx + ry * ry >= half * half) continue;  // out of its reach: skip the angle
      const float angle = 3.14159265f * unitHash(h ^ 0xFC29E285u);
      const float dx = cosf(angle), dy = sinf(angle);
      const float t = (rx * dx + ry * dy) / half;  // -1 .. 1 along the stroke
      if (t <= -1.0f || t >= 1.0f) continue;
      // A stiff point drags a slight bow.
      const float bow = (unitHash(h ^ 0x85EBCA6Bu) - 0.5f) * 0.06f * half * (1.0f - t * t);
      const float across = fabsf(rx * dy - ry * dx - bow);
      const float line = 1.0f - smoothstep(0.3f * halfWidth, 2.0f * halfWidth, across);
      const float depth = (0.45f + 0.55f * unitHash(h ^ 0xC2B2AE35u)) * (1.0f - t * t);
      best = fmaxf(best, line * depth);
    }
  }
  return best;
}
VELLORA_HD VELLORA_INLINE float sheetScratchOf(const pk::BackgroundU& bg, float fine, float coarse) {
  return fine * smoothstep(0.4f, 0.55f, coarse) * bg.scratches * 1.5f;
}
VELLORA_HD VELLORA_INLINE bool sheetScratchShows(float coarse) { return coarse >= 0.4f; }
VELLORA_HD VELLORA_INLINE float sheetScratch(const pk::BackgroundU& bg, float px, float py) {
  return sheetScratchOf(bg, sheetScratchFine(px, py), sheetScratchCoarse(px, py));
}
VELLORA_HD VELLORA_INLINE float sheetDustCoarse(float px, float py) { return valueNoise(9.0f * px, 9.0f * py, 26u); }
VELLORA_HD VELLORA_INLINE float sheetDustFine(float px, float py) { return valueNoise(520.0f * px, 520.0f * py, 24u); }
VELLORA_HD VELLORA_INLINE float sheetDustOf(const pk::BackgroundU& bg, float coarse, float fine) {
  return smoothstep(0.62f, 0.80f, coarse * fine) * bg.dust * 0.01f;
}
VELLORA_HD VELLORA_INLINE bool sheetDustShows(float coarse) { return coarse >= 0.6f; }
VELLORA_HD VELLORA_INLINE float sheetDust(const pk::BackgroundU& bg, float px, float py) {
  return sheetDustOf(bg, sheetDustCoarse(px, py), sheetDustFine(px, py));
}
// The mix on a light sheet: the imperfections darken.
VELLORA_HD VELLORA_INLINE Rgba sheetImperfectionLight(const pk::BackgroundU& bg, float blot, float Q, float N, Rgba c) {
  float R = c.r, G = c.g, B = c.b;
  const bool stained = bg.stains > 0.0f;
  const float tR = stained ? 0.8f : 0.0f, tG = stained ? 0.68f : 0.0f, tB = stained ? 0.5f : 0.0f;
  R = R * (1.0f - 0.45f * Q) * ((tR - 1.0f) * blot + 1.0f) * (1.0f - 0.7f * N);
  G = G * (1.0f - 0.48f * Q) * ((tG - 1.0f) * blot + 1.0f) * (1.0f - 0.72f * N);
  B = B * (1.0f - 0.52f * Q) * ((tB - 1.0f) * blot + 1.0f) * (1.0f - 0.74f * N);
  return Rgba{R, G, B, c.a};
}
// Whether a dark sheet's stains add an accent of their own (sheetStainAccent).
VELLORA_HD VELLORA_INLINE bool sheetStainAccented(const pk::BackgroundU& bg) {
  return bg.stainStyle != 0 && bg.stains > 0.0f;
}
// The accent a dark sheet's stain style adds at (px, py), for
// sheetStainAccented sheets.
VELLORA_HD VELLORA_INLINE float sheetStainAccent(const pk::BackgroundU& bg, float px, float py, float blot) {
  float A = 0.0f;
  if (bg.stainStyle == 1) {
    A = 0.17f * blot;
  } else if (bg.stainStyle == 2) {
    A = smoothstep(0.62f, 0.86f,
                   0.7f * valueNoise(0.7f * px, 0.7f * py, 27u) + 0.3f * valueNoise(2.2f * px, 2.2f * py, 28u)) *
        bg.stains * 0.19f;
  } else if (bg.stainStyle >= 3) {
    A = coffeeRings(1.4f * px, 1.4f * py, bg.stains);
  }
  return A;
}
// The mix on a dark sheet: the imperfections lighten, and the accent A
// (used only on sheetStainAccented sheets) adds a tint.
VELLORA_HD VELLORA_INLINE Rgba sheetImperfectionDark(const pk::BackgroundU& bg, float blot, float Q, float N, float A,
                                                     Rgba c) {
  float R = c.r, G = c.g, B = c.b;
  const float j = 0.22f * Q + (bg.stainStyle == 0 ? 0.1f * blot : 0.0f) + 0.35f * N;
  R += 0.95f * j;
  G += 0.92f * j;
  B += 0.86f * j;
  if (sheetStainAccented(bg)) {
    R += A;
    G += 0.68f * A;
    B += 0.36f * A;
  }
  return Rgba{R, G, B, c.a};
}
VELLORA_HD VELLORA_INLINE Rgba sheetImperfectionMix(const pk::BackgroundU& bg, float px, float py, float blot, float Q,
                                                    float N, Rgba c) {
  if (bg.darkDeduv <= 0.5f) return sheetImperfectionLight(bg, blot, Q, N, c);
  const float A = sheetStainAccented(bg) ? sheetStainAccent(bg, px, py, blot) : 0.0f;
  return sheetImperfectionDark(bg, blot, Q, N, A, c);
}
VELLORA_HD VELLORA_INLINE Rgba sheetImperfections(const pk::BackgroundU& bg, float X, float Y, Rgba c) {
  const float H = bg.height;
  const float px = X / H, py = Y / H;
  const float blot = bg.stains > 0.0f ? sheetBlot(bg, px, py) : 0.0f;
  const float Q = bg.scratches > 0.0f ? sheetScratch(bg, px, py) : 0.0f;
  const float N = bg.dust > 0.0f ? sheetDust(bg, px, py) : 0.0f;
  return sheetImperfectionMix(bg, px, py, blot, Q, N, c);
}

// Where the photographed wear and mottle are read: the picture stretched once
// over the sheet, bottom row first.
VELLORA_HD VELLORA_INLINE void sheetPicturePoint(const pk::BackgroundU& bg, const pk::PicDesc& d, float X, float Y,
                                                float& u, float& v) {
  const float W = bg.width, H = bg.height;
  u = float(d.width) * X / W;
  v = float(d.height) * (H - Y) / H;
}

// 8. Photographed wear i (0 stains, 1 scratches, 2 dust; sheetWorn) multiplies.
VELLORA_HD VELLORA_INLINE Rgba sheetWearMix(const pk::BackgroundU& bg, int i, float sr, float sg, float sb, Rgba c) {
  const float amount = bg.wearAmounts[i];
  c.r = c.r + (c.r * sr - c.r) * amount;
  c.g = c.g + (c.g * sg - c.g) * amount;
  c.b = c.b + (c.b * sb - c.b) * amount;
  return c;
}
VELLORA_HD VELLORA_INLINE Rgba sheetWear(const pk::BackgroundU& bg, int i, const void* pixels, const pk::PicDesc& d,
                                        float X, float Y, Rgba c) {
  float u, v;
  sheetPicturePoint(bg, d, X, Y, u, v);
  const Rgba s = sampleTileRgbaWrap(pixels, d, u, v);
  return sheetWearMix(bg, i, s.r, s.g, s.b, c);
}

// 9. Overlay texture (sheetOverlaid): its red channel g.
VELLORA_HD VELLORA_INLINE void sheetOverlayPoint(const pk::BackgroundU& bg, const pk::PicDesc& overlayDesc, float Xc,
                                                float Yc, float& u, float& v) {
  const float H = bg.height;
  const float k = float(1 - bg.canvasMode);
  const float pw = float(overlayDesc.width), ph = float(overlayDesc.height);
  u = (Xc - 0.137f * H * k - bg.flickerX) * bg.overlayScaleX + pw / 2.0f;
  v = ph / 2.0f - (Yc - 0.291f * H * k - bg.flickerY) * bg.overlayScaleY;
}
VELLORA_HD VELLORA_INLINE Rgba sheetOverlayMix(const pk::BackgroundU& bg, float g, Rgba c) {
  c.r = c.r + (hardLightBlend(c.r, g) - c.r) * bg.overlayAmount;
  c.g = c.g + (hardLightBlend(c.g, g) - c.g) * bg.overlayAmount;
  c.b = c.b + (hardLightBlend(c.b, g) - c.b) * bg.overlayAmount;
  return c;
}
VELLORA_HD VELLORA_INLINE Rgba sheetOverlay(const pk::BackgroundU& bg, const void* overlayPixels,
                                           const pk::PicDesc& overlayDesc, float Xc, float Yc, Rgba c) {
  float u, v;
  sheetOverlayPoint(bg, overlayDesc, Xc, Yc, u, v);
  return sheetOverlayMix(bg, sampleTileRgbaWrap(overlayPixels, overlayDesc, u, v).r, c);
}

// 10. Photographed mottle (sheetPhotoMottled), overlay-blended per channel.
VELLORA_HD VELLORA_INLINE Rgba sheetPhotoMottleMix(const pk::BackgroundU& bg, float sr, float sg, float sb, Rgba c) {
  const float amount = bg.wearAmounts[3];
  c.r = c.r + (hardLightBlend(c.r, sr) - c.r) * amount;
  c.g = c.g + (hardLightBlend(c.g, sg) - c.g) * amount;
  c.b = c.b + (hardLightBlend(c.b, sb) - c.b) * amount;
  return c;
}
VELLORA_HD VELLORA_INLINE Rgba sheetPhotoMottle(const pk::BackgroundU& bg, const void* mottlePixels,
                                               const pk::PicDesc& mottleDesc, float X, float Y, Rgba c) {
  float u, v;
  sheetPicturePoint(bg, mottleDesc, X, Y, u, v);
  const Rgba s = sampleTileRgbaWrap(mottlePixels, mottleDesc, u, v);
  return sheetPhotoMottleMix(bg, s.r, s.g, s.b, c);
}

// 11. Vignette (sheetVignetted) about the unshifted point (x, y).
VELLORA_HD VELLORA_INLINE Rgba sheetVignette(const pk::BackgroundU& bg, float x, float y, Rgba c) {
  const float W = bg.width, H = bg.height;
  const float ex = x - W / 2.0f, ey = y - H / 2.0f;
  const float r = 2.0f * sqrtf(ex * ex + ey * ey) / sqrtf(W * W + H * H);
  const float hard = smoothstep(0.7f, 0.95f, r);
  const float v = 1.0f - (hard + (smoothstep(0.22f, 0.95f, r) - hard) * bg.vignetteSoftness) * bg.vignette;
  c.r *= v;
  c.g *= v;
  c.b *= v;
  return c;
}

// Colour of the sheet at deduv-plane point (x, y) (pixels, after the scene
// camera). tiles is the tile texel store; each picture pair is read only when
// its slot in the block is 1 or more.
VELLORA_HD VELLORA_INLINE Rgba shadeDeduv(const pk::BackgroundU& bg, float x, float y, const uint8_t* tiles,
                                          const pk::TileDesc& deduvTile, const pk::TileDesc& crinkleTile,
                                          const void* texturePixels, const pk::PicDesc& textureDesc,
                                          const void* overlayPixels, const pk::PicDesc& overlayDesc,
                                          const void* stainsPixels, const pk::PicDesc& stainsDesc,
                                          const void* scratchesPixels, const pk::PicDesc& scratchesDesc,
                                          const void* dustPixels, const pk::PicDesc& dustDesc,
                                          const void* mottlePixels, const pk::PicDesc& mottleDesc) {
  const SheetPoint p = sheetPoint(bg, x, y);
  float b;
  Rgba base;
  if (sheetTiled(bg)) {
    b = sheetTileBase(bg, tiles, deduvTile, p.X, p.Y);
    base = Rgba{1.0f, 1.0f, 1.0f, 1.0f};
  } else {
    base = sheetTextureBase(bg, texturePixels, textureDesc, p.Xc, p.Yc);
    b = 1.0f;
  }
  if (sheetCrinkled(bg)) b = sheetCrinkle(bg, tiles, crinkleTile, p.X, p.Y, b);
  if (sheetMottled(bg)) b = sheetMottle(bg, p.X, p.Y, b);
  Rgba c = sheetColour(bg, base.r, base.g, base.b, b);
  if (sheetRuled(bg)) {
    c = sheetRuling(bg, p.Xc, p.Yc, c);
    if (sheetMargined(bg)) c = sheetMargin(bg, p.Xc, p.Yc, c);
  }
  if (sheetImperfect(bg)) c = sheetImperfections(bg, p.X, p.Y, c);
  const void* wearPixels[3] = {stainsPixels, scratchesPixels, dustPixels};
  const pk::PicDesc* wearDescs[3] = {&stainsDesc, &scratchesDesc, &dustDesc};
  for (int i = 0; i < 3; ++i)
    if (sheetWorn(bg, i)) c = sheetWear(bg, i, wearPixels[i], *wearDescs[i], p.X, p.Y, c);
  if (sheetOverlaid(bg)) c = sheetOverlay(bg, overlayPixels, overlayDesc, p.Xc, p.Yc, c);
  if (sheetPhotoMottled(bg)) c = sheetPhotoMottle(bg, mottlePixels, mottleDesc, p.X, p.Y, c);
  if (sheetVignetted(bg)) c = sheetVignette(bg, x, y, c);
  return Rgba{c.r, c.g, c.b, 1.0f};
}

}  // namespace deduv
