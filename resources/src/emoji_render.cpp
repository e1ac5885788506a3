#include "emoji_render.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>

#include "platform/picture_codec.h"

namespace resgen {

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kContent = 0.72f;  // the emoji's longer side, as a share of the frame
constexpr float kBottom = 0.5f + kContent / 2;
using M = EmojiMotion;

// Where a frame is posed: output points map back to the emoji at rest.
struct Pose {
  float tx = 0, ty = 0, angle = 0, sx = 1, sy = 1, px = 0.5f, py = 0.5f;
  float fire = 0, firePhase = 0;      // flame sway at the tips
  float flutter = 0, flutterPhase = 0;  // a flag's wave
  float toWhite = 0;                  // lightening (glow, flash, twinkle)
  float halo = 0;                     // warm light behind the emoji
  float shine = -1;                   // centre of a glint band along x + y, < 0 none
  float eyesOpen = 1;                 // 1 open, towards 0 closed
};

float bell(float t, float centre, float width) {
  float d = std::fabs(t - centre);
  d = std::min(d, 1 - d);  // the loop wraps
  return std::exp(-(d / width) * (d / width));
}

Pose poseFor(M m, int frame, int frames) {
  Pose p;
  const float t = float(frame) / float(frames);
  const float w = std::sin(2 * kPi * t), up = 0.5f - 0.5f * std::cos(2 * kPi * t);
  const float bottom = kBottom - 0.02f;
  switch (m) {
    case M::Bounce: {
      const float h = std::sin(kPi * t);
      p.ty = -0.07f * h;
      p.py = bottom;
      p.sx = 1 + 0.06f * (1 - h) * (1 - h);
      p.sy = 1 - 0.06f * (1 - h) * (1 - h);
      break;
    }
    case M::Blink:
      p.ty = -0.012f * w;
      p.eyesOpen = frame == frames * 5 / 8 ? 0.4f : frame == frames * 5 / 8 + 1 ? 0.1f : 1.f;
      break;
    case M::Laugh:
      p.angle = 0.09f * std::sin(4 * kPi * t);
      p.ty = -0.035f * std::fabs(std::sin(4 * kPi * t));
      p.py = bottom;
      break;
    case M::Roll:
      p.angle = 0.35f * w;
      p.tx = 0.05f * w;
      p.py = bottom;
      break;
    case M::Wiggle:
      p.angle = 0.14f * w;
      break;
    case M::Wave:
      p.angle = 0.32f * w;
      p.py = bottom;
      p.px = 0.55f;
      break;
    case M::Nod:
      p.ty = -0.05f * up;
      p.angle = -0.07f * up;
      p.py = bottom;
      break;
    case M::Beat: {
      const float s = 1 + 0.13f * bell(t, 0.f, 0.08f) + 0.08f * bell(t, 0.25f, 0.08f);
      p.sx = p.sy = s;
      break;
    }
    case M::Pulse:
      p.sx = p.sy = 1 + 0.07f * w;
      break;
    case M::Glow:
      p.halo = 0.25f + 0.75f * up;
      p.toWhite = 0.22f * up;
      p.sx = p.sy = 1 + 0.025f * up;
      break;
    case M::Flicker:
      p.fire = 0.04f;
      p.firePhase = t;
      p.toWhite = 0.06f * (0.5f + 0.5f * std::sin(6 * kPi * t));
      p.py = bottom;
      p.sy = 1 + 0.04f * std::sin(4 * kPi * t + 1);
      break;
    case M::Spin:
      p.angle = 2 * kPi / 3 * t;  // a third of a turn: seamless for three- and six-fold shapes
      break;
    case M::Float:
      p.ty = 0.035f * w;
      p.tx = 0.02f * std::cos(2 * kPi * t);
      break;
    case M::Shake:
      p.tx = 0.025f * std::sin(4 * kPi * t);
      p.angle = 0.04f * std::sin(4 * kPi * t + 1);
      break;
    case M::Ring:
      p.angle = 0.3f * w;
      p.py = 0.5f - kContent / 2 + 0.04f;
      break;
    case M::Flash: {
      // A bright flash, then a small settle while it fades.
      const float f = std::pow(std::max(0.f, std::cos(2 * kPi * t)), 4.f);
      p.toWhite = 0.55f * f;
      p.sx = p.sy = 1 + 0.06f * f - 0.015f * w;
      break;
    }
    case M::Shine:
      p.shine = -0.3f + 2.6f * t / 0.75f;
      p.ty = -0.01f * w;
      break;
    case M::Twinkle:
      p.sx = p.sy = 1 + 0.08f * w;
      p.angle = 0.1f * w;
      p.toWhite = 0.18f * std::max(0.f, w);
      break;
    case M::Pop: {
      // Springs in and settles, then holds.
      const float k = frames > 1 ? float(frame) / float(frames - 1) : 1.f;
      const float s = k >= 1 ? 1.f : 1 - 0.7f * std::exp(-5 * k) * std::cos(9 * k);
      p.sx = p.sy = s;
      break;
    }
    case M::Rise:
      p.ty = -0.05f * w;
      p.tx = 0.008f * std::sin(8 * kPi * t);
      break;
    case M::Sway:
      p.angle = 0.1f * w;
      p.py = bottom;
      break;
    case M::Breathe:
      p.sx = 1 + 0.025f * w;
      p.sy = 1 + 0.045f * w;
      p.py = bottom;
      break;
    case M::Flutter:
      p.flutter = 0.035f;
      p.flutterPhase = t;
      break;
    case M::Point:
      p.tx = 0.06f * up;
      break;
    case M::PointUp:
      p.ty = -0.06f * up;
      break;
    case M::Clap:
      p.sx = 1 - 0.1f * (0.5f - 0.5f * std::cos(4 * kPi * t));
      p.sy = 1 + 0.03f * (0.5f - 0.5f * std::cos(4 * kPi * t));
      break;
  }
  return p;
}

// Dark blobs in the upper middle of a face: its eyes, when there are two of
// a size side by side.
struct Eye {
  std::vector<int> pixels;  // indices into the bitmap
  int x0, y0, x1, y1;
};

std::vector<Eye> findEyes(const EmojiBitmap& b) {
  const int w = b.width, h = b.height;
  auto dark = [&](int i) {
    const uint8_t* p = &b.rgba[size_t(i) * 4];
    return p[3] > 200 && std::max({p[0], p[1], p[2]}) < 110;
  };
  std::vector<int> label(size_t(w) * size_t(h), 0);
  std::vector<Eye> blobs;
  for (int y = h / 5; y < h * 3 / 5; ++y)
    for (int x = w / 6; x < w * 5 / 6; ++x) {
      const int i = y * w + x;
      if (label[size_t(i)] || !dark(i)) continue;
      Eye e{{}, x, y, x, y};
      std::vector<int> stack{i};
      label[size_t(i)] = 1;
      while (!stack.empty() && e.pixels.size() < 4000) {
        const int j = stack.back();
        stack.pop_back();
        e.pixels.push_back(j);
        const int jx = j % w, jy = j / w;
        e.x0 = std::min(e.x0, jx), e.x1 = std::max(e.x1, jx), e.y0 = std::min(e.y0, jy), e.y1 = std::max(e.y1, jy);
        const int next[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
        for (const auto& d : next) {
          const int nx = jx + d[0], ny = jy + d[1];
          if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
          const int k = ny * w + nx;
          if (!label[size_t(k)] && dark(k)) {
            label[size_t(k)] = 1;
            stack.push_back(k);
          }
        }
      }
      if (e.pixels.size() >= 20) blobs.push_back(std::move(e));
    }
  // The best pair: alike, side by side at one height, each eye-sized (a
  // wide mouth is not).
  auto eyeSized = [&](const Eye& e) { return e.y1 - e.y0 >= 5 && e.x1 - e.x0 < w / 4 && e.y1 - e.y0 < h / 3; };
  std::sort(blobs.begin(), blobs.end(), [](const Eye& a, const Eye& b) { return a.pixels.size() > b.pixels.size(); });
  for (size_t i = 0; i < blobs.size() && i < 6; ++i)
    for (size_t j = i + 1; j < blobs.size() && j < 6; ++j) {
      const Eye& a = blobs[i];
      const Eye& c = blobs[j];
      const bool sideBySide = (a.x1 < w / 2) != (c.x1 < w / 2) && std::abs((a.y0 + a.y1) - (c.y0 + c.y1)) < h / 10;
      const bool alike = c.pixels.size() * 2 > a.pixels.size();
      if (sideBySide && alike && eyeSized(a) && eyeSized(c)) return {a, c};
    }
  return {};
}

// The eyes squeezed to `open` of their height about their middle; the place
// they leave is painted across each row from the skin at its two ends.
EmojiBitmap blink(const EmojiBitmap& src, const std::vector<Eye>& eyes, float open) {
  EmojiBitmap out = src;
  const int w = src.width, h = src.height;
  auto at = [&](const EmojiBitmap& b, int x, int y) { return &b.rgba[(size_t(y) * size_t(w) + size_t(x)) * 4]; };
  for (const Eye& e : eyes) {
    // The eye's shape with its highlights: each row filled between its ends.
    std::vector<uint8_t> inEye(size_t(w) * size_t(h), 0);
    for (int y = e.y0; y <= e.y1; ++y) {
      int lo = w, hi = -1;
      for (int i : e.pixels)
        if (i / w == y) lo = std::min(lo, i % w), hi = std::max(hi, i % w);
      for (int x = lo; x <= hi; ++x) inEye[size_t(y) * size_t(w) + size_t(x)] = 1;
    }
    // Painted a pixel wider, so no dark rim of the open eye is left.
    const int x0 = std::max(0, e.x0 - 2), x1 = std::min(w - 1, e.x1 + 2);
    for (int y = std::max(0, e.y0 - 2); y <= std::min(h - 1, e.y1 + 2); ++y) {
      int lo = w, hi = -1;
      for (int x = x0; x <= x1; ++x)
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            const int yy = y + dy, xx = x + dx;
            if (yy >= 0 && xx >= 0 && yy < h && xx < w && inEye[size_t(yy) * size_t(w) + size_t(xx)])
              lo = std::min(lo, x), hi = std::max(hi, x);
          }
      if (hi < 0 || lo - 1 < 0 || hi + 1 >= w) continue;
      const uint8_t* a = at(src, lo - 1, y);
      const uint8_t* b = at(src, hi + 1, y);
      for (int x = lo; x <= hi; ++x) {
        const float t = float(x - lo + 1) / float(hi - lo + 2);
        uint8_t* o = &out.rgba[(size_t(y) * size_t(w) + size_t(x)) * 4];
        for (int c = 0; c < 4; ++c) o[c] = uint8_t(std::lround(a[c] + (b[c] - a[c]) * t));
      }
    }
    // The squeezed eye, its rows blended so its edge stays smooth.
    const float cy = 0.5f * float(e.y0 + e.y1 + 1);
    for (int y = e.y0; y <= e.y1; ++y)
      for (int x = e.x0; x <= e.x1; ++x) {
        const float sy = cy + (float(y) + 0.5f - cy) / std::max(open, 0.05f) - 0.5f;
        const int r0 = int(std::floor(sy));
        const float t = sy - float(r0);
        float cover = 0, col[4] = {0, 0, 0, 0};
        for (int k = 0; k < 2; ++k) {
          const int r = r0 + k;
          const float wgt = k ? t : 1 - t;
          if (r < e.y0 || r > e.y1 || !inEye[size_t(r) * size_t(w) + size_t(x)] || wgt <= 0) continue;
          const uint8_t* s = at(src, x, r);
          for (int c = 0; c < 4; ++c) col[c] += wgt * s[c];
          cover += wgt;
        }
        if (cover <= 0) continue;
        uint8_t* o = &out.rgba[(size_t(y) * size_t(w) + size_t(x)) * 4];
        for (int c = 0; c < 4; ++c) o[c] = uint8_t(std::lround(o[c] + (col[c] / cover - o[c]) * cover));
      }
  }
  return out;
}

// Catmull-Rom weights for a sample at fraction f past the second tap.
std::array<float, 4> cubic(float f) {
  const float f2 = f * f, f3 = f2 * f;
  return {0.5f * (-f3 + 2 * f2 - f), 0.5f * (3 * f3 - 5 * f2 + 2), 0.5f * (-3 * f3 + 4 * f2 + f), 0.5f * (f3 - f2)};
}

// Premultiplied floats of a bitmap with a clear border of two pixels for the
// cubic taps, and which tap neighbourhoods are wholly clear. Made once per
// bitmap: every frame of a strip samples the same one.
struct Prepared {
  int w = 0, h = 0, bw = 0, bh = 0;
  std::vector<float> pm;
  std::vector<uint8_t> clear;  // at (ix, iy): the 4 x 4 taps from (ix - 1, iy - 1) all have alpha 0
};

Prepared prepare(const EmojiBitmap& src) {
  Prepared r;
  r.w = src.width, r.h = src.height, r.bw = r.w + 4, r.bh = r.h + 4;
  const int w = r.w, h = r.h, bw = r.bw, bh = r.bh;
  r.pm.assign(size_t(bw) * size_t(bh) * 4, 0.f);
  std::vector<uint8_t> solid(size_t(bw) * size_t(bh), 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint8_t* s = &src.rgba[(size_t(y) * size_t(w) + size_t(x)) * 4];
      float* d = &r.pm[(size_t(y + 2) * size_t(bw) + size_t(x + 2)) * 4];
      const float a = s[3] / 255.f;
      d[0] = s[0] / 255.f * a, d[1] = s[1] / 255.f * a, d[2] = s[2] / 255.f * a, d[3] = a;
      solid[size_t(y + 2) * size_t(bw) + size_t(x + 2)] = s[3] != 0;
    }
  // A clear pixel is all zeros, and adding a zero product leaves a sum as it
  // was: a wholly clear neighbourhood samples to exactly nothing.
  std::vector<uint8_t> across(solid.size(), 0);
  for (int y = 0; y < bh; ++y)
    for (int x = 0; x < bw; ++x) {
      uint8_t any = 0;
      for (int i = -1; i <= 2; ++i) any |= solid[size_t(y) * size_t(bw) + size_t(std::clamp(x + i, 0, bw - 1))];
      across[size_t(y) * size_t(bw) + size_t(x)] = any;
    }
  r.clear.assign(solid.size(), 0);
  for (int y = 0; y < bh; ++y)
    for (int x = 0; x < bw; ++x) {
      uint8_t any = 0;
      for (int j = -1; j <= 2; ++j) any |= across[size_t(std::clamp(y + j, 0, bh - 1)) * size_t(bw) + size_t(x)];
      r.clear[size_t(y) * size_t(bw) + size_t(x)] = !any;
    }
  return r;
}

// std::lround for 0 <= v < 2^23: v - float(i) is exact there.
inline uint8_t roundByte(float v) {
  const int i = int(v);
  return uint8_t(i + (v - float(i) >= 0.5f ? 1 : 0));
}

// Four floats side by side: the colour taps add lane by lane, each lane the
// same multiply and add as one channel on its own.
typedef float Float4 __attribute__((vector_size(16)));

std::vector<uint8_t> renderPosed(const Prepared& pre, const Pose& p, int side) {
  std::vector<uint8_t> out(size_t(side) * size_t(side) * 4, 0);
  const int w = pre.w, h = pre.h, bw = pre.bw, bh = pre.bh;
  const std::vector<float>& pm = pre.pm;
  const float k = float(side) * kContent / float(std::max(w, h));  // frame pixels per bitmap pixel
  const float ca = std::cos(-p.angle), sa = std::sin(-p.angle);
  // Edges: the scaled-up coverage ramp is steepened back to about a pixel and a half.
  const float edge = std::clamp(k / 1.6f, 1.f, 4.f);
  // Only the box that the posed bitmap (with room for the warps) can cover.
  int bx0 = side, by0 = side, bx1 = -1, by1 = -1;
  {
    const float hw = 0.5f * float(w + 4) * k / float(side) + 0.08f, hh = 0.5f * float(h + 4) * k / float(side) + 0.08f;
    const float cf = std::cos(p.angle), sf = std::sin(p.angle);
    for (int corner = 0; corner < 4; ++corner) {
      const float rx = (corner & 1 ? hw : -hw) + 0.5f - p.px, ry = (corner & 2 ? hh : -hh) + 0.5f - p.py;
      const float ux = rx * p.sx, uy = ry * p.sy;
      const float ox = cf * ux - sf * uy + p.px + p.tx, oy = sf * ux + cf * uy + p.py + p.ty;
      bx0 = std::min(bx0, int(std::floor(ox * float(side)))), bx1 = std::max(bx1, int(std::ceil(ox * float(side))));
      by0 = std::min(by0, int(std::floor(oy * float(side)))), by1 = std::max(by1, int(std::ceil(oy * float(side))));
    }
    bx0 = std::max(bx0, 0), by0 = std::max(by0, 0), bx1 = std::min(bx1, side - 1), by1 = std::min(by1, side - 1);
  }
  std::vector<float> column(static_cast<size_t>(side));
  for (int x = 0; x < side; ++x) column[size_t(x)] = (x + 0.5f) / float(side);
  // Frame point (fx, fy) back to the emoji at rest (before any warp), and a
  // point at rest to bitmap pixels; for one float or four side by side.
  auto rest = [&](auto fx, auto fy, auto& rx, auto& ry) {
    const auto qx = fx - p.tx - p.px, qy = fy - p.ty - p.py;
    rx = (ca * qx - sa * qy) / p.sx + p.px;
    ry = (sa * qx + ca * qy) / p.sy + p.py;
  };
  auto toBitmap = [&](auto r, int n) { return (r - 0.5f) * float(side) / k + 0.5f * float(n) + 2.f - 0.5f; };
  const bool warped = p.fire > 0 || p.flutter > 0;
  // A row's bitmap positions, four at a time.
  std::vector<float> rowX(size_t(side) + 4), rowY(size_t(side) + 4);
  for (int y = by0; y <= by1; ++y) {
    const float fy = column[size_t(y)];
    for (int x = bx0; x <= bx1; x += 4) {
      Float4 fx4;
      for (int l = 0; l < 4; ++l) fx4[l] = column[size_t(std::min(x + l, side - 1))];
      Float4 rx4, ry4;
      rest(fx4, Float4{fy, fy, fy, fy}, rx4, ry4);
      if (!warped) {
        const Float4 sx4 = toBitmap(rx4, w), sy4 = toBitmap(ry4, h);
        std::memcpy(&rowX[size_t(x)], &sx4, sizeof sx4);
        std::memcpy(&rowY[size_t(x)], &sy4, sizeof sy4);
        continue;
      }
      for (int l = 0; l < 4; ++l) {
        float rx = rx4[l], ry = ry4[l];
        if (p.fire > 0) {
          const float v = std::clamp((kBottom - ry) / kContent, 0.f, 1.f);
          rx += p.fire * v * v * std::sin(2 * kPi * p.firePhase * 2 + v * 4);
          ry += 0.03f * v * v * std::sin(2 * kPi * p.firePhase * 3 + 1.3f);
        }
        if (p.flutter > 0) {
          const float u = std::clamp((rx - (0.5f - kContent / 2)) / kContent, 0.f, 1.f);
          ry += p.flutter * u * std::sin(2 * kPi * (p.flutterPhase - u * 0.8f));
        }
        rowX[size_t(x + l)] = toBitmap(rx, w);
        rowY[size_t(x + l)] = toBitmap(ry, h);
      }
    }
    for (int x = bx0; x <= bx1; ++x) {
      const float fx = column[size_t(x)];
      const float sxp = rowX[size_t(x)], syp = rowY[size_t(x)];
      if (sxp < 0 || syp < 0 || sxp >= float(bw - 2) || syp >= float(bh - 2)) continue;
      const int ix = int(sxp), iy = int(syp);
      if (pre.clear[size_t(iy) * size_t(bw) + size_t(ix)]) continue;
      const std::array<float, 4> wx = cubic(sxp - float(ix)), wy = cubic(syp - float(iy));
      size_t rowAt[4], colAt[4];
      for (int t = 0; t < 4; ++t) {
        rowAt[t] = size_t(std::clamp(iy - 1 + t, 0, bh - 1)) * size_t(bw) * 4;
        colAt[t] = size_t(std::clamp(ix - 1 + t, 0, bw - 1)) * 4;
      }
      Float4 sum = {0, 0, 0, 0};
      for (int j = 0; j < 4; ++j) {
        for (int i = 0; i < 4; ++i) {
          const float wt = wx[size_t(i)] * wy[size_t(j)];
          Float4 s;
          std::memcpy(&s, &pm[rowAt[j] + colAt[i]], sizeof s);
          sum += wt * s;
        }
      }
      const float a0 = std::clamp(sum[3], 0.f, 1.f);
      if (a0 <= 0.002f) continue;
      const float a = std::clamp((a0 - 0.5f) * edge + 0.5f, 0.f, 1.f);
      if (a <= 0) continue;
      const Float4 straight = sum / a0;
      float c[3];
      for (int i = 0; i < 3; ++i) c[i] = std::clamp(straight[i], 0.f, 1.f);  // straight colour
      float lift = p.toWhite;
      if (p.shine >= 0) lift += 0.6f * std::exp(-std::pow((fx + fy - p.shine) / 0.09f, 2.f));
      lift = std::min(lift, 0.9f);
      for (float& v : c) v += (1 - v) * lift;
      uint8_t* o = &out[(size_t(y) * size_t(side) + size_t(x)) * 4];
      for (int i = 0; i < 3; ++i) o[i] = roundByte(c[i] * 255);
      o[3] = roundByte(a * 255);
    }
  }
  if (p.halo > 0) {
    // Warm light behind the emoji, where the emoji leaves room.
    for (int y = 0; y < side; ++y)
      for (int x = 0; x < side; ++x) {
        const float dx = (x + 0.5f) / float(side) - 0.5f, dy = (y + 0.5f) / float(side) - 0.45f;
        const float r = std::sqrt(dx * dx + dy * dy) / 0.5f;
        if (r >= 1) continue;
        const float ha = 0.85f * p.halo * std::pow(1 - r, 1.5f);
        uint8_t* o = &out[(size_t(y) * size_t(side) + size_t(x)) * 4];
        const float ea = o[3] / 255.f, na = ea + ha * (1 - ea);
        if (na <= 0) continue;
        const float glow[3] = {1.f, 0.84f, 0.28f};
        for (int i = 0; i < 3; ++i)
          o[i] = uint8_t(std::lround(255 * (o[i] / 255.f * ea + glow[i] * ha * (1 - ea)) / na));
        o[3] = uint8_t(std::lround(na * 255));
      }
  }
  return out;
}

// A frame of a posed source: a blink squeezes the eyes of its own copy.
std::vector<uint8_t> renderFrame(const EmojiBitmap& source, const Prepared& plain, EmojiMotion motion, int frame,
                                 int frames, int side) {
  const Pose p = poseFor(motion, frame, std::max(frames, 1));
  if (p.eyesOpen < 1) {
    const std::vector<Eye> eyes = findEyes(source);
    if (!eyes.empty()) return renderPosed(prepare(blink(source, eyes, p.eyesOpen)), p, side);
  }
  return renderPosed(plain, p, side);
}

}  // namespace

std::vector<uint8_t> renderEmojiFrame(const EmojiBitmap& source, EmojiMotion motion, int frame, int frames,
                                      int side) {
  if (source.width <= 0 || source.height <= 0 || side <= 0)
    return std::vector<uint8_t>(size_t(std::max(side, 0)) * size_t(std::max(side, 0)) * 4, 0);
  return renderFrame(source, prepare(source), motion, frame, frames, side);
}

std::vector<unsigned char> emojiSheetPng(const EmojiSheetSpec& sheet, int first, int count, int columns, int rows,
                                         int side, int pngLevel) {
  const EmojiFont* font = EmojiFont::shared();
  if (!font) return {};
  const EmojiBitmap bitmap = font->bitmap(font->glyphFor(sheet.codepoints));
  if (bitmap.width == 0) return {};
  const int width = columns * side, height = rows * side;
  std::vector<uint8_t> canvas(size_t(width) * size_t(height) * 4, 0);
  const Prepared plain = prepare(bitmap);
  for (int i = 0; i < count && i < columns * rows; ++i) {
    const std::vector<uint8_t> tile = renderFrame(bitmap, plain, sheet.motion, first + i, sheet.frames, side);
    const int cx = (i % columns) * side, cy = (i / columns) * side;
    for (int y = 0; y < side; ++y)
      std::copy_n(&tile[size_t(y) * size_t(side) * 4], size_t(side) * 4,
                  &canvas[(size_t(cy + y) * size_t(width) + size_t(cx)) * 4]);
  }
  std::vector<uint8_t> png;
  std::string error;
  if (!codec::encodePng(canvas.data(), width, height, 4, 8, pngLevel, &png, &error)) png.clear();
  return png;
}

}  // namespace resgen
