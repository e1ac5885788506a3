// The card's texture layers on the rig's merge pixel: four pixels at a time
// where every layer is a texture applied by a blend mode, a pixel at a time
// otherwise. Each lane takes the one-pixel operations in their order.
#include "macro/text_card_layers.h"

#include <xmmintrin.h>

#include "deduv/hd.h"
#include "deduv/lanes.h"
#include "deduv/pixel/rig_pixel.h"
#include "deduv/row_clones.h"

namespace macro {

namespace {

using namespace deduv::lanes;

VELLORA_INLINE bool allOf(I4 m) { return (m[0] & m[1] & m[2] & m[3]) != 0; }

// The pixel p at (x, y) through the layers: each merge reads its background
// at (x, y) only, here a one-pixel view of the previous layer's result.
inline deduv::Rgba layPixel(const TextureLayer* layers, size_t n, int32_t W, int32_t H, int32_t x, int32_t y,
                            const float* p) {
  deduv::Rgba c{p[0], p[1], p[2], p[3]};
  const pk::RView noMask{};
  for (size_t k = 0; k < n; ++k) {
    const float px[4] = {c.r, c.g, c.b, c.a};
    const pk::RView bg{px, nullptr, W, H, x, y, 1, 1, 0, 0};
    c = deduv::rigMergePixel(layers[k].u, bg, layers[k].fg, noMask, x, y);
  }
  return c;
}

// Whether the lanes can take the layer: a texture bake read through the
// sampler and merged by a blend mode, no mask.
bool laneLayer(const TextureLayer& l) {
  const pk::RMergeU& u = l.u;
  const pk::RView& v = l.fg;
  const bool mode = u.applyMode == pk::kApplySoftLight || u.applyMode == pk::kApplyScreen ||
                    u.applyMode == pk::kApplyMultiply;
  return mode && !u.identity && v.bake && !v.empty && v.width >= 1 && v.height >= 1 && v.fullWidth >= 1 &&
         v.fullHeight >= 1;
}

// Four pixels as channel vectors.
struct Quad {
  F4 r, g, b, a;
};

// A layer's per-row constants: dy's share of the texture point.
struct LayerRow {
  float cdy, sdy;  // cosA dy, sinA dy
};

// A quad's texture point as rigSample takes it: the point, and where all
// four taps of every lane lie in the bake, their corner and weights.
struct Point {
  F4 sx, sy;
  bool inside;
  I4 X, Y;
  F4 w[4];
};

VELLORA_INLINE void pointOf(const TextureLayer& l, const LayerRow& row, F4 x, Point& p) {
  const pk::RMergeU& u = l.u;
  const pk::RView& v = l.fg;
  const F4 dx = x + splat(0.5f) - splat(u.centreX);
  F4 fu = (splat(u.cosA) * dx + splat(row.sdy)) / splat(u.size);
  F4 fv = (splat(row.cdy) - splat(u.sinA) * dx) / splat(u.size);
  if (u.flipX) fu = -fu;
  if (u.flipY) fv = -fv;
  p.sx = splat(u.fgWidth * 0.5f) + fu;
  p.sy = splat(u.fgHeight * 0.5f) + fv;
  const F4 fx = p.sx - splat(0.5f), fy = p.sy - splat(0.5f);
  // floorf for lanes below 2^22 in size (the others fail the bounds below).
  const F4 tx = __builtin_convertvector(__builtin_convertvector(fx, I4), F4);
  const F4 ty = __builtin_convertvector(__builtin_convertvector(fy, I4), F4);
  const F4 flx = pick(tx == fx, fx, tx - (F4)((tx > fx) & (I4)splat(1.0f)));
  const F4 fly = pick(ty == fy, fy, ty - (F4)((ty > fy) & (I4)splat(1.0f)));
  const I4 in = (flx >= splat(0.0f)) & (fly >= splat(0.0f)) & (flx < splat(float(v.fullWidth - 1))) &
                (fly < splat(float(v.fullHeight - 1))) & (fx < splat(4194304.0f)) & (fy < splat(4194304.0f));
  p.inside = allOf(in);
  if (!p.inside) return;
  p.X = __builtin_convertvector(flx, I4);
  p.Y = __builtin_convertvector(fly, I4);
  const F4 wx = fx - flx, wy = fy - fly;
  const F4 one = splat(1.0f);
  p.w[0] = (one - wx) * (one - wy);
  p.w[1] = wx * (one - wy);
  p.w[2] = (one - wx) * wy;
  p.w[3] = wx * wy;
}

// The layer's texture at the point: the four taps in rigSample's order, or
// rigSample itself in each lane where a lane needs the edge mode.
VELLORA_INLINE Quad readPoint(const TextureLayer& l, const Point& p) {
  const pk::RView& v = l.fg;
  Quad s;
  if (!p.inside) {
    for (int32_t i = 0; i < kLanes; ++i) {
      const deduv::Rgba t = deduv::rigSample(v, p.sx[i], p.sy[i], l.u.edges);
      s.r[i] = t.r;
      s.g[i] = t.g;
      s.b[i] = t.b;
      s.a[i] = t.a;
    }
    return s;
  }
  const F4 k = splat(1.0f / 255.0f);
  s = Quad{splat(0.0f), splat(0.0f), splat(0.0f), splat(0.0f)};
  for (int32_t t = 0; t < 4; ++t) {
    U4 word;
    for (int32_t i = 0; i < kLanes; ++i) {
      const uint8_t* q = v.bake + (int64_t)(p.Y[i] + (t >> 1)) * v.bakeStride + (int64_t)(p.X[i] + (t & 1)) * 4;
      uint32_t texel;
      __builtin_memcpy(&texel, q, 4);
      word[i] = texel;
    }
    const F4 r = __builtin_convertvector((I4)(word & 0xffu), F4) * k;
    const F4 g = __builtin_convertvector((I4)((word >> 8) & 0xffu), F4) * k;
    const F4 b = __builtin_convertvector((I4)((word >> 16) & 0xffu), F4) * k;
    const F4 a = __builtin_convertvector((I4)(word >> 24), F4) * k;
    s.r += p.w[t] * r;
    s.g += p.w[t] * g;
    s.b += p.w[t] * b;
    s.a += p.w[t] * a;
  }
  return s;
}

VELLORA_INLINE F4 softLight4(F4 b, F4 f) {
  const F4 one = splat(1.0f);
  const F4 low = b - (one - splat(2.0f) * f) * b * (one - b);
  const F4 cubic = ((splat(16.0f) * b - splat(12.0f)) * b + splat(4.0f)) * b;
  const F4 root = (F4)_mm_sqrt_ps((__m128)pick(b > splat(0.0f), b, splat(0.0f)));
  const F4 d = pick(b <= splat(0.25f), cubic, root);
  const F4 high = b + (splat(2.0f) * f - one) * (d - b);
  return pick(f <= splat(0.5f), low, high);
}

// rigApplyChannel in each lane.
VELLORA_INLINE F4 apply4(int32_t mode, F4 bc, F4 ba, F4 fc, F4 fa, float gain, float k) {
  const F4 zero = splat(0.0f);
  const F4 B = pick(ba > zero, bc / ba, zero);
  const F4 F = pick(fa > zero, splat(gain) * fc / fa, zero);
  F4 R;
  if (mode == pk::kApplySoftLight) R = softLight4(B, F);
  else if (mode == pk::kApplyScreen) R = splat(1.0f) - (splat(1.0f) - B) * (splat(1.0f) - F);
  else R = B * F;
  return ba * (B + (R - B) * splat(k) * fa);
}

// rigMergePixel's blend of one blend-mode layer's texture f over four
// pixels b; clear lanes (the merge returns before reading) come out +0.
VELLORA_INLINE Quad blendQuad(const pk::RMergeU& u, const Quad& b, I4 clear, const Quad& f) {
  const float k = u.blend, g = u.gain;
  const F4 rr = apply4(u.applyMode, b.r, b.a, f.r, f.a, g, k);
  const F4 rg = apply4(u.applyMode, b.g, b.a, f.g, f.a, g, k);
  const F4 rb = apply4(u.applyMode, b.b, b.a, f.b, f.a, g, k);
  // No mask: its level 1 in the final mix.
  const F4 zero = splat(0.0f);
  return Quad{pick(clear, zero, b.r + (rr - b.r)), pick(clear, zero, b.g + (rg - b.g)),
              pick(clear, zero, b.b + (rb - b.b)), pick(clear, zero, b.a + (b.a - b.a))};
}

// Layers with the same placement on bakes of one size share their texture
// point; those on the same bake with the same edge mode read the same texels.
struct Sharing {
  int32_t point;  // the first layer with this point
  int32_t read;   // the first layer reading the same, or -1
};

bool samePoint(const TextureLayer& a, const TextureLayer& b) {
  const pk::RMergeU &u = a.u, &v = b.u;
  const auto same = [](float p, float q) { return __builtin_memcmp(&p, &q, sizeof p) == 0; };
  return same(u.centreX, v.centreX) && same(u.centreY, v.centreY) && same(u.size, v.size) &&
         same(u.cosA, v.cosA) && same(u.sinA, v.sinA) && same(u.fgWidth, v.fgWidth) &&
         same(u.fgHeight, v.fgHeight) && u.flipX == v.flipX && u.flipY == v.flipY &&
         a.fg.fullWidth == b.fg.fullWidth && a.fg.fullHeight == b.fg.fullHeight;
}

bool sameRead(const TextureLayer& a, const TextureLayer& b) {
  return samePoint(a, b) && a.fg.bake == b.fg.bake && a.fg.bakeStride == b.fg.bakeStride &&
         a.fg.width == b.fg.width && a.fg.height == b.fg.height && a.fg.x0 == b.fg.x0 && a.fg.y0 == b.fg.y0 &&
         a.u.edges == b.u.edges;
}

}  // namespace

VELLORA_ROW_CLONES VELLORA_FLATTEN void layTextureRows(const std::vector<TextureLayer>& layers, int32_t frameWidth,
                                                       int32_t frameHeight, const RgbaPlane& src, const float* ink,
                                                       const float* held, float* out, int32_t rowLo,
                                                       int32_t rowHi, bool inkOverSrc) {
  const bool inkOver = inkOverSrc && ink;
  const TextureLayer* l = layers.data();
  const size_t n = layers.size();
  const int32_t w = src.width;
  // A merge with an apply mode or an operator gives +0 over a background
  // reading zero, so through such layers a clear pixel comes out +0.
  bool clearStaysClear = n > 0;
  for (size_t k = 0; k < n; ++k) clearStaysClear = clearStaysClear && (l[k].u.applyMode != 0 || l[k].u.op != 0);
  bool lanes = n > 0 && n <= 8;
  for (size_t k = 0; k < n && lanes; ++k) lanes = laneLayer(l[k]);
  LayerRow rows[8];
  Sharing share[8];
  Point points[8];
  Quad reads[8];
  for (size_t k = 0; k < n && lanes; ++k) {
    share[k] = Sharing{int32_t(k), -1};
    for (size_t j = 0; j < k; ++j)
      if (samePoint(l[j], l[k])) {
        share[k].point = share[j].point;
        break;
      }
    for (size_t j = 0; j < k; ++j)
      if (sameRead(l[j], l[k])) {
        share[k].read = int32_t(j);
        break;
      }
  }
  for (int32_t y = rowLo; y < rowHi; ++y) {
    const size_t row = size_t(y - src.y0) * size_t(w) * 4;
    const float* s = src.rgba.data() + row;
    float* o = out + row;
    int32_t i = 0;
    if (lanes) {
      const float dy = y + 0.5f;
      for (size_t k = 0; k < n; ++k) {
        const float d = dy - l[k].u.centreY;
        rows[k] = LayerRow{l[k].u.cosA * d, l[k].u.sinA * d};
      }
      for (; i + kLanes <= w; i += kLanes) {
        const size_t at = size_t(i) * 4;
        const float* p = s + at;
        I4 skip = I4{0, 0, 0, 0};
        if (ink) {
          const float* q = ink + row + at;
          skip = ~(F4{q[3], q[7], q[11], q[15]} > splat(0.0f));
          if (allOf(skip)) {
            __builtin_memcpy(o + at, held + row + at, sizeof(float) * 4 * kLanes);
            continue;
          }
        }
        Quad c{F4{p[0], p[4], p[8], p[12]}, F4{p[1], p[5], p[9], p[13]}, F4{p[2], p[6], p[10], p[14]},
               F4{p[3], p[7], p[11], p[15]}};
        if (inkOver) {
          // planeOverRows in the inked lanes (the others take held below).
          const float* q = ink + row + at;
          const F4 a = F4{q[3], q[7], q[11], q[15]}, k = splat(1.0f) - a;
          c = Quad{pick(skip, c.r, F4{q[0], q[4], q[8], q[12]} + k * c.r),
                   pick(skip, c.g, F4{q[1], q[5], q[9], q[13]} + k * c.g),
                   pick(skip, c.b, F4{q[2], q[6], q[10], q[14]} + k * c.b), pick(skip, c.a, k * c.a + a)};
        }
        // Clear pixels come out +0 through every layer (see blendQuad).
        const F4 zero = splat(0.0f);
        if (allOf((c.r == zero) & (c.g == zero) & (c.b == zero) & (c.a == zero))) {
          c = Quad{zero, zero, zero, zero};
        } else {
          const F4 x = __builtin_convertvector(I4{0, 1, 2, 3} + (src.x0 + i), F4);
          uint32_t havePoint = 0, haveRead = 0;
          for (size_t k = 0; k < n; ++k) {
            const I4 clear = (c.r == zero) & (c.g == zero) & (c.b == zero) & (c.a == zero);
            if (allOf(clear)) {
              c = Quad{zero, zero, zero, zero};
              continue;
            }
            const Sharing& sh = share[k];
            if (sh.read >= 0 && (haveRead >> sh.read & 1u)) {
              reads[k] = reads[sh.read];
            } else {
              if (!(havePoint >> sh.point & 1u)) {
                pointOf(l[sh.point], rows[sh.point], x, points[sh.point]);
                havePoint |= 1u << sh.point;
              }
              reads[k] = readPoint(l[k], points[sh.point]);
            }
            haveRead |= 1u << k;
            c = blendQuad(l[k].u, c, clear, reads[k]);
          }
        }
        for (int32_t j = 0; j < kLanes; ++j) {
          float* q = o + at + size_t(j) * 4;
          if (skip[j]) {
            __builtin_memcpy(q, held + row + at + size_t(j) * 4, sizeof(float) * 4);
            continue;
          }
          q[0] = c.r[j];
          q[1] = c.g[j];
          q[2] = c.b[j];
          q[3] = c.a[j];
        }
      }
    }
    for (; i < w; ++i) {
      const size_t at = size_t(i) * 4;
      if (ink && !(ink[row + at + 3] > 0.0f)) {
        o[at + 0] = held[row + at + 0];
        o[at + 1] = held[row + at + 1];
        o[at + 2] = held[row + at + 2];
        o[at + 3] = held[row + at + 3];
        continue;
      }
      const float* p = s + at;
      float inked[4];
      if (inkOver) {  // planeOverRows' pixel
        const float* q = ink + row + at;
        const float a = q[3];
        inked[0] = q[0] + (1 - a) * p[0];
        inked[1] = q[1] + (1 - a) * p[1];
        inked[2] = q[2] + (1 - a) * p[2];
        inked[3] = (1 - a) * p[3] + a;
        p = inked;
      }
      if (clearStaysClear && p[0] == 0.0f && p[1] == 0.0f && p[2] == 0.0f && p[3] == 0.0f) {
        o[at + 0] = o[at + 1] = o[at + 2] = o[at + 3] = 0.0f;
        continue;
      }
      const deduv::Rgba c = layPixel(l, n, frameWidth, frameHeight, src.x0 + i, y, p);
      o[at + 0] = c.r;
      o[at + 1] = c.g;
      o[at + 2] = c.b;
      o[at + 3] = c.a;
    }
  }
}

}  // namespace macro
