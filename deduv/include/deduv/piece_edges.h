#pragma once
// Signed distance from a piece-local point to the piece's deduv edge (negative
// inside): the picture outline with its holes and pockets, torn by cell noise
// or shaped by a smooth curve. Kernels include this too: inline, no
// allocation, no host-only calls.
#include <stdint.h>

#include <cmath>

#include "deduv/hd.h"
#include "deduv/maths.h"
#include "deduv/noise.h"
#include "deduv/scene_blocks.h"

namespace deduv {

// Improved gradient noise in about [-1, 1], hashed lattice (no tables).
VELLORA_HD inline float gradientNoise3(float x, float y, float z, uint32_t seed) {
  const float fx0 = floorf(x), fy0 = floorf(y), fz0 = floorf(z);
  const int32_t ix = truncInt(fx0), iy = truncInt(fy0), iz = truncInt(fz0);
  const float fx = x - fx0, fy = y - fy0, fz = z - fz0;
  const uint32_t hx0 = uint32_t(ix) * 2376512323u;
  const uint32_t hy0 = uint32_t(iy) * 3625334849u;
  const uint32_t hz0 = seed * 3407524639u - uint32_t(iz) * 1606065995u + 43915367u;
  float v[8];
  for (int c = 0; c < 8; ++c) {
    const int32_t ox = c & 1, oy = (c >> 1) & 1, oz = (c >> 2) & 1;
    uint32_t h = (hx0 + (ox ? 2376512323u : 0u)) ^ (hy0 + (oy ? 3625334849u : 0u)) ^
                 (hz0 - (oz ? 1606065995u : 0u));
    h ^= h >> 15;
    h *= 739982445u;
    h ^= h >> 12;
    h *= 695872825u;
    h ^= h >> 15;
    const uint32_t g = h & 15u;
    const float u = fx - float(ox), w0 = fy - float(oy), w = fz - float(oz);
    const float p = g < 8u ? u : w0;
    const float q = g < 4u ? w0 : ((g == 12u || g == 14u) ? u : w);
    v[c] = ((g & 1u) ? -p : p) + ((g & 2u) ? -q : q);
  }
  const float sx = fx * fx * fx * (fx * (fx * 6.0f - 15.0f) + 10.0f);
  const float sy = fy * fy * fy * (fy * (fy * 6.0f - 15.0f) + 10.0f);
  const float sz = fz * fz * fz * (fz * (fz * 6.0f - 15.0f) + 10.0f);
  const float a = lerpf(lerpf(v[0], v[1], sx), lerpf(v[2], v[3], sx), sy);
  const float b = lerpf(lerpf(v[4], v[5], sx), lerpf(v[6], v[7], sx), sy);
  return lerpf(a, b, sz);
}

// The octave count edgeCurve uses: octaves held to [1, 10] (NaN stays NaN:
// no octave).
VELLORA_HD inline float edgeCurveOctaves(float octaves) {
  return octaves < 1.0f ? 1.0f : (octaves > 10.0f ? 10.0f : octaves);
}

// One octave's term of edgeCurve before its fade.
VELLORA_HD inline float edgeCurveTerm(float x, float y, uint32_t seed, int32_t i, float scale, float weight) {
  const float fi = float(i);
  float v = 0.3866f * gradientNoise3(scale * x + 31.7f * fi, scale * y - 17.3f * fi, 0.61f * fi + 0.37f,
                                     seed + 101u * uint32_t(i));
  v = v < -0.2575f ? -0.2575f : (v > 0.2575f ? 0.2575f : v);
  return fabsf(v * 2.0f * weight);
}

// 1 minus a ridged sum of gradient octaves; a fractional octave count fades
// the last octave in.
VELLORA_HD inline float edgeCurve(float x, float y, uint32_t seed, float octaves, float amplitude) {
  const float n = edgeCurveOctaves(octaves);
  float sum = 0.0f;
  float scale = 1.0f, weight = 1.0f;
  for (int32_t i = 0; float(i) < n && i <= 9; ++i) {
    sum += edgeCurveTerm(x, y, seed, i, scale, weight) * minf(1.0f, n - float(i));
    scale *= 2.0f;
    weight *= 0.5f;
  }
  return 1.0f - sum * amplitude;
}

// edgeCurve at one point for two octave counts, each octave's noise read
// once: the low octaves of both sums are the same noise. Returns the curve
// for octaves; fewer gets edgeCurve(x, y, seed, fewerOctaves, amplitude).
VELLORA_HD inline float edgeCurvePair(float x, float y, uint32_t seed, float octaves, float fewerOctaves,
                                      float amplitude, float& fewer) {
  const float n = edgeCurveOctaves(octaves);
  const float m = edgeCurveOctaves(fewerOctaves);
  float sum = 0.0f, sumFewer = 0.0f;
  float scale = 1.0f, weight = 1.0f;
  // Both loops of edgeCurve stop at the first octave they fail, so each sum
  // takes the same leading octaves here.
  for (int32_t i = 0; (float(i) < n || float(i) < m) && i <= 9; ++i) {
    const float fi = float(i);
    const float t = edgeCurveTerm(x, y, seed, i, scale, weight);
    if (fi < n) sum += t * minf(1.0f, n - fi);
    if (fi < m) sumFewer += t * minf(1.0f, m - fi);
    scale *= 2.0f;
    weight *= 0.5f;
  }
  fewer = 1.0f - sumFewer * amplitude;
  return 1.0f - sum * amplitude;
}

// Bilinear value of an outline plane at layout point (x, y); outside the grid
// the distance to the grid keeps growing (outside = 1) or falling (-1).
VELLORA_HD inline float sampleOutlinePlane(const float* plane, const pk::OutlineDesc& od, float x, float y,
                                           float outside = 1.0f) {
  const float gx = (x - od.originX) * od.invCellSize - 0.5f;
  const float gy = (y - od.originY) * od.invCellSize - 0.5f;
  const float cx = minf(maxf(gx, 0.0f), float(od.cellsX - 1));
  const float cy = minf(maxf(gy, 0.0f), float(od.cellsY - 1));
  const float fi = floorf(cx), fj = floorf(cy);
  const int32_t i0 = truncInt(fi), j0 = truncInt(fj);
  const int32_t i1 = i0 + 1 < od.cellsX ? i0 + 1 : od.cellsX - 1;
  const int32_t j1 = j0 + 1 < od.cellsY ? j0 + 1 : od.cellsY - 1;
  const float tx = cx - fi, ty = cy - fj;
  const ptrdiff_t w = od.cellsX;
  const float a = plane[j0 * w + i0], b = plane[j0 * w + i1];
  const float c = plane[j1 * w + i0], d = plane[j1 * w + i1];
  const float v = lerpf(lerpf(a, b, tx), lerpf(c, d, tx), ty);
  const float ex = (gx - cx) * od.cellSize, ey = (gy - cy) * od.cellSize;
  return v + outside * sqrtf(ex * ex + ey * ey);
}

VELLORA_HD inline const float* outlinePlane(const float* field, const pk::OutlineDesc& od, int32_t plane) {
  return field + ptrdiff_t(plane) * od.cellsX * od.cellsY;
}

VELLORA_HD inline bool pieceUsesOutline(const pk::PieceU& p, const pk::OutlineDesc& od) {
  return p.kind != 2 && od.valid != 0 && p.pictureSlot >= 0;
}

// Distance to the silhouette (plane 0), or to the box when there is no outline.
VELLORA_HD inline float outlineDistance(const pk::PieceU& p, const float* field, const pk::OutlineDesc& od, float lx,
                                        float ly) {
  if (!pieceUsesOutline(p, od)) return roundedBoxSdf(lx, ly, p.halfW + p.margin, p.halfH + p.margin);
  if (p.flags & pk::kPieceBare) {
    return sampleOutlinePlane(field, od, (lx + p.halfW) * p.picScaleX, (ly + p.halfH) * p.picScaleY) /
           p.outlineScale;
  }
  const float s = p.outlineScale;
  return sampleOutlinePlane(field, od, (lx + p.halfW) * s, (ly + p.halfH) * s) / s - p.margin;
}

// Distance into the enclosed holes (positive inside one); -1e9 without holes.
VELLORA_HD inline float holeDistance(const pk::PieceU& p, const float* field, const pk::OutlineDesc& od, float lx,
                                     float ly) {
  if (!pieceUsesOutline(p, od) || od.kind == 0 || (p.flags & pk::kPieceBare)) return -1e9f;
  const float s = p.outlineScale;
  return sampleOutlinePlane(outlinePlane(field, od, 1), od, (lx + p.halfW) * s, (ly + p.halfH) * s, -1.0f) / s -
         p.margin;
}

// Narrow pockets the margin would close: true with the pocket's level.
VELLORA_HD inline bool pocketDistance(const pk::PieceU& p, const float* field, const pk::OutlineDesc& od, float lx,
                                      float ly, float& level) {
  if (!pieceUsesOutline(p, od) || od.kind != 2 || (p.flags & pk::kPieceBare)) return false;
  const float s = p.outlineScale;
  const float x = (lx + p.halfW) * s, y = (ly + p.halfH) * s;
  const float m = sampleOutlinePlane(outlinePlane(field, od, 2), od, x, y);
  if (m > p.margin * s) return false;
  const float o = sampleOutlinePlane(field, od, x, y);
  if (o <= m + 0.01f * od.cellSize) return false;
  level = m / s - p.margin;
  return true;
}

VELLORA_HD inline float pieceShapeDistance(const pk::PieceU& p, const float* field, const pk::OutlineDesc& od,
                                           float lx, float ly) {
  float b = outlineDistance(p, field, od, lx, ly);
  float level;
  if (pocketDistance(p, field, od, lx, ly, level)) b -= od.cellSize / p.outlineScale;
  return maxf(b, holeDistance(p, field, od, lx, ly));
}

// How deep below the edge the tear band reaches, in units of tearWidth.
VELLORA_HD inline float tearDepthFactor(const pk::PieceU& p) {
  return p.curveAmount > 0.0f ? maxf(1.0f, 2.0f * (4.0f * 0.2575f * p.curveAmplitude - 0.5f)) : 1.0f;
}

// The band of shape distances where a torn or curved edge takes its noise.
struct TearBand {
  bool on;
  float outer, inner;
};

VELLORA_HD inline TearBand tearBand(const pk::PieceU& p) {
  TearBand b{false, 0.0f, 0.0f};
  if (p.kind == 1 || p.tearWidth <= 0.0f) return b;
  b.on = true;
  b.outer = p.tearWidth + p.edgeReach + 2.0f;
  b.inner = -p.tearWidth * tearDepthFactor(p) - 2.0f;
  return b;
}

// Whether shape distance r lies in the band (NaN counts as inside).
VELLORA_HD inline bool inTearBand(const TearBand& b, float r) { return b.on && !(r > b.outer || r < b.inner); }
VELLORA_HD inline bool inTearBand(const pk::PieceU& p, float r) { return inTearBand(tearBand(p), r); }

// The seed of a piece's edge noise.
VELLORA_HD inline uint32_t edgeNoiseSeed(const pk::PieceU& p) { return uint32_t(p.seed) * 977u; }

// The bevel's octave count and its step along each axis.
VELLORA_HD inline float bevelOctaves(const pk::PieceU& p) { return minf(p.curveOctaves, 3.0f); }
VELLORA_HD inline float bevelStep(const pk::PieceU& p) { return 6.0f * p.edgeUnit; }

// The curve noise at a local point: the curve c (over the piece's octaves)
// and, for the shade, the bevel's curve there and one bevel step along x
// and along y.
struct EdgeCurveSample {
  float c, bevel, bevelX, bevelY;
};

template <bool kShade>
VELLORA_HD inline EdgeCurveSample edgeCurveSample(const pk::PieceU& p, float lx, float ly) {
  const float fq = p.curveFrequency;
  const uint32_t h = edgeNoiseSeed(p) + 11u;
  EdgeCurveSample e;
  e.bevel = e.bevelX = e.bevelY = 1.0f;
  if (!kShade) {
    e.c = edgeCurve(fq * lx, fq * ly, h, p.curveOctaves, p.curveAmplitude);
    return e;
  }
  // The bevel's curve at the point is the same sum over fewer octaves.
  const float oct = bevelOctaves(p);
  const float t = bevelStep(p);
  e.c = edgeCurvePair(fq * lx, fq * ly, h, p.curveOctaves, oct, p.curveAmplitude, e.bevel);
  e.bevelX = edgeCurve(fq * (lx + t), fq * ly, h, oct, p.curveAmplitude);
  e.bevelY = edgeCurve(fq * lx, fq * (ly + t), h, oct, p.curveAmplitude);
  return e;
}

// The curve edge's shape distance in the band from its curve c: the
// outline scaled about the piece centre.
VELLORA_HD inline float curveShapeDistance(const pk::PieceU& p, const float* field, const pk::OutlineDesc& od,
                                           float lx, float ly, float c) {
  const float c0 = c - 0.5f;
  const float q = 1.0f - c0 * p.curveAmount;
  float level;
  const float A = pocketDistance(p, field, od, lx, ly, level)
                      ? outlineDistance(p, field, od, lx, ly) - od.cellSize / p.outlineScale
                      : -1e9f;
  const float H = holeDistance(p, field, od, lx, ly);
  float D = outlineDistance(p, field, od, q * lx, q * ly);
  if (pocketDistance(p, field, od, q * lx, q * ly, level)) D = level;
  return maxf(maxf(D / q, H), A);
}

// The curve edge's distance from its shape distance r
// (curveShapeDistance) and noise: the rim over it; with kShade, shade gets
// the bevel's darkening.
template <bool kShade>
VELLORA_HD inline float curveEdgeFinish(const pk::PieceU& p, float lx, float ly, const EdgeCurveSample& e, float r,
                                        float& shade) {
  const float c0 = e.c - 0.5f;

  // Bevel: darker where the curve changes fast along the edge.
  if (kShade) {
    const float t = bevelStep(p);
    const float c = clamp01(e.bevel);
    const float cx1 = clamp01(e.bevelX);
    const float cy1 = clamp01(e.bevelY);
    const float gx = cx1 - c, gy = cy1 - c;
    const float G = sqrtf(gx * gx + gy * gy) * sqrtf(lx * lx + ly * ly) * p.curveAmount / t;
    shade = 1.0f - smooth3(clamp01((G - 0.1f) / 0.9f)) *
                       (smoothstep(-p.tearWidth - 2.0f, -0.25f * p.tearWidth, r) * p.edgeShade * 5.0f) *
                       (1.0f - 0.5f * c);
  }

  if (p.rimMargin > 0.0f) {
    const float pr = 1.0f - c0 * p.rimCurve;
    const float V = roundedBoxSdf(pr * lx, pr * ly, p.margin + p.halfW + p.rimMargin,
                                  p.margin + p.halfH + p.rimMargin) /
                    pr;
    if (r > V) {
      if (kShade) shade = shade + (1.0f - shade) * clamp01(r + 0.5f);
      r = V;
    }
  }
  return r;
}

// The curve edge's distance in the band from its noise; with kShade, shade
// gets the bevel's darkening.
template <bool kShade>
VELLORA_HD inline float curveEdgeDistance(const pk::PieceU& p, const float* field, const pk::OutlineDesc& od,
                                          float lx, float ly, const EdgeCurveSample& e, float& shade) {
  return curveEdgeFinish<kShade>(p, lx, ly, e, curveShapeDistance(p, field, od, lx, ly, e.c), shade);
}

// The torn edge's distance in the band: cellular noise; with kShade, shade
// gets the torn band's darkening.
template <bool kShade>
VELLORA_HD inline float tornEdgeDistance(const pk::PieceU& p, float lx, float ly, float r, float& shade) {
  const uint32_t s = edgeNoiseSeed(p);
  const uint32_t h = s + 11u;
  const float f = 1.0f / maxf(p.edgeUnit, 0.001f);
  const float ux = lx / p.noiseCell, uy = ly / p.noiseCell;
  if (kShade) {
    const float w = smoothstep(-p.tearWidth - 2.0f, -0.25f * p.tearWidth, r) * p.edgeShade;
    const CellSample cell = cellNoise(ux, uy, h);
    shade = 1.0f - w * (0.9f * expf(-9.0f * cell.edge) + 0.55f * cell.idY);
  }
  const float na = fractalNoise(ux, uy, s + 314u);
  const float nb = fractalNoise(0.16f * f * lx, 0.16f * f * ly, s + 112u);
  const float nc = fractalNoise(0.0045f * f * lx, 0.0045f * f * ly, s + 213u);
  return r + (2.0f * na - 1.0f) * p.tearNoiseA + (2.0f * nb - 1.0f) * p.tearNoiseB +
         (2.0f * nc - 1.0f) * p.tearNoiseC;
}

// Signed edge distance; with kShade, shade gets the darkening factor of the
// torn band or the bevel (1 away from the edge). The distance never depends
// on the shade, so callers that drop it skip that work.
template <bool kShade>
VELLORA_HD inline float pieceEdgeDistanceOf(const pk::PieceU& p, const float* field, const pk::OutlineDesc& od,
                                            float lx, float ly, float& shade) {
  shade = 1.0f;
  const float r = pieceShapeDistance(p, field, od, lx, ly);
  if (!inTearBand(p, r)) return r;
  if (p.curveAmount <= 0.0f) return tornEdgeDistance<kShade>(p, lx, ly, r, shade);
  return curveEdgeDistance<kShade>(p, field, od, lx, ly, edgeCurveSample<kShade>(p, lx, ly), shade);
}

VELLORA_HD inline float pieceEdgeDistance(const pk::PieceU& p, const float* field, const pk::OutlineDesc& od,
                                          float lx, float ly, float& shade) {
  return pieceEdgeDistanceOf<true>(p, field, od, lx, ly, shade);
}

// The edge distance alone, for callers that drop the shade.
VELLORA_HD inline float pieceEdgeDistance(const pk::PieceU& p, const float* field, const pk::OutlineDesc& od,
                                          float lx, float ly) {
  float shade;
  return pieceEdgeDistanceOf<false>(p, field, od, lx, ly, shade);
}

}  // namespace deduv
