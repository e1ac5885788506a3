// Paint colour, deduv shading and texture layers of one command at one pixel.
#include "film/vector/pixel_paint.h"

#include <algorithm>
#include <cmath>

#include "film/vector/bake_cache.h"
#include "pixel_paint_rows.h"
#include "value_noise.h"

namespace sl {
namespace {

using noise::lattice;
using noise::latticeFloor;
using noise::noiseAt;

// latticeFloor's fl is floor(f) for every f, NaN and infinities included.
inline float wrap(float c, float size) {
  float fl;
  std::int32_t unused;
  latticeFloor(c / size, fl, unused);
  // Brings c into one period: -3 with size 256 has floor -1, giving 253. A tiny negative c can
  // round up to exactly size, which the next line turns into 0 so that it never indexes past the
  // end.
  const float w = c - fl * size;
  return w >= 0 && w < size ? w : 0.0f;  // NaN, or size rounding
}

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

// Selects rather than branches, so row loops of it vectorise.
inline void mapPoint(const float m[9], float x, float y, float& u, float& v) {
  const float w = m[6] * x + m[7] * y + m[8];
  const float mu = m[0] * x + m[1] * y + m[2], mv = m[3] * x + m[4] * y + m[5];
  const bool flat = w == 1.0f;
  // A w of 0 yields an infinity or NaN here. The readers cope: wrap() and sampleAtlas() turn it
  // into 0, and the picture path of paintColor() rejects it.
  u = flat ? mu : mu / w;
  v = flat ? mv : mv / w;
}


// Layers lie one after another, each size * size texels of four bytes, row by row. The cast comes
// first so that the products are computed in size_t, not int.
const std::uint8_t* texel(const std::uint8_t* deduv, int size, int layer, int i, int j) {
  return deduv + ((static_cast<std::size_t>(layer) * size * size) + static_cast<std::size_t>(j) * size + i) * 4;
}

// A gradient's ends, taken out of the command so row loops keep them in registers.
struct Gradient {
  float fx, fy, dx, dy, len2;
};

inline Gradient gradientOf(const TileCmd& cmd) {
  const float dx = cmd.gradTo[0] - cmd.gradFrom[0], dy = cmd.gradTo[1] - cmd.gradFrom[1];
  return {cmd.gradFrom[0], cmd.gradFrom[1], dx, dy, dx * dx + dy * dy};
}

// Projects the point on the gradient's axis. From (0, 0) to (10, 0), a px of 2.5 gives 25 / 100 =
// 0.25. When the ends coincide, t is 0 and the first colour is used throughout.
inline float linearAt(const Gradient& g, float px, float py) {
  return clamp01(g.len2 > 1e-9f ? ((px - g.fx) * g.dx + (py - g.fy) * g.dy) / g.len2 : 0.0f);
}

// Distance from the first end over the distance between the ends: from (0, 0) to (10, 0), the
// point (3, 4) gives sqrt(25 / 100) = 0.5.
inline float radialAt(const Gradient& g, float px, float py) {
  const float ex = px - g.fx, ey = py - g.fy;
  return g.len2 > 1e-9f ? clamp01(std::sqrt((ex * ex + ey * ey) / g.len2)) : 0.0f;
}

inline Shade gradientColor(const TileCmd& cmd, float t, bool radial) {
  const float* c1 = cmd.color;
  const float* c2 = cmd.color2;
  const float a = c1[3] + (c2[3] - c1[3]) * t;
  return {c1[0] + (c2[0] - c1[0]) * t, c1[1] + (c2[1] - c1[1]) * t, c1[2] + (c2[2] - c1[2]) * t,
          radial ? std::max(0.0f, a) : a};
}

// The procedural texture layer (kinds 0 and 1): the factor on r, g, b.
struct Texture {
  float m[9], scale, amount;
};

inline Texture textureOf(const TileCmd& cmd) {
  Texture t;
  std::copy(cmd.texMatrix, cmd.texMatrix + 9, t.m);
  t.scale = cmd.texScale;
  t.amount = cmd.texAmount;
  return t;
}

// The weights sum to 1, with and without streaks, so a noise of 0.5 everywhere leaves the colour
// alone. With amount 0.4, an n of 0.75 gives 0.25 * 0.4 * 0.5 + 1 = 1.05. textureFactorRow()
// repeats these constants, so change both together.
inline float textureFactor(const Texture& t, float px, float py, bool streaks) {
  float g1, g2;
  mapPoint(t.m, px, py, g1, g2);
  g1 *= t.scale;
  g2 *= t.scale;
  float n = 0.3f * noiseAt(2.7f * g1 + 7, 2.7f * g2) + 0.55f * noiseAt(g1, g2) + 0.15f * noiseAt(7.3f * g1, 7.3f * g2 + 3);
  // The added noise varies slowly along g1 (0.35) and fast along g2 (9), which draws it out into
  // streaks along g1.
  if (streaks) n = 0.4f * noiseAt(0.35f * g1, 9 * g2) + 0.6f * n;
  return (n - 0.5f) * t.amount * 0.5f + 1;
}

// Where a deduv layer is read for one pixel: the texel corners and weights.
struct DeduvTap {
  int i0, j0, i1, j1;
  float fu, fv;
};

inline DeduvTap deduvTap(const float m[9], float px, float py, float scale, float deduvSize) {
  float tu, tv;
  mapPoint(m, px, py, tu, tv);
  const int size = static_cast<int>(deduvSize);
  const float u = wrap(tu * scale, deduvSize), v = wrap(tv * scale, deduvSize);
  // wrap() keeps u and v in [0, size): no remainder is needed.
  const int iu = static_cast<int>(u), jv = static_cast<int>(v);
  const int i0 = std::min(iu, size - 1), j0 = std::min(jv, size - 1);
  // The neighbour of the last texel is texel 0, so the image tiles without a seam: with size 256,
  // a u of 255.25 reads texels 255 and 0 with fu 0.25.
  return {i0, j0, i0 + 1 == size ? 0 : i0 + 1, j0 + 1 == size ? 0 : j0 + 1, u - static_cast<float>(iu),
          v - static_cast<float>(jv)};
}

// Bilinear blend of the first three channels, left on the 0 to 255 scale of the bytes;
// deduvLayersAt() does the dividing.
inline void deduvRead(const DeduvTap& p, int which, const std::uint8_t* deduv, int size, float out[3]) {
  const std::uint8_t *a = texel(deduv, size, which, p.i0, p.j0), *b = texel(deduv, size, which, p.i1, p.j0),
                     *cc = texel(deduv, size, which, p.i0, p.j1), *dd = texel(deduv, size, which, p.i1, p.j1);
  for (int k = 0; k < 3; ++k) {
    const float top = a[k] + (b[k] - a[k]) * p.fu, bottom = cc[k] + (dd[k] - cc[k]) * p.fu;
    out[k] = top + (bottom - top) * p.fv;
  }
}

inline float centre(int i) { return static_cast<float>(i) + 0.5f; }

// A grain value of 170 is neutral, so lighter texels brighten and darker ones darken. Amounts not
// above 0 skip their layer, but the final clamp runs regardless. applyDeduvLayersRow() must follow
// the same formulas.
inline void deduvLayersAt(const TileCmd& cmd, Shade& c, const float* grain, const float* crease) {
  float* ch[3] = {&c.r, &c.g, &c.b};
  if (cmd.texAmount > 0)
    for (int k = 0; k < 3; ++k) *ch[k] *= grain[k] / 170;
  if (cmd.creaseAmount > 0) {
    const float k = clamp01(cmd.creaseAmount);
    for (int i = 0; i < 3; ++i) {
      const float q = crease[i] / 255, v = *ch[i];
      // In both modes a q of 0.5 changes nothing: the factor is 2 * k * 0.5 + 1 - k = 1, and hl
      // equals v. The first mode multiplies; the other darkens below 0.5 and screens from 0.5 up,
      // with k as the strength.
      if (cmd.creaseMode > 0.5f) {
        *ch[i] = v * (2 * k * q + (1 - k));
      } else {
        const float hl = q < 0.5f ? 2 * v * q : 1 - 2 * (1 - v) * (1 - q);
        *ch[i] = v + (hl - v) * k;
      }
    }
  }
  for (float* v : ch) *v = clamp01(*v);
}

}  // namespace

float latticeValue(std::int32_t a, std::int32_t b) { return lattice(a, b); }

namespace paint {

void shadeStepsPlain(ShadeRow& s, int n, float a, float b, float c, float gf) { shadeSteps(s, n, a, b, c, gf); }

}  // namespace paint

void valueNoiseRowOnLine(const float* u, std::int32_t j, float* out, int n) {
  // The processor is asked once and the answer kept. The AVX2 routine must not run where this is
  // false, since its instructions would fault.
  static const bool wide = __builtin_cpu_supports("avx2");
  if (wide) {
    noise::noiseOnLineRowAvx2(u, j, out, n);
    return;
  }
  for (int k = 0; k < n; ++k) out[k] = noise::noiseOnLine(u[k], j);
}

float valueNoise(float u, float v) { return noiseAt(u, v); }

void valueNoiseRow(const float* u, const float* v, float* out, int n) {
  static const bool wide = __builtin_cpu_supports("avx2");
  if (wide) {
    noise::noiseRowAvx2(u, v, out, n);
    return;
  }
  for (int k = 0; k < n; ++k) out[k] = noiseAt(u[k], v[k]);
}

// Adds to sum without clearing it, so several taps can accumulate; the caller zeroes it and picks
// weights that also bring the bytes down to 0 to 1.
void sampleAtlas(const std::uint8_t* atlas, const TileCmd& cmd, float u, float v, float weight, float sum[4]) {
  // A NaN would pass through std::clamp, and converting it to int below is undefined, so it is
  // replaced first.
  if (!std::isfinite(u)) u = 0;
  if (!std::isfinite(v)) v = 0;
  // A pixel beside the tile's cell (one of a row the cell only partly
  // covers) reads the tile's border, never the next tile, which a bake may
  // be drawing for another frame.
  const int x0 = cmd.atlasX, y0 = cmd.atlasY, x1 = x0 + cmd.pictureWidth - 1, y1 = y0 + cmd.pictureHeight - 1;
  // Texel centres lie at half coordinates: a u of x0 + 0.5 becomes exactly x0 and reads that texel
  // alone.
  const float cu = std::clamp(u - 0.5f, static_cast<float>(x0), static_cast<float>(x1));
  const float cv = std::clamp(v - 0.5f, static_cast<float>(y0), static_cast<float>(y1));
  const int i0 = static_cast<int>(std::floor(cu)), j0 = static_cast<int>(std::floor(cv));
  const int i1 = std::min(i0 + 1, x1), j1 = std::min(j0 + 1, y1);
  const float fu = cu - i0, fv = cv - j0;
  const float w[4] = {(1 - fu) * (1 - fv), fu * (1 - fv), (1 - fu) * fv, fu * fv};
  const int ii[4] = {i0, i1, i0, i1}, jj[4] = {j0, j0, j1, j1};
  for (int k = 0; k < 4; ++k) {
    const std::uint8_t* t = atlas + (static_cast<std::int64_t>(jj[k]) * kAtlasSide + ii[k]) * 4;
    for (int ch = 0; ch < 4; ++ch) sum[ch] += t[ch] * w[k] * weight;
  }
}

// Returns colour not multiplied by alpha, whichever paint is used. The picture paint has two
// sources: the atlas when atlasTaps is set, otherwise the picture's own texels, and only the
// latter are multiplied by cmd.color here.
Shade paintColor(const TileCmd& cmd, float px, float py, const std::uint8_t* pictures, const std::uint8_t* atlas) {
  const float* c1 = cmd.color;
  switch (cmd.paint) {
    case kPaintLinear:
      return gradientColor(cmd, linearAt(gradientOf(cmd), px, py), false);
    case kPaintRadial:
      return gradientColor(cmd, radialAt(gradientOf(cmd), px, py), true);
    case kPaintPicture: {
      if (cmd.atlasTaps > 0.5f) {
        float sum[4] = {0, 0, 0, 0};
        auto tap = [&](float qx, float qy, float weight) {
          float u, v;
          mapPoint(cmd.pictureMatrix, qx, qy, u, v);
          sampleAtlas(atlas, cmd, u, v, weight, sum);
        };
        // Above 1.5 one tap is taken at the point itself; otherwise four taps a quarter pixel off
        // it are averaged. 1020 is 4 * 255, so both ways end on the same scale.
        if (cmd.atlasTaps > 1.5f) {
          tap(px, py, 1.0f / 255);
        } else {
          for (float oy : {-0.25f, 0.25f})
            for (float ox : {-0.25f, 0.25f}) tap(px + ox, py + oy, 1.0f / 1020);
        }
        // The atlas sums are divided by alpha, so its texels are taken as premultiplied. Near zero
        // alpha the quotient would be meaningless, so black is returned with that alpha.
        if (sum[3] > 1e-5f) return {sum[0] / sum[3], sum[1] / sum[3], sum[2] / sum[3], sum[3]};
        return {0, 0, 0, sum[3]};
      }
      const int w = cmd.pictureWidth, h = cmd.pictureHeight;
      if (w < 1 || h < 1) return {0, 0, 0, 0};
      float u, v;
      mapPoint(cmd.pictureMatrix, px, py, u, v);
      u -= 0.5f;
      v -= 0.5f;
      // After the half-texel shift this admits points up to half a texel outside the picture,
      // which the clamps then pull to the edge texels. The negated form also rejects NaN.
      if (!(u > -1 && u < w && v > -1 && v < h)) return {0, 0, 0, 0};
      u = std::clamp(u, 0.0f, static_cast<float>(w - 1));
      v = std::clamp(v, 0.0f, static_cast<float>(h - 1));
      const int i0 = static_cast<int>(u), j0 = static_cast<int>(v);
      const int i1 = std::min(i0 + 1, w - 1), j1 = std::min(j0 + 1, h - 1);
      const float fu = u - i0, fv = v - j0;
      const float bw[4] = {(1 - fu) * (1 - fv), fu * (1 - fv), (1 - fu) * fv, fu * fv};
      const int ii[4] = {i0, i1, i0, i1}, jj[4] = {j0, j0, j1, j1};
      float sum[3] = {0, 0, 0}, A = 0;
      for (int k = 0; k < 4; ++k) {
        const std::uint8_t* t =
            pictures + cmd.pictureOffset + (static_cast<std::int64_t>(jj[k]) * w + ii[k]) * 4;
        // Colour is weighted by each texel's own alpha, so transparent texels do not bleed in:
        // halfway between opaque red and transparent black, the sum is 0.5 and A is 0.5, giving
        // pure red at half alpha.
        const float wk = bw[k] * (t[3] / 255.0f);
        for (int ch = 0; ch < 3; ++ch) sum[ch] += wk * (t[ch] / 255.0f);
        A += wk;
      }
      if (!(A > 1e-5f)) return {0, 0, 0, 0};
      return {sum[0] / A * c1[0], sum[1] / A * c1[1], sum[2] / A * c1[2], A * c1[3]};
    }
    default:
      return {c1[0], c1[1], c1[2], c1[3]};
  }
}

namespace {

// The grain of deduv shading where the deduv image gives the paper's: its
// green channel's sharpness at the pixel, with a little of the noise grain.
inline float paperGrain(const TileCmd& cmd, float grain, float px, float py, const std::uint8_t* deduv,
                        float deduvSize) {
  float tu, tv;
  mapPoint(cmd.texMatrix, px, py, tu, tv);
  tu *= cmd.texScale;
  tv *= cmd.texScale;
  const int size = static_cast<int>(deduvSize);
  auto green = [&](float a, float b) {
    // Reads the nearest texel below, unfiltered. The min guards the index should the wrapped value
    // reach size.
    const int i = std::min(static_cast<int>(wrap(a, deduvSize)), size - 1);
    const int j = std::min(static_cast<int>(wrap(b, deduvSize)), size - 1);
    return static_cast<float>(texel(deduv, size, 0, i, j)[1]);
  };
  const float centre = green(tu, tv);
  const float around = green(tu + 5, tv) + green(tu - 5, tv) + green(tu, tv + 5) + green(tu, tv - 5);
  // How much lighter the texel is than the mean of four others 5 texels away. On flat paper lap is
  // 0 and the result is 0.425 + 0.15 * grain; a difference of about 9.4 either way already drives
  // the clamp to 0 or 1.
  const float lap = centre - around / 4;
  return clamp01(0.5f - lap / 170 * 9) * 0.85f + grain * 0.15f;
}

// deduvShade from its value-noise terms at the pixel: the mottle e1, the
// jitter j1 and the grain.
inline void deduvShadeFrom(const TileCmd& cmd, Shade& c, float e1, float j1, float grain, float u, float px,
                           float py, const std::uint8_t* deduv, float deduvSize) {
  float gf = 1;
  if (cmd.texKind > 1.5f && deduvSize > 0.5f && cmd.texAmount > 0) {
    grain = paperGrain(cmd, grain, px, py, deduv, deduvSize);
    gf = 2.6f;
  }
  // u is the depth inside the shape: negative values count as the edge itself, and anything above
  // 1e8 as a depth of 1000.
  const float d = u > 1e8f ? 1000.0f : std::max(u, 0.0f);
  // At no depth both exponentials are exactly 1.
  const float c1 = d > 0 ? 0.35f * std::exp(-d / (2.2f * cmd.edgeWidth + 0.001f)) +
                               std::exp(-d / (0.5f * cmd.edgeWidth + 0.001f))
                         : 0.35f * 1.0f + 1.0f;
  // c1 peaks at 1.35 at depth 0 and falls off inwards. The capped ce drives the darkening and the
  // lift, while the uncapped c1 drives the saturation below.
  const float ce = std::min(c1, 1.0f);
  // Runs from 0.3 for white up to 1 for a luminance of 0.375 or less ((1 - 0.375) * 1.6 = 1), so
  // the effects are weaker on light colours.
  const float tone = clamp01((1 - (0.3f * c.r + 0.59f * c.g + 0.11f * c.b)) * 1.6f) * 0.7f + 0.3f;
  // Three factors multiply: mottle with jitter, edge darkening, and grain. Noise terms of 0.5 make
  // the first and last exactly 1, leaving just the edge.
  const float f = (((j1 - 0.5f) * 0.16f + (e1 - 0.5f) * 0.4f) * cmd.edgeAmount * tone + 1) *
                  (1 - cmd.edgeB * tone * 0.34f * ce) * (1 - tone * cmd.edgeC * 0.16f * gf * (grain - 0.5f) * 2);
  // Moves the colour towards white where e1 is above 0.5 and darkens it below. At the edge ce is
  // 1, so the lift vanishes there.
  const float lift = (1 - ce) * cmd.edgeAmount * 0.12f * (e1 - 0.5f);
  float* ch[3] = {&c.r, &c.g, &c.b};
  for (float* v : ch) *v = clamp01(f * *v + (1 - f * *v) * lift);
  const float m = (c.r + c.g + c.b) / 3;
  // Pushes each channel away from the mean m, most strongly at the edge. Equal channels equal m,
  // so greys stay grey.
  const float sat = cmd.edgeB * 0.35f * c1 + 1;
  for (float* v : ch) *v = clamp01((*v - m) * sat + m);
}

}  // namespace

// One pixel's version of deduvShadeRow(), which repeats these noise scales and offsets; a change
// to one must be made in the other. The noise follows lx and ly, while px and py serve only the
// paper's grain.
void deduvShade(const TileCmd& cmd, Shade& c, float lx, float ly, float u, float px, float py,
                const std::uint8_t* deduv, float deduvSize) {
  const float s = cmd.seedValue;
  const float e1 = 0.5f * valueNoise(0.021f * lx, 0.021f * ly + s) + 0.5f * valueNoise(0.006f * lx + s, 0.006f * ly);
  const float j1 = valueNoise(0.055f * lx + 11, 0.055f * ly + s);
  const float grain = 0.65f * valueNoise(0.38f * lx + s, 0.38f * ly) + 0.35f * valueNoise(0.13f * lx, 0.13f * ly + 5);
  deduvShadeFrom(cmd, c, e1, j1, grain, u, px, py, deduv, deduvSize);
}

// This term depends on lx and ly alone, not on seedValue or anything else in a command, so its
// result can be handed to deduvShadeRow() as grainPart for any command with the same coordinates.
// n may be any length: the work goes in batches that fit the stack arrays.
void deduvGrainPart(const float* lx, const float* ly, int n, float* out) {
  float nu[kPaintRowMax * kPaintRowMax], nv[kPaintRowMax * kPaintRowMax];
  for (int from = 0; from < n; from += kPaintRowMax * kPaintRowMax) {
    const int m = std::min(n - from, kPaintRowMax * kPaintRowMax);
    for (int k = 0; k < m; ++k) {
      nu[k] = 0.13f * lx[from + k] + 0.0f;
      nv[k] = 0.13f * ly[from + k] + 5.0f;
    }
    valueNoiseRow(nu, nv, out + from, m);
  }
}

// n must not exceed kPaintRowMax, the size of the stack arrays. grainPart may be null, and then
// the term is computed here; otherwise it must hold n values.
void deduvShadeRow(const TileCmd& cmd, int x, int y, int n, const float* lx, const float* ly, const float* u,
                   const std::uint8_t* deduv, float deduvSize, Shade* c, const float* grainPart) {
  const float s = cmd.seedValue;
  // The five noise terms a row at a time, each as deduvShade takes it.
  float nu[kPaintRowMax] = {}, nv[kPaintRowMax] = {};
  float a[kPaintRowMax], b[kPaintRowMax], j1[kPaintRowMax], g1[kPaintRowMax], g2[kPaintRowMax];
  // Each call overwrites nu and nv, so the results have to go to an array of their own.
  const auto noise = [&](float su, float au, float sv, float av, float* out) {
    for (int k = 0; k < n; ++k) {
      nu[k] = su * lx[k] + au;
      nv[k] = sv * ly[k] + av;
    }
    valueNoiseRow(nu, nv, out, n);
  };
  noise(0.021f, 0, 0.021f, s, a);
  noise(0.006f, s, 0.006f, 0, b);
  noise(0.055f, 11, 0.055f, s, j1);
  noise(0.38f, s, 0.38f, 0, g1);
  if (grainPart) {
    for (int k = 0; k < n; ++k) g2[k] = grainPart[k];
  } else {
    deduvGrainPart(lx, ly, n, g2);
  }
  const float py = centre(y);
  // deduvShadeFrom's steps, each over the row: the grain, the paper's
  // grain where the deduv image gives it (a pixel at a time), the edge ink
  // (its exponentials only where the pixel lies inside, deeper than 0:
  // elsewhere both are exactly 1), then the colour (pixel_paint_rows.h).
  float e1[kPaintRowMax], grain[kPaintRowMax], c1[kPaintRowMax];
  for (int k = 0; k < n; ++k) {
    e1[k] = 0.5f * a[k] + 0.5f * b[k];
    grain[k] = 0.65f * g1[k] + 0.35f * g2[k];
  }
  float gf = 1;
  if (cmd.texKind > 1.5f && deduvSize > 0.5f && cmd.texAmount > 0) {
    for (int k = 0; k < n; ++k) grain[k] = paperGrain(cmd, grain[k], centre(x + k), py, deduv, deduvSize);
    gf = 2.6f;
  }
  // Most rows lie wholly outside: no pixel there needs an exponential.
  int deep = 0;
  // Counts the pixels with depth above 0; at zero the exponential loop below does not run at all.
  for (int k = 0; k < n; ++k) deep += u[k] > 0 ? 1 : 0;
  // 1.35, the value at depth 0, goes in everywhere first, and only the deeper pixels are then
  // overwritten.
  for (int k = 0; k < n; ++k) c1[k] = 0.35f * 1.0f + 1.0f;
  for (int k = 0; deep > 0 && k < n; ++k) {
    const float d = u[k] > 1e8f ? 1000.0f : std::max(u[k], 0.0f);
    if (d > 0)
      c1[k] = 0.35f * std::exp(-d / (2.2f * cmd.edgeWidth + 0.001f)) + std::exp(-d / (0.5f * cmd.edgeWidth + 0.001f));
  }
  paint::ShadeRow row;
  for (int k = 0; k < n; ++k) {
    row.r[k] = c[k].r;
    row.g[k] = c[k].g;
    row.b[k] = c[k].b;
  }
  std::copy(e1, e1 + n, row.e1);
  std::copy(j1, j1 + n, row.j1);
  std::copy(grain, grain + n, row.grain);
  std::copy(c1, c1 + n, row.c1);
  static const bool wide = __builtin_cpu_supports("avx2");
  if (wide) {
    paint::shadeStepsAvx2(row, n, cmd.edgeAmount, cmd.edgeB, cmd.edgeC, gf);
  } else {
    paint::shadeStepsPlain(row, n, cmd.edgeAmount, cmd.edgeB, cmd.edgeC, gf);
  }
  // Only r, g and b are written back; the alpha in c is left as it was.
  for (int k = 0; k < n; ++k) {
    c[k].r = row.r[k];
    c[k].g = row.g[k];
    c[k].b = row.b[k];
  }
}

// scale is a parameter because grain and crease use different ones, texScale and creaseScale, over
// the same texMatrix.
void deduvLayer(const TileCmd& cmd, float px, float py, int which, float scale, const std::uint8_t* deduv,
                float deduvSize, float out[3]) {
  deduvRead(deduvTap(cmd.texMatrix, px, py, scale, deduvSize), which, deduv, static_cast<int>(deduvSize), out);
}

void deduvLayerRow(const TileCmd& cmd, int x, int y, int n, int which, float scale, const std::uint8_t* deduv,
                   float deduvSize, float (*out)[3]) {
  float m[9];
  std::copy(cmd.texMatrix, cmd.texMatrix + 9, m);
  const float py = centre(y);
  // The taps side by side first (that loop vectorises), then the texel reads.
  DeduvTap taps[kPaintRowMax];
  for (int k = 0; k < n; ++k) taps[k] = deduvTap(m, centre(x + k), py, scale, deduvSize);
  for (int k = 0; k < n; ++k) deduvRead(taps[k], which, deduv, static_cast<int>(deduvSize), out[k]);
}

void applyDeduvLayers(const TileCmd& cmd, Shade& c, const float* grain, const float* crease) {
  deduvLayersAt(cmd, c, grain, crease);
}

// grain and crease hold three floats per pixel, channels interleaved. A null pointer reads as
// zeros, which would black out the grain's product, so null suits only a layer whose amount is not
// above 0. n is limited to kPaintRowMax.
void applyDeduvLayersRow(const TileCmd& cmd, Shade* c, int n, const float* grain, const float* crease) {
  // deduvLayersAt's steps a channel at a time over the row, its choices
  // taken once and the crease's blend chosen rather than branched, so that
  // the loops vectorise.
  const bool withGrain = cmd.texAmount > 0, withCrease = cmd.creaseAmount > 0, multiply = cmd.creaseMode > 0.5f;
  const float k = clamp01(cmd.creaseAmount);
  float v[3][kPaintRowMax], g[kPaintRowMax] = {}, q[kPaintRowMax] = {};
  for (int i = 0; i < n; ++i) {
    v[0][i] = c[i].r;
    v[1][i] = c[i].g;
    v[2][i] = c[i].b;
  }
  for (int ch = 0; ch < 3; ++ch) {
    float* w = v[ch];
    if (withGrain) {
      if (grain)
        for (int i = 0; i < n; ++i) g[i] = grain[i * 3 + ch];
      for (int i = 0; i < n; ++i) w[i] *= g[i] / 170;
    }
    if (withCrease) {
      if (crease)
        for (int i = 0; i < n; ++i) q[i] = crease[i * 3 + ch] / 255;
      if (multiply) {
        for (int i = 0; i < n; ++i) w[i] = w[i] * (2 * k * q[i] + (1 - k));
      } else {
        for (int i = 0; i < n; ++i) {
          const float hl = q[i] < 0.5f ? 2 * w[i] * q[i] : 1 - 2 * (1 - w[i]) * (1 - q[i]);
          w[i] = w[i] + (hl - w[i]) * k;
        }
      }
    }
    for (int i = 0; i < n; ++i) w[i] = w[i] < 0 ? 0.0f : (1 < w[i] ? 1.0f : w[i]);
  }
  for (int i = 0; i < n; ++i) {
    c[i].r = v[0][i];
    c[i].g = v[1][i];
    c[i].b = v[2][i];
  }
}

// Kinds above 1.5 use the deduv image when there is one. Without it they fall through to the noise
// texture, with streaks, since they are also above 0.5. Only the image path clamps the result.
void applyTextures(const TileCmd& cmd, Shade& c, float px, float py, const std::uint8_t* deduv, float deduvSize) {
  float* ch[3] = {&c.r, &c.g, &c.b};
  if (cmd.texKind > 1.5f && deduvSize > 0.5f) {
    // A layer that is not read stays zero; that is harmless, as deduvLayersAt() tests the same
    // amounts before using either array.
    float grain[3] = {}, crease[3] = {};
    if (cmd.texAmount > 0) deduvLayer(cmd, px, py, 0, cmd.texScale, deduv, deduvSize, grain);
    if (cmd.creaseAmount > 0) deduvLayer(cmd, px, py, 1, cmd.creaseScale, deduv, deduvSize, crease);
    applyDeduvLayers(cmd, c, grain, crease);
    return;
  }
  if (cmd.texAmount > 0) {
    const float k = textureFactor(textureOf(cmd), px, py, cmd.texKind > 0.5f);
    for (float* v : ch) *v *= k;
  }
}

// Gradients work through an array of kPaintRowMax, so n must not exceed it. Pixel k is sampled at
// its centre, (x + k + 0.5, y + 0.5).
void paintRow(const TileCmd& cmd, int x, int y, int n, const std::uint8_t* pictures, const std::uint8_t* atlas,
              Shade* out) {
  const float py = centre(y);
  if (cmd.paint == kPaintLinear || cmd.paint == kPaintRadial) {
    const Gradient g = gradientOf(cmd);
    const bool radial = cmd.paint == kPaintRadial;
    float t[kPaintRowMax];
    if (radial) {
      for (int k = 0; k < n; ++k) t[k] = radialAt(g, centre(x + k), py);
    } else {
      for (int k = 0; k < n; ++k) t[k] = linearAt(g, centre(x + k), py);
    }
    for (int k = 0; k < n; ++k) out[k] = gradientColor(cmd, t[k], radial);
    return;
  }
  if (cmd.paint == kPaintPicture) {
    for (int k = 0; k < n; ++k) out[k] = paintColor(cmd, centre(x + k), py, pictures, atlas);
    return;
  }
  // The remaining paints ignore the position, so one evaluation fills the row.
  std::fill(out, out + n, paintColor(cmd, centre(x), py, pictures, atlas));
}

// Gives for pixel k what textureFactor() gives at its centre, but takes each noise term over the
// whole row so that valueNoiseRow() can use its wide path. n is limited to kPaintRowMax.
void textureFactorRow(const TileCmd& cmd, int x, int y, int n, float* f) {
  const Texture t = textureOf(cmd);
  const float py = centre(y);
  // textureFactor's noise terms, each a row at a time.
  float g1[kPaintRowMax], g2[kPaintRowMax], u[kPaintRowMax] = {}, v[kPaintRowMax] = {};
  float a[kPaintRowMax], b[kPaintRowMax], c[kPaintRowMax], d[kPaintRowMax];
  for (int k = 0; k < n; ++k) {
    mapPoint(t.m, centre(x + k), py, g1[k], g2[k]);
    g1[k] *= t.scale;
    g2[k] *= t.scale;
  }
  const auto noise = [&](float su, float au, float sv, float av, float* out) {
    for (int k = 0; k < n; ++k) {
      u[k] = su * g1[k] + au;
      v[k] = sv * g2[k] + av;
    }
    valueNoiseRow(u, v, out, n);
  };
  noise(2.7f, 7, 2.7f, 0, a);
  noise(1, 0, 1, 0, b);
  noise(7.3f, 0, 7.3f, 3, c);
  const bool streaks = cmd.texKind > 0.5f;
  // d is filled only here, and the loop below reads it only under the same test.
  if (streaks) noise(0.35f, 0, 9, 0, d);
  for (int k = 0; k < n; ++k) {
    float m = 0.3f * a[k] + 0.55f * b[k] + 0.15f * c[k];
    if (streaks) m = 0.4f * d[k] + 0.6f * m;
    f[k] = (m - 0.5f) * t.amount * 0.5f + 1;
  }
}

void texturesRow(const TileCmd& cmd, int x, int y, int n, const std::uint8_t* deduv, float deduvSize, Shade* c) {
  const float py = centre(y);
  if (cmd.texKind > 1.5f && deduvSize > 0.5f) {
    for (int k = 0; k < n; ++k) applyTextures(cmd, c[k], centre(x + k), py, deduv, deduvSize);
    return;
  }
  // Written as a negation so that a NaN amount also leaves the row untouched.
  if (!(cmd.texAmount > 0)) return;
  const Texture t = textureOf(cmd);
  float f[kPaintRowMax];
  // The kind is tested once for the row, so each loop passes a constant for streaks.
  if (cmd.texKind > 0.5f) {
    for (int k = 0; k < n; ++k) f[k] = textureFactor(t, centre(x + k), py, true);
  } else {
    for (int k = 0; k < n; ++k) f[k] = textureFactor(t, centre(x + k), py, false);
  }
  for (int k = 0; k < n; ++k) {
    c[k].r *= f[k];
    c[k].g *= f[k];
    c[k].b *= f[k];
  }
}

}  // namespace sl
