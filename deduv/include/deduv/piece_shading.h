#pragma once
// Colour of one piece of deduv at one scene point: drop shadow, torn or clean
// edge, picture, deduv colour and tiles, folds and write-on marks. Kernels
// include this too: inline, no allocation, no host-only calls.
#include <stdint.h>

#include <cmath>

#include "deduv/hd.h"
#include "deduv/maths.h"
#include "deduv/pic_desc.h"
#include "deduv/piece_edges.h"
#include "deduv/sampling.h"
#include "deduv/scene_blocks.h"
#include "deduv/tile_desc.h"

namespace deduv {

// What a piece reads besides its block; a missing picture is the slot-0 one.
struct PieceSources {
  const void* picture;
  pk::PicDesc pictureDesc;
  const float* outline;
  pk::OutlineDesc outlineDesc;
  const uint8_t* tiles;
  pk::TileDesc crinkle;
  pk::TileDesc grain;
  const void* animA;
  pk::PicDesc animADesc;
  const void* animB;
  pk::PicDesc animBDesc;
  // The crinkle and grain footprints for pixel size footPx, when footReady:
  // a caller shading many pixels of one view works them out once.
  bool footReady;
  float footPx;
  TileFootprint crinkleFoot;
  TileFootprint grainFoot;
};

// The crinkle and grain footprints of piece p at pixel size px into src.
VELLORA_HD inline void prepareFootprints(const pk::PieceU& p, float px, PieceSources& src) {
  src.footReady = true;
  src.footPx = px;
  src.crinkleFoot = tileFootprint(p.crinkleScale * px);
  src.grainFoot = tileFootprint(p.grainScale * px);
}

// A shaded piece layer: premultiplied colour, how much of it is picture, and
// how much is covered by deduv or picture.
struct PieceSample {
  Rgba colour;
  float pictureWeight;
  float coverage;
};

VELLORA_HD inline Rgba over(const Rgba& top, const Rgba& under) {
  const float k = 1.0f - top.a;
  return Rgba{top.r + under.r * k, top.g + under.g * k, top.b + under.b * k, top.a + under.a * k};
}

VELLORA_HD inline Rgba zeroRgba() { return Rgba{0.0f, 0.0f, 0.0f, 0.0f}; }

VELLORA_HD inline PieceSample emptySample() { return PieceSample{zeroRgba(), 0.0f, 0.0f}; }

// A bilinear read whose first tap is texel (i, j), blended by (tx, ty)
// towards the next column and row; texels outside weigh 0.
VELLORA_HD VELLORA_INLINE Rgba pictureBilinearTaps(const void* pixels, const pk::PicDesc& pic, int32_t i, int32_t j,
                                                   float tx, float ty) {
  const float w00 = (1.0f - tx) * (1.0f - ty), w10 = tx * (1.0f - ty);
  const float w01 = (1.0f - tx) * ty, w11 = tx * ty;
  if (i >= 0 && j >= 0 && i + 1 < pic.width && j + 1 < pic.height) {
    // All four texels inside: the common case, read without clamping. Each
    // tap's four channels are one vector on the CPU (texel4 of a byte is
    // value * 0.003921569f; the sum runs in the same order in every lane).
    const ptrdiff_t at = ptrdiff_t(j) * pic.stride + ptrdiff_t(i) * 4;
    Texel4 v;
    if (pic.isFloat == 0) {
      const uint8_t* a = static_cast<const uint8_t*>(pixels) + at;
      const uint8_t* c = a + pic.stride;
      v = texel4(a) * w00 + texel4(a + 4) * w10 + texel4(c) * w01 + texel4(c + 4) * w11;
    } else {
      const float* a = static_cast<const float*>(pixels) + at;
      const float* c = a + pic.stride;
      v = texel4(a) * w00 + texel4(a + 4) * w10 + texel4(c) * w01 + texel4(c + 4) * w11;
    }
    return Rgba{v[0], v[1], v[2], v[3]};
  }
  const float weights[4] = {w00, w10, w01, w11};
  Rgba out = zeroRgba();
  for (int32_t n = 0; n < 4; ++n) {
    const int32_t ci = i + (n & 1), cj = j + (n >> 1);
    if (ci < 0 || cj < 0 || ci >= pic.width || cj >= pic.height) continue;
    const Rgba t = pictureTexel(pixels, pic, ci, cj);
    out.r += weights[n] * t.r;
    out.g += weights[n] * t.g;
    out.b += weights[n] * t.b;
    out.a += weights[n] * t.a;
  }
  return out;
}

// Where a picture read at x (along one axis) lands: whether it reads at all
// (within a pixel of the picture), its first tap and blend weight.
VELLORA_HD VELLORA_INLINE bool pictureAxisPoint(float x, float size, int32_t& i, float& t) {
  if (!(x >= -1.0f && x <= size + 1.0f)) return false;
  const float f = x - 0.5f;
  const float fi = floorf(f);
  i = truncInt(fi);
  t = f - fi;
  return true;
}

// Bilinear in picture pixels; texels outside weigh 0 (edges fade out).
VELLORA_HD inline Rgba samplePictureBilinear(const void* pixels, const pk::PicDesc& pic, float x, float y) {
  const float w = float(pic.width), h = float(pic.height);
  if (!(x >= -1.0f && y >= -1.0f && x <= w + 1.0f && y <= h + 1.0f)) return zeroRgba();
  const float fx = x - 0.5f, fy = y - 0.5f;
  const float fi = floorf(fx), fj = floorf(fy);
  const int32_t i = truncInt(fi), j = truncInt(fj);
  return pictureBilinearTaps(pixels, pic, i, j, fx - fi, fy - fj);
}

// Tent-filtered picture sample over a footprint of fx by fy picture pixels:
// nx by ny bilinear reads. A column of reads shares where it lands across,
// a row where it lands down, so those are worked out once per column and
// row (the floats samplePictureBilinear works out for each read).
VELLORA_HD inline Rgba samplePictureFootprint(const void* pixels, const pk::PicDesc& pic, float x, float y, float fx,
                                              float fy) {
  if (fx <= 1.0f && fy <= 1.0f) return samplePictureBilinear(pixels, pic, x, y);
  const float rx = maxf(fx, 1.0f), ry = maxf(fy, 1.0f);
  // Every tap lies within (x - rx, x + rx) x (y - ry, y + ry): off the picture they all read zero.
  if (x + rx < -1.0f || y + ry < -1.0f || x - rx > float(pic.width) + 1.0f || y - ry > float(pic.height) + 1.0f)
    return zeroRgba();
  const int32_t nx = int32_t(minf(maxf(ceilf(2.0f * rx), 2.0f), 5.0f));
  const int32_t ny = int32_t(minf(maxf(ceilf(2.0f * ry), 2.0f), 5.0f));
  int32_t ci[5], cj[5];
  float tx[5], ty[5], wx[5], wy[5];
  bool inX[5], inY[5];
  for (int32_t i = 0; i < nx; ++i) {
    const float a = 2.0f * (float(i) + 0.5f) / float(nx) - 1.0f;
    inX[i] = pictureAxisPoint(x + a * rx, float(pic.width), ci[i], tx[i]);
    wx[i] = 1.0f - fabsf(a);
  }
  for (int32_t j = 0; j < ny; ++j) {
    const float b = 2.0f * (float(j) + 0.5f) / float(ny) - 1.0f;
    inY[j] = pictureAxisPoint(y + b * ry, float(pic.height), cj[j], ty[j]);
    wy[j] = 1.0f - fabsf(b);
  }
  Rgba sum = zeroRgba();
  float weights = 0.0f;
  for (int32_t j = 0; j < ny; ++j) {
    for (int32_t i = 0; i < nx; ++i) {
      const float w = wx[i] * wy[j];
      const Rgba s = inX[i] && inY[j] ? pictureBilinearTaps(pixels, pic, ci[i], cj[j], tx[i], ty[j]) : zeroRgba();
      sum.r += w * s.r;
      sum.g += w * s.g;
      sum.b += w * s.b;
      sum.a += w * s.a;
      weights += w;
    }
  }
  const float k = 1.0f / weights;
  return Rgba{sum.r * k, sum.g * k, sum.b * k, sum.a * k};
}

// Piece-local point of scene point (X, Y).
VELLORA_HD inline void pieceLocal(const pk::PieceU& p, float X, float Y, float& lx, float& ly) {
  const float dx = X - p.cx, dy = Y - p.cy;
  lx = dx * p.cosA + dy * p.sinA;
  ly = dy * p.cosA - dx * p.sinA;
}

VELLORA_HD inline bool insideRadius(const pk::PieceU& p, float X, float Y) {
  const float dx = X - p.cx, dy = Y - p.cy;
  return dx * dx + dy * dy <= p.radius * p.radius;
}

VELLORA_HD inline void animPixel(const pk::PieceU& p, float lx, float ly, float& x, float& y) {
  x = p.animXX * lx + p.animXY * ly + p.animX0;
  y = p.animYX * lx + p.animYY * ly + p.animY0;
}

// The crinkle and grain footprints of piece p at pixel size px: src's
// ready ones when they are for px.
VELLORA_HD VELLORA_INLINE TileFootprint crinkleFootprint(const pk::PieceU& p, float px, const PieceSources& src) {
  return src.footReady && px == src.footPx ? src.crinkleFoot : tileFootprint(p.crinkleScale * px);
}
VELLORA_HD VELLORA_INLINE TileFootprint grainFootprint(const pk::PieceU& p, float px, const PieceSources& src) {
  return src.footReady && px == src.footPx ? src.grainFoot : tileFootprint(p.grainScale * px);
}

// Where the crinkle and grain tiles are read at a local point.
VELLORA_HD VELLORA_INLINE void crinklePoint(const pk::PieceU& p, float lx, float ly, float& u, float& v) {
  u = p.crinkleScale * lx + p.crinkleOffsetX;
  v = p.crinkleScale * ly + p.crinkleOffsetY;
}
VELLORA_HD VELLORA_INLINE void grainPoint(const pk::PieceU& p, float lx, float ly, float& u, float& v) {
  u = p.grainScale * lx + p.grainOffsetX;
  v = p.grainScale * ly + p.grainOffsetY;
}

// Multiplier g taken on by a tile read as c, at that tile's amount.
VELLORA_HD VELLORA_INLINE float tileTerm(float g, float c, float amount) {
  return g * ((2.0f * c - 1.0f) * amount + 1.0f);
}

// Multiplier of the crinkle and grain tiles at a local point.
VELLORA_HD inline float pieceTiles(const pk::PieceU& p, float lx, float ly, float px, const PieceSources& src) {
  float g = 1.0f;
  if (p.crinkleAmount > 0.0f) {
    float u, v;
    crinklePoint(p, lx, ly, u, v);
    g = tileTerm(g, sampleTileFootprint(src.tiles, src.crinkle, u, v, crinkleFootprint(p, px, src)), p.crinkleAmount);
  }
  if (p.grainAmount > 0.0f) {
    float u, v;
    grainPoint(p, lx, ly, u, v);
    g = tileTerm(g, sampleTileFootprint(src.tiles, src.grain, u, v, grainFootprint(p, px, src)), p.grainAmount);
  }
  return g;
}

// The front of a piece at a local point before its tiles: the edge's shade
// e and coverage m, the picture's coverage q and colour r, t = q * r.a;
// empty where neither edge nor picture shows.
struct PieceFront {
  float e, m, q, t;
  Rgba r;
  bool empty;
};

// Where piece p's picture is read at local point (lx, ly) and over how many
// picture pixels (fx, fy) at pixel size px.
VELLORA_HD VELLORA_INLINE void picturePoint(const pk::PieceU& p, float lx, float ly, float px, float& x, float& y,
                                            float& fx, float& fy) {
  x = (lx + p.halfW) * p.picScaleX;
  y = (ly + p.halfH) * p.picScaleY;
  fx = p.picScaleX * px;
  fy = p.picScaleY * px;
}

// pieceFrontAt up to its picture read: whether the front reads the picture
// (its colour f.r then is samplePictureFootprint at picturePoint).
VELLORA_HD VELLORA_INLINE bool pieceFrontCover(const pk::PieceU& p, float d, float e, float lx, float ly, float px,
                                               bool pictureClear, PieceFront& f) {
  f.e = e;
  f.m = clamp01(0.5f - d / px);
  f.q = 0.0f;
  f.r = zeroRgba();
  if (p.pictureSlot >= 0 && !(p.flags & pk::kPieceNoPicture)) {
    f.q = p.kind == 2 ? clamp01(0.5f - roundedBoxSdf(lx, ly, p.halfW, p.halfH) / px) : 1.0f;
    if (f.q > 0.0f && !pictureClear) return true;
    if (!(f.q > 0.0f)) f.q = 0.0f;
  }
  return false;
}

// pieceFrontAt after its picture read.
VELLORA_HD VELLORA_INLINE void pieceFrontClose(PieceFront& f) {
  f.t = f.q * f.r.a;
  f.empty = f.m <= 0.0f && f.t <= 0.0f;
}

// pieceFront from the edge distance d and its shade e at the point.
// pictureClear: the caller knows every texel the picture read could touch
// holds +0 in every channel, so the read gives +0 on every channel (what
// each of its taps and their weighted sums give) and is not made.
VELLORA_HD VELLORA_INLINE PieceFront pieceFrontAt(const pk::PieceU& p, float d, float e, float lx, float ly, float px,
                                                  const PieceSources& src, bool pictureClear = false) {
  PieceFront f;
  if (pieceFrontCover(p, d, e, lx, ly, px, pictureClear, f)) {
    float x, y, fx, fy;
    picturePoint(p, lx, ly, px, x, y, fx, fy);
    f.r = samplePictureFootprint(src.picture, src.pictureDesc, x, y, fx, fy);
  }
  pieceFrontClose(f);
  return f;
}

VELLORA_HD VELLORA_INLINE PieceFront pieceFront(const pk::PieceU& p, float lx, float ly, float px,
                                                const PieceSources& src) {
  float e;
  const float d = pieceEdgeDistance(p, src.outline, src.outlineDesc, lx, ly, e);
  return pieceFrontAt(p, d, e, lx, ly, px, src);
}

// The sample of a front that is not empty, its tiles' multiplier tiles; h
// scales alpha (animation mattes), o is the opacity.
VELLORA_HD VELLORA_INLINE PieceSample frontSample(const pk::PieceU& p, const PieceFront& f, float tiles, float h,
                                                  float o) {
  const float u = (p.flags & (pk::kPieceBare | pk::kPieceNoDeduv)) ? 0.0f : (1.0f - f.t) * f.m;
  const float g = tiles * h * o;
  PieceSample s;
  s.colour.r = (f.e * p.deduvR * u + f.q * f.r.r) * g;
  s.colour.g = (f.e * p.deduvG * u + f.q * f.r.g) * g;
  s.colour.b = (f.e * p.deduvB * u + f.q * f.r.b) * g;
  s.colour.a = (u + f.t) * h * o;
  s.pictureWeight = f.t * h * o;
  s.coverage = (1.0f - f.t) * f.m + f.t;
  return s;
}

// The front of the piece at (lx, ly); h scales alpha (animation mattes), o is
// the opacity.
VELLORA_HD inline PieceSample shadePieceBody(const pk::PieceU& p, float lx, float ly, float px, float h, float o,
                                             const PieceSources& src) {
  const PieceFront f = pieceFront(p, lx, ly, px, src);
  if (f.empty) return emptySample();
  return frontSample(p, f, pieceTiles(p, lx, ly, px, src), h, o);
}

// The back of the deduv, seen on a flap folded over.
VELLORA_HD inline PieceSample shadePieceBack(const pk::PieceU& p, float lx, float ly, float px,
                                             const PieceSources& src) {
  float e;
  const float d = pieceEdgeDistance(p, src.outline, src.outlineDesc, lx, ly, e);
  const float m = clamp01(0.5f - d / px);
  if (m <= 0.0f) return emptySample();
  const float k = e * m * pieceTiles(p, lx, ly, px, src);
  PieceSample s;
  s.colour = Rgba{p.deduvR * 0.9593f * k, p.deduvG * 0.9506f * k, p.deduvB * 0.9364f * k, m};
  s.pictureWeight = 0.0f;
  s.coverage = m;
  return s;
}

// Shade beside a fold line, d away from it.
VELLORA_HD inline float foldLineShade(const pk::PieceU& p, float d, float sn) {
  if (sn <= 0.01f) return 1.0f;
  return 1.0f - expf(-d / p.foldShadeLength) * 0.3f * sn;
}

// Light on a flap, d along it from the fold line.
VELLORA_HD inline float flapShade(const pk::PieceU& p, float d, float cs, float sn) {
  const float a = fabsf(cs);
  return (1.0f - 0.16f * sn * clamp01(fabsf(d) / p.foldLength)) * (cs > 0.0f ? 0.8f + 0.2f * a : 0.86f + 0.1f * a);
}

VELLORA_HD inline void scaleRgb(PieceSample& s, float k) {
  s.colour.r *= k;
  s.colour.g *= k;
  s.colour.b *= k;
}

VELLORA_HD inline PieceSample flapOver(const PieceSample& flap, const PieceSample& base) {
  PieceSample s;
  s.colour = over(flap.colour, base.colour);
  s.pictureWeight = flap.pictureWeight + base.pictureWeight * (1.0f - flap.colour.a);
  s.coverage = flap.coverage + base.coverage * (1.0f - flap.coverage);
  return s;
}

// Narrowing of a flap at distance g from its fold line.
VELLORA_HD inline float flapSqueeze(const pk::PieceU& p, float g, float sn) {
  return 1.0f - 0.1f * sn * clamp01(fabsf(g) / p.foldLength);
}

// Fold space (a, b) is the piece-local point (foldX + a, foldY + b).
VELLORA_HD inline PieceSample shadeFirstFold(const pk::PieceU& p, float a, float b, float px,
                                             const PieceSources& src) {
  PieceSample base = emptySample();
  if (a <= 0.0f) {
    base = shadePieceBody(p, p.foldX + a, p.foldY + b, px, 1.0f, 1.0f, src);
    scaleRgb(base, foldLineShade(p, -a, p.fold1Sin));
  }
  if (fabsf(p.fold1Cos) >= 0.015f) {
    const float g = a / p.fold1Cos;
    if (g >= 0.0f) {
      const float b2 = b / flapSqueeze(p, g, p.fold1Sin);
      PieceSample flap = p.fold1Cos > 0.0f ? shadePieceBody(p, p.foldX + g, p.foldY + b2, px, 1.0f, 1.0f, src)
                                           : shadePieceBack(p, p.foldX + g, p.foldY + b2, px, src);
      scaleRgb(flap, flapShade(p, g, p.fold1Cos, p.fold1Sin));
      return flapOver(flap, base);
    }
  }
  return base;
}

VELLORA_HD inline PieceSample shadeFolds(const pk::PieceU& p, float a, float b, float px, const PieceSources& src) {
  PieceSample base = emptySample();
  if (b >= 0.0f) {
    base = shadeFirstFold(p, a, b, px, src);
    scaleRgb(base, foldLineShade(p, b, p.fold2Sin));
  }
  if (fabsf(p.fold2Cos) >= 0.015f) {
    const float g = -b / p.fold2Cos;
    if (g >= 0.0f) {
      const float a2 = a / flapSqueeze(p, g, p.fold2Sin);
      PieceSample flap = emptySample();
      if (p.fold2Cos > 0.0f) {
        flap = shadeFirstFold(p, a2, -g, px, src);
      } else if (a2 <= 0.0f) {
        flap = shadePieceBack(p, p.foldX + a2, p.foldY - g, px, src);
      }
      scaleRgb(flap, flapShade(p, g, p.fold2Cos, p.fold2Sin));
      return flapOver(flap, base);
    }
  }
  return base;
}

VELLORA_HD inline float foldEdgeDistance(const pk::PieceU& p, float a, float b, const PieceSources& src) {
  return pieceEdgeDistance(p, src.outline, src.outlineDesc, p.foldX + a, p.foldY + b);
}

// Distance to the silhouette of the piece folded along the first fold.
VELLORA_HD inline float foldedDistance(const pk::PieceU& p, float a, float b, const PieceSources& src) {
  float r = maxf(foldEdgeDistance(p, a, b, src), a);
  if (fabsf(p.fold1Cos) >= 0.015f) {
    const float g = a / p.fold1Cos;
    if (g >= 0.0f) {
      float o = foldEdgeDistance(p, g, b / flapSqueeze(p, g, p.fold1Sin), src);
      if (p.fold1Cos <= 0.0f) o = maxf(o, -a);
      o *= maxf(fabsf(p.fold1Cos), 0.05f);
      r = minf(r, o);
    }
  }
  return r;
}

// Both folds, for the drop shadow.
VELLORA_HD inline float foldShadowDistance(const pk::PieceU& p, float a, float b, const PieceSources& src) {
  float U = maxf(foldedDistance(p, a, b, src), -b);
  if (fabsf(p.fold2Cos) >= 0.015f) {
    const float g = -b / p.fold2Cos;
    if (g >= 0.0f) {
      const float a2 = a / flapSqueeze(p, g, p.fold2Sin);
      const float X = p.fold2Cos > 0.0f ? foldedDistance(p, a2, -g, src)
                                        : maxf(foldEdgeDistance(p, a2, -g, src), a2);
      U = minf(U, maxf(fabsf(p.fold2Cos), 0.05f) * X);
    }
  }
  return U;
}

// The pixel size a piece is shaded at: its defocus widens the view's.
VELLORA_HD VELLORA_INLINE float piecePixelSize(const pk::PieceU& p, float pixelSize) {
  float px = pixelSize;
  if (p.defocus > 0.0f && p.defocus > px) px = p.defocus;
  return px;
}

// Softness of the drop shadow at pixel size px.
VELLORA_HD VELLORA_INLINE float shadowSigma(const pk::PieceU& p, float px) { return maxf(p.shadowSoftness, 0.5f * px); }

// The colour under a piece darkened by its drop shadow of alpha sa.
VELLORA_HD VELLORA_INLINE Rgba shadowUnder(const Rgba& under, float sa) {
  const float k = 1.0f - sa;
  return Rgba{under.r * k, under.g * k, under.b * k, under.a + sa * (1.0f - under.a)};
}

// Whether shadePiece gives the piece's plain form: no animation, write-on
// mark or id matte.
VELLORA_HD VELLORA_INLINE bool plainPiece(const pk::PieceU& p) {
  return p.animMode == 0 && !(p.flags & (pk::kPieceWriteOn | pk::kPieceIdMatte));
}

// Alpha of the drop shadow d from the edge, of softness sigma.
VELLORA_HD inline float shadowAlpha(const pk::PieceU& p, float d, float sigma) {
  float z = 1.702f * d / sigma;
  z = z < -30.0f ? -30.0f : (z > 30.0f ? 30.0f : z);
  return p.opacity * p.shadowOpacity / (1.0f + expf(z));
}

// Deduv tinted by the brightness of an animation picture.
// The ink of a write-on mark at picture pixel (x, y): each of the four
// texels around it is revealed on its own and the inks blend with the
// bilinear weights. Blending the draw-on positions first would mix a line
// not yet drawn with the 0 of an empty texel beside it and show it faintly.
VELLORA_HD inline float writeOnInk(const void* pixels, const pk::PicDesc& pic, float x, float y, float revealAt,
                                   float softness) {
  const float w = float(pic.width), h = float(pic.height);
  if (!(x >= -1.0f && y >= -1.0f && x <= w + 1.0f && y <= h + 1.0f)) return 0.0f;
  const float fx = x - 0.5f, fy = y - 0.5f;
  const float fi = floorf(fx), fj = floorf(fy);
  const int32_t i = truncInt(fi), j = truncInt(fj);
  const float tx = fx - fi, ty = fy - fj;
  const float weights[4] = {(1.0f - tx) * (1.0f - ty), tx * (1.0f - ty), (1.0f - tx) * ty, tx * ty};
  const float soft = maxf(softness, 1e-6f);
  float ink = 0.0f;
  for (int32_t n = 0; n < 4; ++n) {
    const int32_t ci = i + (n & 1), cj = j + (n >> 1);
    if (ci < 0 || cj < 0 || ci >= pic.width || cj >= pic.height) continue;
    const Rgba c = pictureFetch(pixels, pic, ci, cj);
    ink += weights[n] * ((c.g - 1.0f) * 0.85f + 1.0f) * clamp01((revealAt - c.r) / soft + 0.5f) * c.a;
  }
  return ink;
}

VELLORA_HD inline Rgba tintedDeduv(const pk::PieceU& p, const Rgba& b) {
  const float F = 0.55f + 0.5f * (b.r + b.g + b.b) / (3.0f * maxf(b.a, 1e-6f));
  return Rgba{minf(F * p.deduvR, 1.0f), minf(F * p.deduvG, 1.0f), minf(F * p.deduvB, 1.0f), 1.0f};
}

// The piece over the colour under it at scene point (X, Y); pixelSize is the
// view's scene units per pixel.
VELLORA_HD inline Rgba shadePiece(const pk::PieceU& p, Rgba under, float X, float Y, float pixelSize,
                                  const PieceSources& src) {
  if (!insideRadius(p, X, Y)) return under;
  float lx, ly;
  pieceLocal(p, X, Y, lx, ly);
  if (p.boundHalfW > 0.0f && (fabsf(lx) > p.boundHalfW || fabsf(ly) > p.boundHalfH)) return under;

  if ((p.flags & pk::kPieceWriteOn) && p.pictureSlot >= 0) {
    float v = writeOnInk(src.picture, src.pictureDesc, (lx + p.halfW) * p.picScaleX, (ly + p.halfH) * p.picScaleY,
                         p.revealAt, p.revealSoftness);
    if (p.penRadius > 0.0f) {
      const float ex = lx - p.penX, ey = ly - p.penY;
      v = maxf(v, 0.95f * clamp01(p.penRadius - sqrtf(ex * ex + ey * ey) + 0.5f));
    }
    v *= p.opacity;
    if (!(v > 0.0f)) return under;
    const float k = 1.0f - v;
    return Rgba{p.deduvR * v + under.r * k, p.deduvG * v + under.g * k, p.deduvB * v + under.b * k,
                under.a * k + v};
  }

  const float px = piecePixelSize(p, pixelSize);

  if (p.shadowOpacity > 0.0f && !(p.flags & pk::kPieceIdMatte)) {
    float sx, sy;
    pieceLocal(p, X - p.shadowDx, Y - p.shadowDy, sx, sy);
    const float sigma = shadowSigma(p, px);
    float sa;
    if (p.animMode == 3) {
      float ax, ay;
      animPixel(p, sx, sy, ax, ay);
      sa = p.opacity * p.shadowOpacity * samplePictureBilinear(src.animB, src.animBDesc, ax, ay).a;
    } else if (p.animMode == 2) {
      const float d =
          p.foldScale * foldShadowDistance(p, (sx - p.foldX) / p.foldScale, (sy - p.foldY) / p.foldScale, src);
      sa = shadowAlpha(p, d, sigma);
    } else {
      sa = shadowAlpha(p, pieceEdgeDistance(p, src.outline, src.outlineDesc, sx, sy), sigma);
      if (p.animMode == 1) {
        float ax, ay;
        animPixel(p, sx, sy, ax, ay);
        const float a = samplePictureBilinear(src.animA, src.animADesc, ax, ay).a;
        const float b = samplePictureBilinear(src.animB, src.animBDesc, ax, ay).a;
        sa *= a + b - a * b;
      }
    }
    under = shadowUnder(under, sa);
  }

  PieceSample body;
  if (p.animMode == 1) {
    float ax, ay;
    animPixel(p, lx, ly, ax, ay);
    const float a = samplePictureBilinear(src.animA, src.animADesc, ax, ay).a;
    const Rgba b = samplePictureBilinear(src.animB, src.animBDesc, ax, ay);
    if (a <= 0.0f && b.a <= 0.0f) return under;
    body = shadePieceBody(p, lx, ly, px, a, p.opacity, src);
    const float D = body.coverage * b.a * (1.0f - a) * p.opacity;
    if (D > 0.0f) {
      const Rgba f = tintedDeduv(p, b);
      body.colour = Rgba{lerpf(body.colour.r, f.r, D), lerpf(body.colour.g, f.g, D), lerpf(body.colour.b, f.b, D),
                         lerpf(body.colour.a, f.a, D)};
      body.pictureWeight *= 1.0f - D;
    }
  } else if (p.animMode == 2) {
    body = shadeFolds(p, (lx - p.foldX) / p.foldScale, (ly - p.foldY) / p.foldScale, px / p.foldScale, src);
    body.colour = Rgba{body.colour.r * p.opacity, body.colour.g * p.opacity, body.colour.b * p.opacity,
                       body.colour.a * p.opacity};
    body.pictureWeight *= p.opacity;
  } else if (p.animMode == 3) {
    float ax, ay;
    animPixel(p, lx, ly, ax, ay);
    const Rgba b = samplePictureBilinear(src.animB, src.animBDesc, ax, ay);
    if (b.a <= 0.0f) return under;
    const float m = b.a * p.opacity;
    const Rgba f = tintedDeduv(p, b);
    body.colour = Rgba{f.r * m, f.g * m, f.b * m, m};
    body.pictureWeight = 0.0f;
    body.coverage = m;
  } else {
    body = shadePieceBody(p, lx, ly, px, 1.0f, p.opacity, src);
  }

  if (p.flags & pk::kPieceIdMatte) {
    const int32_t r = p.seed % 4093;
    const int32_t k = ((r + 4093) % 4093) + 1;
    const float a = body.colour.a;
    body.colour = Rgba{a, body.pictureWeight, float(k) * a / 4096.0f, a};
  }
  return over(body.colour, under);
}

}  // namespace deduv
