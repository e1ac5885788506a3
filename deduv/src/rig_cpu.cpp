// The CPU rig: each image operation is a row loop over the output's window
// on the worker pool, calling the per-pixel maths the rig kernels share.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <map>
#include <unordered_map>
#include <mutex>
#include <vector>

#include "deduv/float_shelf.h"
#include "deduv/rig.h"
#include "deduv/pixel/rig_pixel.h"
#include "deduv/row_clones.h"
#include "deduv/worker_pool.h"

namespace deduv {

pk::RView rigView(const RImg* img) {
  pk::RView v{};
  if (!img) return v;
  v.pixels = img->pixels;
  v.bake = img->bitmap;
  v.fullWidth = img->fullWidth;
  v.fullHeight = img->fullHeight;
  v.x0 = img->x0;
  v.y0 = img->y0;
  v.width = img->width;
  v.height = img->height;
  v.bakeStride = img->bitmapStride;
  v.empty = img->empty ? 1 : 0;
  return v;
}

BlurRadii boxBlurRadii(double sigma) {
  BlurRadii out{{0, 0, 0}};
  if (!(sigma >= 0.3)) return out;
  const double b = 12.0 * sigma * sigma;
  int64_t w = int64_t(std::floor(std::sqrt(b / 3.0 + 1.0)));
  if (w % 2 == 0) w -= 1;
  const double mw = double(w);
  const int64_t m = int64_t(std::round((b - 3.0 * mw * mw - 12.0 * mw - 9.0) / (-4.0 * mw - 4.0)));
  for (int k = 0; k < 3; ++k) {
    const int64_t width = k < m ? w : w + 2;
    out.r[k] = int32_t((width - 1) / 2);
  }
  return out;
}

namespace {

// Rows [lo, hi) of out, each pixel from the pixel maths, which is inlined
// into the loop (its tests of the block's fields then come out of it) and
// built for the wider instruction sets too (one-instruction floors; no build
// fuses a multiply and an add, so every one gives the same floats).
template <class F>
VELLORA_ROW_CLONES VELLORA_FLATTEN void rigRows(RImg& out, const F& pixel, int32_t lo, int32_t hi) {
  const int32_t w = out.width;
  for (int32_t i = lo; i < hi; ++i) {
    float* row = out.pixels + size_t(i) * w * 4;
    for (int32_t j = 0; j < w; ++j) {
      const Rgba c = pixel(out.x0 + j, out.y0 + i);
      row[j * 4 + 0] = c.r;
      row[j * 4 + 1] = c.g;
      row[j * 4 + 2] = c.b;
      row[j * 4 + 3] = c.a;
    }
  }
}

// A part of the frame: columns [x0, x1), rows [y0, y1).
struct Span {
  int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool empty() const { return x0 >= x1 || y0 >= y1; }
};

Span unite(const Span& a, const Span& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

// rigRows for operations whose pixel is transparent where the float view
// bg is: those pixels are written without the pixel maths. Gives the frame
// span of the pixels the maths made (the rest are +0).
template <class F>
VELLORA_ROW_CLONES VELLORA_FLATTEN Span rigRowsOverClear(RImg& out, const pk::RView& bg, const F& pixel, int32_t lo,
                                                         int32_t hi) {
  const int32_t w = out.width;
  Span made;
  for (int32_t i = lo; i < hi; ++i) {
    int32_t first = w, last = -1;
    float* row = out.pixels + size_t(i) * w * 4;
    const int32_t y = out.y0 + i;
    // The columns of the row inside bg's data; outside it bg reads as clear.
    int32_t ja = 0, jb = 0;
    int64_t at = 0;  // bg's float index of column 0 of the row
    if (y >= bg.y0 && y < bg.y0 + bg.height) {
      ja = std::clamp(bg.x0 - out.x0, 0, w);
      jb = std::clamp(bg.x0 + bg.width - out.x0, ja, w);
      at = (int64_t(y - bg.y0) * bg.width + (int64_t(out.x0) - bg.x0)) * 4;
    }
    for (int32_t j = 0; j < w; ++j) {
      if (j >= ja && j < jb) {
        const float* b = bg.pixels + at + int64_t(j) * 4;
        if (!(b[0] == 0.0f && b[1] == 0.0f && b[2] == 0.0f && b[3] == 0.0f)) {
          const Rgba c = pixel(out.x0 + j, y);
          row[j * 4 + 0] = c.r;
          row[j * 4 + 1] = c.g;
          row[j * 4 + 2] = c.b;
          row[j * 4 + 3] = c.a;
          first = std::min(first, j);
          last = j;
          continue;
        }
      }
      row[j * 4 + 0] = 0.0f;
      row[j * 4 + 1] = 0.0f;
      row[j * 4 + 2] = 0.0f;
      row[j * 4 + 3] = 0.0f;
    }
    if (first <= last) made = unite(made, Span{out.x0 + first, y, out.x0 + last + 1, y + 1});
  }
  return made;
}

bool allFinite(std::initializer_list<float> values) {
  for (float v : values)
    if (!std::isfinite(v)) return false;
  return true;
}

// Gains that keep a +0 pixel +0 (no mask): the fused forms rely on it
// where they write +0 without the pixel maths.
bool finiteGain(const pk::RGainU& g) { return allFinite({g.red, g.green, g.blue, g.alpha, g.blend}); }

// rigGainPixel without a mask over c, the pixel at (x, y): the gain's read
// of its source is that one pixel.
VELLORA_INLINE Rgba gainOf(const pk::RGainU& g, const Rgba& c, int32_t x, int32_t y) {
  const float px[4] = {c.r, c.g, c.b, c.a};
  const pk::RView one{px, nullptr, 1, 1, x, y, 1, 1, 0, 0};
  return rigGainPixel(g, one, pk::RView{}, x, y);
}

// The pixel as the operation made it (no gain after it).
struct AsMade {
  VELLORA_INLINE Rgba operator()(const Rgba& c, int32_t, int32_t) const { return c; }
};
// The pixel through a following gain.
struct Gained {
  const pk::RGainU& g;
  VELLORA_INLINE Rgba operator()(const Rgba& c, int32_t x, int32_t y) const { return gainOf(g, c, x, y); }
};

// rigRows over the columns and rows of live only; the rest of out is cleared.
template <class F>
VELLORA_ROW_CLONES VELLORA_FLATTEN void rigRowsIn(RImg& out, const Span& live, const F& pixel, int32_t lo,
                                                  int32_t hi) {
  const int32_t w = out.width;
  const int32_t ja = std::clamp(live.x0 - out.x0, 0, w), jb = std::clamp(live.x1 - out.x0, ja, w);
  for (int32_t i = lo; i < hi; ++i) {
    float* row = out.pixels + size_t(i) * w * 4;
    const int32_t y = out.y0 + i;
    if (y < live.y0 || y >= live.y1) {
      std::memset(row, 0, size_t(w) * 16);
      continue;
    }
    std::memset(row, 0, size_t(ja) * 16);
    for (int32_t j = ja; j < jb; ++j) {
      const Rgba c = pixel(out.x0 + j, y);
      row[j * 4 + 0] = c.r;
      row[j * 4 + 1] = c.g;
      row[j * 4 + 2] = c.b;
      row[j * 4 + 3] = c.a;
    }
    std::memset(row + size_t(jb) * 4, 0, size_t(w - jb) * 16);
  }
}

// The columns [a, b) of out's row y (out's column indices) inside v's data
// window; a == b when none.
void viewColumns(const pk::RView& v, const RImg& out, int32_t y, int32_t& a, int32_t& b) {
  a = b = 0;
  if (v.empty || !v.pixels || y < v.y0 || y >= v.y0 + v.height) return;
  const int64_t lo = int64_t(v.x0) - out.x0, hi = lo + v.width;
  a = int32_t(std::clamp<int64_t>(lo, 0, out.width));
  b = int32_t(std::clamp<int64_t>(hi, a, out.width));
}

// A view's row as out's columns read it: the row's first float and out's
// column 0 in the view's pixels (used only inside the window).
struct ViewRow {
  const float* row = nullptr;
  int64_t shift = 0;
  const float* at(int32_t j) const { return row + (int64_t(j) + shift) * 4; }
};

ViewRow viewRow(const pk::RView& v, const RImg& out, int32_t y, bool inside) {
  if (!inside) return ViewRow{};
  return ViewRow{v.pixels + (int64_t(y) - v.y0) * v.width * 4, int64_t(out.x0) - v.x0};
}

// Columns [j0, j1) of a shadow composite row: the base and the foreground
// read straight from their rows (rigDirect's pixel, the window already
// known) or as clear, then the shared composite.
template <bool withBase, bool withFg, bool withShadow, class Post>
VELLORA_INLINE void shadowCompositeSpan(float* row, int32_t j0, int32_t j1, const pk::RShCompU& u,
                                        const ViewRow& baseAt, const float* shadow, const ViewRow& fgAt,
                                        const RigShadowTaps* cols, const RigShadowTaps& ty, const Post& post,
                                        int32_t x0, int32_t y) {
  for (int32_t j = j0; j < j1; ++j) {
    Rgba b = rigZero();
    if (withBase) {
      const float* p = baseAt.at(j);
      b = Rgba{p[0], p[1], p[2], p[3]};
    }
    float l = 0.0f;
    if (withShadow) {
      l = rigShadowLevel(shadow, u.shadowWidth, u.factor, cols[j], ty);
      l *= u.shadowOpacity;
    }
    Rgba g = rigZero();
    if (withFg) {
      const float* p = fgAt.at(j);
      g = Rgba{p[0], p[1], p[2], p[3]};
    }
    const Rgba c = post(rigShadowCompositeOf(u, b, l, g), x0 + j, y);
    row[j * 4 + 0] = c.r;
    row[j * 4 + 1] = c.g;
    row[j * 4 + 2] = c.b;
    row[j * 4 + 3] = c.a;
  }
}

template <bool withShadow, class Post>
VELLORA_INLINE void shadowCompositeSpans(float* row, int32_t j0, int32_t j1, bool inBase, bool inFg,
                                         const pk::RShCompU& u, const ViewRow& baseAt, const float* shadow,
                                         const ViewRow& fgAt, const RigShadowTaps* cols, const RigShadowTaps& ty,
                                         const Post& post, int32_t x0, int32_t y) {
  if (inBase && inFg)
    shadowCompositeSpan<true, true, withShadow>(row, j0, j1, u, baseAt, shadow, fgAt, cols, ty, post, x0, y);
  else if (inBase)
    shadowCompositeSpan<true, false, withShadow>(row, j0, j1, u, baseAt, shadow, fgAt, cols, ty, post, x0, y);
  else if (inFg)
    shadowCompositeSpan<false, true, withShadow>(row, j0, j1, u, baseAt, shadow, fgAt, cols, ty, post, x0, y);
  else
    shadowCompositeSpan<false, false, withShadow>(row, j0, j1, u, baseAt, shadow, fgAt, cols, ty, post, x0, y);
}

// rigRowsIn for the shadow composite, each row's and each column's shadow
// taps (cols, one per column of out) worked out once, and each row cut
// where the base's or the foreground's window starts or ends. Post takes
// each composite pixel on (a following gain keeps the cleared +0 as +0).
template <class Post>
VELLORA_ROW_CLONES VELLORA_FLATTEN void shadowCompositeRows(RImg& out, const Span& live, const pk::RShCompU& u,
                                                            const pk::RView& base, const float* shadow,
                                                            const pk::RView& fg, const RigShadowTaps* cols,
                                                            const Post& post, int32_t lo, int32_t hi) {
  const int32_t w = out.width;
  const int32_t ja = std::clamp(live.x0 - out.x0, 0, w), jb = std::clamp(live.x1 - out.x0, ja, w);
  const bool withShadow = cols != nullptr;
  for (int32_t i = lo; i < hi; ++i) {
    float* row = out.pixels + size_t(i) * w * 4;
    const int32_t y = out.y0 + i;
    if (y < live.y0 || y >= live.y1) {
      std::memset(row, 0, size_t(w) * 16);
      continue;
    }
    std::memset(row, 0, size_t(ja) * 16);
    const RigShadowTaps ty =
        withShadow ? rigShadowTaps(y, u.shadowY0, u.shadowHeight, u.factor) : RigShadowTaps{0, 0, 0.0f};
    int32_t ba, bb, fa = 0, fb = 0;
    viewColumns(base, out, y, ba, bb);
    if (u.hasForeground) viewColumns(fg, out, y, fa, fb);
    const ViewRow baseAt = viewRow(base, out, y, ba < bb), fgAt = viewRow(fg, out, y, fa < fb);
    int32_t cuts[6] = {ja, jb, std::clamp(ba, ja, jb), std::clamp(bb, ja, jb), std::clamp(fa, ja, jb),
                       std::clamp(fb, ja, jb)};
    std::sort(cuts, cuts + 6);
    for (int k = 0; k + 1 < 6; ++k) {
      const int32_t j0 = cuts[k], j1 = cuts[k + 1];
      if (j0 >= j1) continue;
      const bool inBase = j0 >= ba && j0 < bb, inFg = j0 >= fa && j0 < fb;
      if (withShadow)
        shadowCompositeSpans<true>(row, j0, j1, inBase, inFg, u, baseAt, shadow, fgAt, cols, ty, post, out.x0, y);
      else
        shadowCompositeSpans<false>(row, j0, j1, inBase, inFg, u, baseAt, shadow, fgAt, cols, ty, post, out.x0, y);
    }
    std::memset(row + size_t(jb) * 4, 0, size_t(w - jb) * 16);
  }
}

// Rows [lo, hi) of out: inside for the pixels in reach, outside for the rest.
template <class F, class G>
VELLORA_ROW_CLONES VELLORA_FLATTEN void rigRowsSplit(RImg& out, const Span& reach, const F& inside, const G& outside,
                                                     int32_t lo, int32_t hi) {
  const int32_t w = out.width;
  const int32_t ja = std::clamp(reach.x0 - out.x0, 0, w), jb = std::clamp(reach.x1 - out.x0, ja, w);
  for (int32_t i = lo; i < hi; ++i) {
    float* row = out.pixels + size_t(i) * w * 4;
    const int32_t y = out.y0 + i;
    const bool rowIn = y >= reach.y0 && y < reach.y1;
    for (int32_t j = 0; j < w; ++j) {
      const Rgba c = rowIn && j >= ja && j < jb ? inside(out.x0 + j, y) : outside(out.x0 + j, y);
      row[j * 4 + 0] = c.r;
      row[j * 4 + 1] = c.g;
      row[j * 4 + 2] = c.b;
      row[j * 4 + 3] = c.a;
    }
  }
}

class CpuRig final : public RigBackend {
 public:
  explicit CpuRig(WorkerPool& pool) : pool_(pool) {}

  bool isGpu() const override { return false; }

  RImgPtr makeImage(int32_t fw, int32_t fh, int32_t x0, int32_t y0, int32_t w, int32_t h, bool clear) override {
    auto img = std::make_shared<RImg>();
    img->fullWidth = fw;
    img->fullHeight = fh;
    img->x0 = x0;
    img->y0 = y0;
    img->width = w > 0 ? w : 0;
    img->height = h > 0 ? h : 0;
    const size_t n = size_t(img->width) * size_t(img->height) * 4;
    if (n == 0) return img;
    // The pixels go back to the shelf with the image's last owner.
    auto* kept = new KeptFloats(takeFloats(n));
    std::shared_ptr<float> data(kept->data(), [this, kept](float* p) {
      forget(p);
      shelveFloats(std::move(*kept));
      delete kept;
    });
    img->pixels = data.get();
    img->owner = std::move(data);
    wrote(*img, nullptr);
    if (clear) {
      eachRow(*img, [](float* row, size_t floats) { std::memset(row, 0, floats * 4); });
      const Span none;
      wrote(*img, &none);
    }
    return img;
  }

  RImgPtr upload(const float* rgba, int32_t fw, int32_t fh, int32_t x0, int32_t y0, int32_t w,
                 int32_t h) override {
    RImgPtr img = makeImage(fw, fh, x0, y0, w, h, false);
    if (img->pixels)
      eachRow(*img, [&](float* row, size_t floats) { std::memcpy(row, rgba + (row - img->pixels), floats * 4); });
    return img;
  }

  RImgPtr bake(std::shared_ptr<const void> owner, const uint8_t* rgba, int32_t w, int32_t h,
               int32_t stride) override {
    auto img = std::make_shared<RImg>();
    img->fullWidth = img->width = w;
    img->fullHeight = img->height = h;
    img->bitmap = rgba;
    img->bitmapStride = stride;
    img->owner = std::move(owner);
    return img;
  }

  void download(const RImg& img, float* rgba) override {
    if (img.pixels)
      eachRow(img, [&](float* row, size_t floats) { std::memcpy(rgba + (row - img.pixels), row, floats * 4); });
  }

  void back(const pk::RBackU& u, const pk::RView& mask, RImg& out) override {
    rows(out, [&](int32_t x, int32_t y) { return rigBackPixel(u, mask, x, y); });
  }
  void rect(const pk::RRectU& u, const pk::RView& mask, RImg& out) override {
    rows(out, [&](int32_t x, int32_t y) { return rigRectPixel(u, mask, x, y); });
  }
  void bit(const pk::RBitU& u, const pk::RView& src, RImg& out) override {
    rows(out, [&](int32_t x, int32_t y) { return rigBitPixel(u, src, x, y); });
  }
  void merge(const pk::RMergeU& u, const pk::RView& bg, const pk::RView& fg, const pk::RView& mask,
             RImg& out) override {
    mergeRowsFor(u, bg, fg, mask, AsMade{}, out);
  }
  void mergeGain(const pk::RMergeU& u, const pk::RView& bg, const pk::RView& fg, const pk::RView& mask,
                 const pk::RGainU& gain, RImg& out) override {
    if (!finiteGain(gain)) return RigBackend::mergeGain(u, bg, fg, mask, gain, out);
    mergeRowsFor(u, bg, fg, mask, Gained{gain}, out);
  }
  // A foreground with nothing to read (a blank tool) reads clear at every
  // tap: the pixel maths then gets an empty view built where it runs, and
  // drops the taps' positions (the same pixels: an empty view is never read).
  template <class Post>
  void mergeRowsFor(const pk::RMergeU& u, const pk::RView& bg, const pk::RView& fg, const pk::RView& mask,
                    const Post& post, RImg& out) {
    if (fg.empty)
      mergeRows<Post, true>(u, bg, fg, mask, post, out);
    else
      mergeRows<Post, false>(u, bg, fg, mask, post, out);
  }
  // The merge's pixels through post, which keeps a +0 pixel +0.
  template <class Post, bool blankFg>
  void mergeRows(const pk::RMergeU& u, const pk::RView& bg, const pk::RView& fg, const pk::RView& mask,
                 const Post& post, RImg& out) {
    const auto pixel = [&](int32_t x, int32_t y) {
      if constexpr (blankFg) {
        pk::RView none{};
        none.empty = 1;
        return post(rigMergePixel(u, bg, none, mask, x, y), x, y);
      } else {
        return post(rigMergePixel(u, bg, fg, mask, x, y), x, y);
      }
    };
    // Operators and apply modes that leave a transparent background
    // transparent: a card's merges skip the box around the card.
    if ((u.applyMode != 0 || u.op != 0) && !bg.bake && bg.pixels && !bg.empty) {
      if (!out.pixels) return;
      // The span made is kept: the next operation need not scan for it.
      std::mutex lock;
      Span made;
      pool_.parallelFor(0, out.height, [&](int32_t lo, int32_t hi) {
        const Span part = rigRowsOverClear(out, bg, pixel, lo, hi);
        if (part.empty()) return;
        std::lock_guard<std::mutex> guard(lock);
        made = unite(made, part);
      });
      wrote(out, &made);
      return;
    }
    // Over, normal: where no tap of the foreground is read the pixel is the
    // background's (a tape over its layer).
    Span reach;
    if (rigMergeReach(u, fg, reach.x0, reach.y0, reach.x1, reach.y1)) {
      if (!out.pixels) return;
      const auto under = [&](int32_t x, int32_t y) { return post(rigSource(bg, x, y), x, y); };
      pool_.parallelFor(0, out.height, [&](int32_t lo, int32_t hi) { rigRowsSplit(out, reach, pixel, under, lo, hi); });
      wrote(out, nullptr);
      return;
    }
    rows(out, pixel);
  }

  // The frame pixels whose sample point may fall within three texels of the
  // foreground's data (its taps beyond that are skipped), plus three pixels;
  // false when the map is not a plain turn and scale.
  static bool foregroundReach(const pk::RMergeU& u, const pk::RView& fg, Span& reach) {
    if (fg.empty || (!fg.pixels && !fg.bake) || fg.width < 1 || fg.height < 1) return false;
    if (!allFinite({u.centreX, u.centreY, u.size, u.cosA, u.sinA, u.fgWidth, u.fgHeight}) || !(u.size > 0.0f))
      return false;
    const double c = u.cosA, sn = u.sinA, k = c * c + sn * sn, size = u.size;
    if (!(k > 0.5 && k < 2.0)) return false;
    const double lx = fg.bake ? 0 : fg.x0, ly = fg.bake ? 0 : fg.y0;
    const double hx = fg.bake ? fg.fullWidth : fg.x0 + fg.width, hy = fg.bake ? fg.fullHeight : fg.y0 + fg.height;
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    for (int corner = 0; corner < 4; ++corner) {
      // A corner of the sample rectangle, back to the frame.
      const double sx = (corner & 1) ? hx + 3 : lx - 3, sy = (corner & 2) ? hy + 3 : ly - 3;
      double fu = sx - 0.5 * u.fgWidth, fv = sy - 0.5 * u.fgHeight;
      if (u.flipX) fu = -fu;
      if (u.flipY) fv = -fv;
      const double dx = size * (c * fu - sn * fv) / k, dy = size * (sn * fu + c * fv) / k;
      x0 = std::min(x0, dx + u.centreX);
      x1 = std::max(x1, dx + u.centreX);
      y0 = std::min(y0, dy + u.centreY);
      y1 = std::max(y1, dy + u.centreY);
    }
    const auto clampToInt = [](double v) { return int32_t(std::clamp(v, -1e9, 1e9)); };
    reach = {clampToInt(std::floor(x0) - 3), clampToInt(std::floor(y0) - 3), clampToInt(std::ceil(x1) + 3),
             clampToInt(std::ceil(y1) + 3)};
    return true;
  }
  void gain(const pk::RGainU& u, const pk::RView& src, const pk::RView& mask, RImg& out) override {
    const auto pixel = [&](int32_t x, int32_t y) { return rigGainPixel(u, src, mask, x, y); };
    // Finite gains and no mask keep a clear pixel clear.
    if (floatView(src) && noMask(mask) && allFinite({u.red, u.green, u.blue, u.alpha, u.blend}))
      return rowsIn(out, liveSpan(src), pixel);
    rows(out, pixel);
  }
  void crop(const pk::RCropU& u, const pk::RView& src, RImg& out) override {
    rows(out, [&](int32_t x, int32_t y) { return rigCropPixel(u, src, x, y); });
  }
  void scale(const pk::RScaleU& u, const pk::RView& src, RImg& out) override {
    rows(out, [&](int32_t x, int32_t y) { return rigScalePixel(u, src, x, y); });
  }
  void corner(const pk::RCornerU& u, const pk::RView& src, RImg& out) override { cornerRows(u, src, AsMade{}, out); }
  void cornerGain(const pk::RCornerU& u, const pk::RView& src, const pk::RGainU& gain, RImg& out) override {
    if (!finiteGain(gain)) return RigBackend::cornerGain(u, src, gain, out);
    cornerRows(u, src, Gained{gain}, out);
  }
  // The corner map's pixels through post, which keeps a +0 pixel +0.
  template <class Post>
  void cornerRows(const pk::RCornerU& u, const pk::RView& src, const Post& post, RImg& out) {
    if (!floatView(src)) {
      rows(out, [&](int32_t x, int32_t y) { return post(rigCornerPixel(u, src, x, y), x, y); });
      return;
    }
    // Points whose four taps all fall on clear pixels read clear; a margin
    // keeps the test clear of rounding.
    const Span live = liveSpan(src);
    const float lx0 = float(live.x0) - 2.0f, lx1 = float(live.x1) + 2.0f;
    const float ly0 = float(live.y0) - 2.0f, ly1 = float(live.y1) + 2.0f;
    const auto pixel = [&](int32_t x, int32_t y) {
      float sx, sy;
      if (!rigCornerPoint(u, src, x, y, sx, sy) || sx < lx0 || sx > lx1 || sy < ly0 || sy > ly1)
        return post(rigZero(), x, y);
      return post(rigSample(src, sx, sy, pk::kEdgeCanvas), x, y);
    };
    // Only the frame pixels the map takes near the live span can read it.
    Span reach;
    if (u.valid && src.fullWidth > 0 && src.fullHeight > 0 &&
        cornerReach(u, std::max(double(lx0) / src.fullWidth, -0.01), std::max(double(ly0) / src.fullHeight, -0.01),
                    std::min(double(lx1) / src.fullWidth, 1.01), std::min(double(ly1) / src.fullHeight, 1.01), reach))
      return rowsIn(out, reach, pixel);
    rows(out, pixel);
  }

  // The frame pixels whose corner-map point may fall in the unit-square
  // rectangle [u0, u1] x [v0, v1], widened: the rectangle's corners taken
  // back through the map bound it when the map's horizon misses it (the
  // back map's w keeps one sign over it). False when no bound is sure.
  static bool cornerReach(const pk::RCornerU& u, double u0, double v0, double u1, double v1, Span& out) {
    if (!(std::isfinite(u0) && std::isfinite(v0) && std::isfinite(u1) && std::isfinite(v1))) return false;
    // Widened a little in the square: the pixels' float points wander.
    const double pad = 1e-3 * (1.0 + std::fabs(u1 - u0) + std::fabs(v1 - v0));
    u0 -= pad;
    v0 -= pad;
    u1 += pad;
    v1 += pad;
    if (!(u0 <= u1 && v0 <= v1)) {
      out = Span{};
      return true;  // no point can fall there
    }
    double m[9];
    for (int k = 0; k < 9; ++k) m[k] = u.h[k];
    // The inverse up to scale (the adjugate).
    const double a[9] = {m[4] * m[8] - m[5] * m[7], m[2] * m[7] - m[1] * m[8], m[1] * m[5] - m[2] * m[4],
                         m[5] * m[6] - m[3] * m[8], m[0] * m[8] - m[2] * m[6], m[2] * m[3] - m[0] * m[5],
                         m[3] * m[7] - m[4] * m[6], m[1] * m[6] - m[0] * m[7], m[0] * m[4] - m[1] * m[3]};
    const double det = m[0] * a[0] + m[1] * a[3] + m[2] * a[6];
    if (!std::isfinite(det) || std::fabs(det) < 1e-30) return false;
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    int sign = 0;
    for (int c = 0; c < 4; ++c) {
      const double fu = (c & 1) ? u1 : u0, fv = (c & 2) ? v1 : v0;
      const double X = a[0] * fu + a[1] * fv + a[2], Y = a[3] * fu + a[4] * fv + a[5];
      const double W = a[6] * fu + a[7] * fv + a[8];
      const double scale = std::fabs(a[6]) + std::fabs(a[7]) + std::fabs(a[8]);
      if (!std::isfinite(X) || !std::isfinite(Y) || !std::isfinite(W) || !(std::fabs(W) > 1e-9 * scale)) return false;
      const int s = W > 0 ? 1 : -1;
      if (sign != 0 && s != sign) return false;
      sign = s;
      x0 = std::min(x0, X / W);
      x1 = std::max(x1, X / W);
      y0 = std::min(y0, Y / W);
      y1 = std::max(y1, Y / W);
    }
    if (!(x1 - x0 < 1e7 && y1 - y0 < 1e7 && std::fabs(x0) < 1e8 && std::fabs(y0) < 1e8)) return false;
    // Pixel x has its point at x + 0.5; four pixels more each way.
    out = {int32_t(std::floor(x0 - 0.5) - 4), int32_t(std::floor(y0 - 0.5) - 4), int32_t(std::ceil(x1 - 0.5) + 5),
           int32_t(std::ceil(y1 - 0.5) + 5)};
    return true;
  }
  void shadowSource(const pk::RShSrcU& u, const pk::RView& src, RImg& out) override {
    shadowSourceAlongside(u, src, out, nullptr);
  }
  void shadowSourceAlongside(const pk::RShSrcU& u, const pk::RView& src, RImg& out,
                             const std::function<void()>& side) override {
    const auto pixel = [&](int32_t x, int32_t y) { return rigShadowSourcePixel(u, src, x, y); };
    const auto sideAfter = [&] {
      if (side) side();
    };
    if (!floatView(src) || u.factor < 1 || !allFinite({u.shiftX, u.shiftY})) {
      rows(out, pixel);
      return sideAfter();
    }
    // The output pixels whose n x n reads (and their taps) may reach a live
    // source pixel, with a margin of two source pixels.
    const Span live = liveSpan(src);
    if (live.empty()) {
      rowsIn(out, live, pixel);
      return sideAfter();
    }
    const double n = u.factor;
    const auto low = [&](int32_t lx, int32_t start, float shift) {
      return int32_t(std::clamp(std::floor((lx - 2 - start + double(shift) - n) / n), -1e9, 1e9));
    };
    const auto high = [&](int32_t hx, int32_t start, float shift) {
      return int32_t(std::clamp(std::ceil((hx + 2 - start + double(shift)) / n) + 1, -1e9, 1e9));
    };
    const Span reach{low(live.x0, u.startX, u.shiftX), low(live.y0, u.startY, u.shiftY),
                     high(live.x1, u.startX, u.shiftX), high(live.y1, u.startY, u.shiftY)};
    // The pixels' colour is +0: which channels hold a value other than
    // +0 or -0 is known from the alphas as they are made (the blur's scan).
    if (!out.pixels) return sideAfter();
    std::atomic<bool> anyAlpha{false}, sideTaken{false};
    pool_.parallelFor(0, out.height, [&](int32_t lo, int32_t hi) {
      // The first thread here runs the side work; the others take the rows.
      if (side && !sideTaken.exchange(true)) side();
      bool any = false;
      const auto noted = [&](int32_t x, int32_t y) {
        const Rgba c = pixel(x, y);
        any = any || c.a != 0.0f;
        return c;
      };
      rigRowsIn(out, reach, noted, lo, hi);
      if (any) anyAlpha.store(true, std::memory_order_relaxed);
    });
    wrote(out, &reach);
    setUsed(out, anyAlpha.load() ? 8 : 0);
    if (side && !sideTaken.load()) side();  // no rows to run alongside
  }
  void shadowComposite(const pk::RShCompU& u, const pk::RView& base, const float* shadow, const pk::RView& fg,
                       RImg& out) override {
    shadowCompositeWith(u, base, shadow, fg, AsMade{}, out);
  }
  void shadowCompositeGain(const pk::RShCompU& u, const pk::RView& base, const float* shadow, const pk::RView& fg,
                           const pk::RGainU& gain, RImg& out) override {
    if (!finiteGain(gain)) return RigBackend::shadowCompositeGain(u, base, shadow, fg, gain, out);
    shadowCompositeWith(u, base, shadow, fg, Gained{gain}, out);
  }
  // The composite's pixels through post, which keeps a +0 pixel +0.
  template <class Post>
  void shadowCompositeWith(const pk::RShCompU& u, const pk::RView& base, const float* shadow, const pk::RView& fg,
                           const Post& post, RImg& out) {
    const auto pixel = [&](int32_t x, int32_t y) {
      return post(rigShadowCompositePixel(u, base, shadow, fg, x, y), x, y);
    };
    if (!floatView(base) || (u.hasForeground && !floatView(fg)) ||
        !allFinite({u.shadowOpacity, u.fade, u.fgOpacity}))
      return rows(out, pixel);
    Span live = liveSpan(base);
    if (u.hasForeground) live = unite(live, liveSpan(fg));
    if (u.hasShadow && shadow && u.shadowWidth > 0 && u.shadowHeight > 0) {
      // The shadow's live cells, as the frame pixels that read them: cells
      // on its border reach every pixel beyond it (the reads are clamped).
      const Span cells = shadowCells(shadow, u.shadowWidth, u.shadowHeight);
      if (!cells.empty()) {
        const int32_t f = std::max(u.factor, 1), far = 1 << 30;
        Span reach{u.shadowX0 + f * cells.x0 - 2 * f, u.shadowY0 + f * cells.y0 - 2 * f,
                   u.shadowX0 + f * cells.x1 + 2 * f, u.shadowY0 + f * cells.y1 + 2 * f};
        if (cells.x0 == 0) reach.x0 = -far;
        if (cells.y0 == 0) reach.y0 = -far;
        if (cells.x1 == u.shadowWidth) reach.x1 = far;
        if (cells.y1 == u.shadowHeight) reach.y1 = far;
        live = unite(live, reach);
      }
    }
    if (!out.pixels) return;
    std::vector<RigShadowTaps> cols;
    if (rigHasShadow(u, shadow)) {
      cols.resize(size_t(out.width));
      for (int32_t j = 0; j < out.width; ++j) cols[j] = rigShadowTaps(out.x0 + j, u.shadowX0, u.shadowWidth, u.factor);
    }
    const RigShadowTaps* colTaps = cols.empty() ? nullptr : cols.data();
    pool_.parallelFor(0, out.height, [&](int32_t lo, int32_t hi) {
      shadowCompositeRows(out, live, u, base, shadow, fg, colTaps, post, lo, hi);
    });
    wrote(out, &live);
  }

  void blur(int32_t r0, int32_t r1, int32_t r2, RImg& img) override {
    if (!img.pixels || (r0 <= 0 && r1 <= 0 && r2 <= 0)) return;
    const int32_t w = img.width, h = img.height;
    // The channels with a value other than +0 or -0 anywhere (known when
    // the image's maker noted them): the others are left as they are.
    int32_t bits = usedOf(img);
    if (bits < 0) {
      std::atomic<uint32_t> seen{0};
      pool_.parallelFor(0, h, [&](int32_t lo, int32_t hi) {
        uint32_t part = 0;
        const float* p = img.pixels + size_t(lo) * w * 4;
        for (size_t i = 0, m = size_t(hi - lo) * w * 4; i < m; ++i)
          if (p[i] != 0.0f) part |= 1u << (i & 3);
        seen.fetch_or(part, std::memory_order_relaxed);
      });
      bits = int32_t(seen.load());
    }
    int32_t chans[4], nc = 0;
    for (int32_t c = 0; c < 4; ++c)
      if (bits >> c & 1) chans[nc++] = c;
    if (nc == 0) return;
    // Each used channel's floats gathered into planes of their own, so the
    // passes read and write only them (a shadow's alpha alone); every
    // sample gets the sums rigBoxPass gives it along the rows, then down
    // the columns.
    const size_t n = size_t(w) * h;
    KeptFloats planes[8];
    for (int32_t k = 0; k < 2 * nc; ++k) planes[k] = takeFloats(n);
    pool_.parallelFor(0, h, [&](int32_t lo, int32_t hi) {
      std::vector<float> t0(static_cast<size_t>(w)), t1(static_cast<size_t>(w));
      for (int32_t y = lo; y < hi; ++y)
        for (int32_t k = 0; k < nc; ++k) {
          const float* p = img.pixels + size_t(y) * w * 4 + chans[k];
          for (int32_t x = 0; x < w; ++x) t0[size_t(x)] = p[size_t(x) * 4];
          rigBoxPass(t0.data(), t1.data(), w, 1, r0);
          rigBoxPass(t1.data(), t0.data(), w, 1, r1);
          rigBoxPass(t0.data(), planes[2 * k].data() + size_t(y) * w, w, 1, r2);
        }
    });
    // Columns in bands of neighbouring ones, walking rows in order so the
    // reads stay in cache. The last pass notes where the alpha it writes
    // has a bit set.
    constexpr int32_t kBand = 16;  // one cache line of a plane's row
    const int32_t bands = (w + kBand - 1) / kBand;
    std::mutex lock;
    Span alpha{w, h, 0, 0};
    pool_.parallelFor(0, bands, [&](int32_t lo, int32_t hi) {
      const int32_t x0 = lo * kBand, x1 = std::min(hi * kBand, w);
      std::vector<double> sums(size_t(x1 - x0));
      for (int32_t k = 0; k < nc; ++k) {
        float* a = planes[2 * k].data() + x0;
        float* b = planes[2 * k + 1].data() + x0;
        columnsOne(a, size_t(w), 1, b, size_t(w), 1, h, x1 - x0, r0, sums);
        columnsOne(b, size_t(w), 1, a, size_t(w), 1, h, x1 - x0, r1, sums);
        columnsOne(a, size_t(w), 1, img.pixels + size_t(x0) * 4 + chans[k], size_t(w) * 4, 4, h, x1 - x0, r2,
                   sums);
      }
      if (!(bits & 8)) return;
      Span part{w, h, 0, 0};
      growAlpha(img.pixels, w, h, x0 * 4, x1 * 4, part);
      if (part.empty()) return;
      std::lock_guard<std::mutex> guard(lock);
      alpha = Span{std::min(alpha.x0, part.x0), std::min(alpha.y0, part.y0), std::max(alpha.x1, part.x1),
                   std::max(alpha.y1, part.y1)};
    });
    for (int32_t k = 0; k < 2 * nc; ++k) shelveFloats(std::move(planes[k]));
    wrote(img, nullptr);
    // Every alpha float was written above: its live span is known.
    if (bits & 8) knowAlpha(img, alpha.empty() ? Span{} : alpha);
  }

  // rigBoxPass down n neighbouring columns at once: column k's sample of
  // row i at src[i * srcRow + k * srcStep], written to dst likewise.
  static void columnsOne(const float* src, size_t srcRow, int32_t srcStep, float* dst, size_t dstRow,
                         int32_t dstStep, int32_t h, int32_t n, int32_t r, std::vector<double>& sums) {
    if (r <= 0) {
      for (int32_t i = 0; i < h; ++i)
        for (int32_t k = 0; k < n; ++k) dst[i * dstRow + size_t(k) * dstStep] = src[i * srcRow + size_t(k) * srcStep];
      return;
    }
    const float inv = 1.0f / float(2 * r + 1);
    std::fill(sums.begin(), sums.begin() + n, 0.0);
    for (int32_t i = 0; i <= r && i < h; ++i)
      for (int32_t k = 0; k < n; ++k) sums[k] += src[i * srcRow + size_t(k) * srcStep];
    for (int32_t i = 0; i < h; ++i) {
      const int32_t leave = i - r, enter = i + r + 1;
      for (int32_t k = 0; k < n; ++k) {
        double& sum = sums[k];
        dst[i * dstRow + size_t(k) * dstStep] = float(sum * inv);
        if (leave >= 0) sum -= src[leave * srcRow + size_t(k) * srcStep];
        if (enter < h) sum += src[enter * srcRow + size_t(k) * srcStep];
      }
    }
  }

  // alpha grown to the pixels of float columns [c0, c1) whose alpha has a
  // bit set; read back while the band is still in cache.
  static void growAlpha(const float* px, int32_t w, int32_t h, int32_t c0, int32_t c1, Span& alpha) {
    const size_t row = size_t(w) * 4;
    for (int32_t i = 0; i < h; ++i) {
      int32_t first = -1, last = -1;
      for (int32_t p = c0; p < c1; p += 4) {
        uint32_t v;
        std::memcpy(&v, px + i * row + p + 3, 4);
        if (v == 0) continue;
        if (first < 0) first = p / 4;
        last = p / 4;
      }
      if (first < 0) continue;
      alpha = Span{std::min(alpha.x0, first), std::min(alpha.y0, i), std::max(alpha.x1, last + 1),
                   std::max(alpha.y1, i + 1)};
    }
  }

  bool finish() override { return true; }

  void wroteOutside(const RImg& img, int32_t x0, int32_t y0, int32_t x1, int32_t y1) override {
    const Span live{x0, y0, x1, y1};
    wrote(img, &live);
  }

 private:
  // f(row, floats) over every row of img's data, on the pool.
  template <class F>
  void eachRow(const RImg& img, const F& f) {
    const size_t floats = size_t(img.width) * 4;
    pool_.parallelFor(0, img.height, [&](int32_t lo, int32_t hi) {
      for (int32_t i = lo; i < hi; ++i) f(img.pixels + size_t(i) * floats, floats);
    });
  }

  template <class F>
  void rows(RImg& out, const F& pixel) {
    if (!out.pixels) return;
    pool_.parallelFor(0, out.height, [&](int32_t lo, int32_t hi) { rigRows(out, pixel, lo, hi); });
    wrote(out, nullptr);
  }

  template <class F>
  void rowsIn(RImg& out, const Span& live, const F& pixel) {
    if (!out.pixels) return;
    pool_.parallelFor(0, out.height, [&](int32_t lo, int32_t hi) { rigRowsIn(out, live, pixel, lo, hi); });
    wrote(out, &live);
  }

  // The live spans of the images this rig made, while they live: an image
  // an operation wrote with everything outside a span cleared keeps that
  // span (a bound, perhaps loose), so later operations need not scan it;
  // others are scanned once, on first read. Pixels written outside the rig
  // are written before any operation reads them.
  struct KnownSpan {
    int32_t x0, y0, width, height;  // the image's window
    bool known;
    Span live;
    int32_t used = -1;        // bit c: channel c holds a value other than +-0 (-1: not known)
    bool alphaKnown = false;  // alphaLive is the smallest span of the alphas with a bit set
    Span alphaLive;           // (pixel coordinates in the window)
  };
  std::mutex spansLock_;
  std::unordered_map<const float*, KnownSpan> spans_;

  // out was written: live bounds what is not +0 there (null: unknown).
  void wrote(const RImg& out, const Span* live) {
    if (!out.pixels) return;
    KnownSpan k{out.x0, out.y0, out.width, out.height, live != nullptr, Span{}, -1, false, Span{}};
    if (live) {
      const Span window{out.x0, out.y0, out.x0 + out.width, out.y0 + out.height};
      k.live = {std::max(live->x0, window.x0), std::max(live->y0, window.y0), std::min(live->x1, window.x1),
                std::min(live->y1, window.y1)};
      if (k.live.empty()) k.live = Span{};
    }
    std::lock_guard<std::mutex> guard(spansLock_);
    spans_[out.pixels] = k;
  }
  void forget(const float* pixels) {
    std::lock_guard<std::mutex> guard(spansLock_);
    spans_.erase(pixels);
  }
  // The entry of img's pixels when it is img's window, else null; under the lock.
  KnownSpan* entryOf(const RImg& img) {
    const auto it = spans_.find(img.pixels);
    if (it == spans_.end()) return nullptr;
    const KnownSpan& k = it->second;
    return k.x0 == img.x0 && k.y0 == img.y0 && k.width == img.width && k.height == img.height ? &it->second
                                                                                               : nullptr;
  }
  // The channels of img (just written) holding a value other than +-0.
  void setUsed(const RImg& img, int32_t used) {
    std::lock_guard<std::mutex> guard(spansLock_);
    if (KnownSpan* k = entryOf(img)) k->used = used;
  }
  int32_t usedOf(const RImg& img) {
    std::lock_guard<std::mutex> guard(spansLock_);
    const KnownSpan* k = entryOf(img);
    return k ? k->used : -1;
  }
  void knowAlpha(const RImg& img, const Span& alpha) {
    std::lock_guard<std::mutex> guard(spansLock_);
    if (KnownSpan* k = entryOf(img)) {
      k->alphaKnown = true;
      k->alphaLive = alpha;
    }
  }
  // liveAlpha of a shadow image's w x h pixels (its window at 0, 0): the
  // span its blur noted, else a scan.
  Span shadowCells(const float* px, int32_t w, int32_t h) {
    {
      std::lock_guard<std::mutex> guard(spansLock_);
      const auto it = spans_.find(px);
      if (it != spans_.end()) {
        const KnownSpan& k = it->second;
        if (k.alphaKnown && k.x0 == 0 && k.y0 == 0 && k.width == w && k.height == h) return k.alphaLive;
      }
    }
    return liveAlpha(px, w, h);
  }

  static bool floatView(const pk::RView& v) { return v.pixels && !v.bake && !v.empty; }
  // No mask connected: the mask reads 1 everywhere.
  static bool noMask(const pk::RView& v) { return !v.empty && !v.pixels && !v.bake; }

  // The smallest span holding every pixel of the view's data that is not
  // four +0 floats; outside it the view reads +0.
  Span liveSpan(const pk::RView& v) {
    const auto ours = [&](const KnownSpan& k) {
      return k.x0 == v.x0 && k.y0 == v.y0 && k.width == v.width && k.height == v.height;
    };
    bool tracked = false;
    {
      std::lock_guard<std::mutex> guard(spansLock_);
      const auto it = spans_.find(v.pixels);
      if (it != spans_.end() && ours(it->second)) {
        if (it->second.known) return it->second.live;
        tracked = true;
      }
    }
    // Scanned without the lock: other instances' operations go on meanwhile.
    const Span live = offsetSpan(liveIn(v.pixels, v.width, v.height, 4, 0), v.x0, v.y0);
    if (tracked) {
      std::lock_guard<std::mutex> guard(spansLock_);
      const auto it = spans_.find(v.pixels);
      if (it != spans_.end() && ours(it->second)) {
        it->second.known = true;
        it->second.live = live;
      }
    }
    return live;
  }
  // The same over the alpha of a w x h float RGBA buffer (cell coordinates).
  Span liveAlpha(const float* px, int32_t w, int32_t h) { return liveIn(px, w, h, 1, 3); }

  static Span offsetSpan(Span s, int32_t dx, int32_t dy) {
    if (s.empty()) return Span{};
    return {s.x0 + dx, s.y0 + dy, s.x1 + dx, s.y1 + dy};
  }

  // Over floats `channels` wide from `first` of each 4-float pixel: rows
  // wholly clear are found by one pass of ORs, live rows scanned from both ends.
  Span liveIn(const float* px, int32_t w, int32_t h, int32_t channels, int32_t first) {
    Span all{w, h, 0, 0};
    std::mutex lock;
    pool_.parallelFor(0, h, [&](int32_t lo, int32_t hi) {
      Span part{w, h, 0, 0};
      for (int32_t i = lo; i < hi; ++i) {
        const float* row = px + size_t(i) * w * 4;
        // Pixels [j0, j1) of the row: any bit set in the channels looked at.
        const auto live = [&](int32_t j0, int32_t j1) {
          if (channels == 4) return anyBits(row + size_t(j0) * 4, size_t(j1 - j0) * 4);
          uint32_t bits = 0;
          for (int32_t j = j0; j < j1; ++j) {
            uint32_t v;
            std::memcpy(&v, row + size_t(j) * 4 + first, 4);
            bits |= v;
          }
          return bits != 0;
        };
        // From each end in blocks, then pixel by pixel in the first live block.
        constexpr int32_t kBlock = 16;
        int32_t a = 0;
        while (a < w && !live(a, std::min(a + kBlock, w))) a = std::min(a + kBlock, w);
        if (a == w) continue;
        while (!live(a, a + 1)) ++a;
        int32_t b = w;
        while (!live(std::max(b - kBlock, a), b)) b = std::max(b - kBlock, a);
        while (!live(b - 1, b)) --b;
        --b;
        part.x0 = std::min(part.x0, a);
        part.x1 = std::max(part.x1, b + 1);
        part.y0 = std::min(part.y0, i);
        part.y1 = i + 1;
      }
      if (part.empty()) return;
      std::lock_guard<std::mutex> guard(lock);
      all.x0 = std::min(all.x0, part.x0);
      all.x1 = std::max(all.x1, part.x1);
      all.y0 = std::min(all.y0, part.y0);
      all.y1 = std::max(all.y1, part.y1);
    });
    return all.empty() ? Span{} : all;
  }

  // Whether any of n floats has a bit set.
  static bool anyBits(const float* p, size_t n) {
    uint32_t acc = 0;
    for (size_t k = 0; k < n; ++k) {
      uint32_t v;
      std::memcpy(&v, p + k, 4);
      acc |= v;
    }
    return acc != 0;
  }

  WorkerPool& pool_;
};

}  // namespace

bool rigMergeReach(const pk::RMergeU& u, const pk::RView& fg, int32_t& x0, int32_t& y0, int32_t& x1, int32_t& y1) {
  Span reach;
  if (!(u.op == pk::kOpOver && u.applyMode == 0 && !u.identity && u.edges == pk::kEdgeCanvas) ||
      !CpuRig::foregroundReach(u, fg, reach))
    return false;
  x0 = reach.x0;
  y0 = reach.y0;
  x1 = reach.x1;
  y1 = reach.y1;
  return true;
}

RigBackend& cpuRigFor(WorkerPool& pool) {
  static std::mutex mutex;
  static auto* rigs = new std::map<WorkerPool*, std::unique_ptr<CpuRig>>();
  std::lock_guard<std::mutex> lock(mutex);
  auto& slot = (*rigs)[&pool];
  if (!slot) slot = std::make_unique<CpuRig>(pool);
  return *slot;
}

}  // namespace deduv
