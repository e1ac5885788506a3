// Glow dot, drawing hand, path marks and tape: small fixed pictures, each
// built once under its cache's lock so concurrent callers share one build.
#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <mutex>
#include <string>

#include "deduv/asset_root.h"
#include "deduv/maths.h"
#include "deduv/scene_pictures.h"
#include "picture_bytes.h"

namespace deduv {

namespace {


// Each byte starts at zero, so the picture is transparent until drawn on. drawHand depends on this
// because it blends over what is already there and skips uncovered pixels.
std::shared_ptr<Picture> blankPicture(int w, int h) {
  auto pic = std::make_shared<Picture>();
  pic->width = w;
  pic->height = h;
  pic->stride = 4 * w;
  pic->isFloat = 0;
  pic->pixels.assign(size_t(pic->stride) * size_t(h), 0);
  pic->id = nextPictureId();
  return pic;
}

// ---- glow dot ----

struct GlowCache {
  std::mutex lock;
  // Keyed by a hash of the colour. Nothing here removes entries, so each new colour adds a picture
  // that stays.
  std::map<uint64_t, PicturePtr> pictures;
};

GlowCache& glowCache() {
  static GlowCache cache;
  return cache;
}

// Pixels are written premultiplied. The distance d is 0 at the centre and 1 at the middle of each
// side, so corners lie beyond 1.
PicturePtr drawGlowDot(double red, double green, double blue) {
  const int n = kGlowDotSize;
  auto pic = blankPicture(n, n);
  const double colour[3] = {red, green, blue};
  for (int i = 0; i < n; ++i) {
    uint8_t* row = pic->pixels.data() + size_t(i) * size_t(pic->stride);
    for (int j = 0; j < n; ++j) {
      const double x = (j + 0.5) / n - 0.5, y = (i + 0.5) / n - 0.5;
      const double d = 2.0 * std::hypot(x, y);
      const double core = std::max(0.0, 1.0 - d / 0.22);
      // Reaches full white before the centre: core passes 1/1.4 at d of about 0.063, and
      // everything inside that is pure white.
      const double white = std::min(1.0, 1.4 * core);
      // The linear factor brings the halo to exactly zero at d = 1; the exponential alone would
      // leave a faint square edge. At d = 0.22, where the core ends, the halo gives an alpha of
      // about 106.
      const double halo = std::exp(-7.0 * d * d) * (1.0 - std::min(d, 1.0)) * 0.75;
      const double a = std::min(1.0, halo + 0.9 * core) * 255.0;
      for (int k = 0; k < 3; ++k) row[4 * j + k] = toByte((colour[k] + (1.0 - colour[k]) * white) * a);
      row[4 * j + 3] = toByte(a);
    }
  }
  pic->source = "glow dot";
  return pic;
}

// ---- drawing hand ----

struct HandShape {
  int kind;  // 0 ellipse, 1 capsule, 2 disc
  double r, g, b;
  double p[5];  // ellipse: cx, cy, angle, a, b; capsule: px, py, qx, qy, w; disc: cx, cy, radius
};

constexpr double kSleeve[3] = {0.36, 0.48, 0.70};
constexpr double kSkin[3] = {0.91, 0.72, 0.58};
constexpr double kShade[3] = {0.80, 0.58, 0.45};

// Painted in index order, later shapes over earlier ones, so reordering changes the picture.
// Positions and sizes are fractions of the picture's side, with v running downwards. A skin
// ellipse laid slightly off a larger shade one leaves a dark rim.
std::array<HandShape, 12> handShapes() {
  std::array<HandShape, 12> s{};
  s[0] = {1, kSleeve[0], kSleeve[1], kSleeve[2], {0.78, 0.22, 1.10, -0.10, 0.16}};
  s[1] = {0, kSkin[0], kSkin[1], kSkin[2], {0.60, 0.40, -0.75, 0.21, 0.15}};
  s[2] = {1, 0.17, 0.19, 0.22, {0.10, 0.90, 0.52, 0.48, 0.035}};
  s[3] = {1, 0.85, 0.22, 0.20, {0.40, 0.60, 0.50, 0.50, 0.04}};
  s[4] = {2, 0.05, 0.05, 0.06, {0.07, 0.93, 0.018, 0, 0}};
  s[5] = {0, kShade[0], kShade[1], kShade[2], {0.43, 0.50, -0.78, 0.12, 0.045}};
  s[6] = {0, kSkin[0], kSkin[1], kSkin[2], {0.42, 0.47, -0.78, 0.11, 0.04}};
  s[7] = {0, kShade[0], kShade[1], kShade[2], {0.50, 0.37, -0.30, 0.10, 0.045}};
  s[8] = {0, kSkin[0], kSkin[1], kSkin[2], {0.50, 0.38, -0.30, 0.09, 0.037}};
  for (int i = 0; i < 3; ++i) {
    const double* c = i % 2 == 0 ? kShade : kSkin;
    s[size_t(9 + i)] = {0, c[0], c[1], c[2], {0.66 + 0.04 * i, 0.53 - 0.04 * i, -0.60, 0.08, 0.035}};
  }
  return s;
}

bool handShapeCovers(const HandShape& s, double u, double v) {
  const double* p = s.p;
  if (s.kind == 0) {
    const double du = u - p[0], dv = v - p[1];
    const double c = std::cos(p[2]), sn = std::sin(p[2]);
    // Turns the offset into the ellipse's own axes, so the test below is the plain unit-circle
    // one.
    const double a = du * c + dv * sn, b = dv * c - du * sn;
    return a * a / (p[3] * p[3]) + b * b / (p[4] * p[4]) < 1.0;
  }
  if (s.kind == 1) {
    const double ex = p[2] - p[0], ey = p[3] - p[1];
    const double len2 = ex * ex + ey * ey;
    double t = len2 > 0 ? ((u - p[0]) * ex + (v - p[1]) * ey) / len2 : 0.0;
    // Clamping to the segment's ends gives the capsule round caps; a segment of no length becomes
    // a disc.
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(u - (p[0] + t * ex), v - (p[1] + t * ey)) < p[4];
  }
  return std::hypot(u - p[0], v - p[1]) < p[2];
}

PicturePtr drawHand(bool left) {
  const int n = kHandSize;
  auto pic = blankPicture(n, n);
  for (const HandShape& s : handShapes()) {
    const double target[4] = {s.r * 255.0, s.g * 255.0, s.b * 255.0, 255.0};
    for (int r = 0; r < n; ++r) {
      uint8_t* row = pic->pixels.data() + size_t(r) * size_t(pic->stride);
      for (int c = 0; c < n; ++c) {
        // Nine samples a pixel soften the edges: three hits give a = 1/3, which over an empty
        // pixel leaves alpha near 85.
        int count = 0;
        for (int k = 0; k < 3; ++k)
          for (int m = 0; m < 3; ++m)
            count += handShapeCovers(s, (c + (m + 0.5) / 3.0) / n, (r + (k + 0.5) / 3.0) / n) ? 1 : 0;
        if (count == 0) continue;
        const double a = count / 9.0;
        // Only the destination column is mirrored. The shapes are tested the same way for both
        // hands, so the left is an exact mirror image of the right.
        uint8_t* px = row + 4 * (left ? n - 1 - c : c);
        for (int ch = 0; ch < 4; ++ch) px[ch] = toByte(px[ch] * (1.0 - a) + target[ch] * a);
      }
    }
  }
  pic->source = left ? "hand:left" : "hand:right";
  // Must follow the drawing, since the outline is made from the finished pixels.
  pic->outline = makeOutline(*pic, pic->pixels.data(), 0, 0, kOutlineCells);
  return pic;
}

// ---- marks ----

struct MarkLook {
  int columns;
  double aspect;
};

// Indexed directly by mark kind; makeMarkPicture's range check keeps the index within the five
// entries.
constexpr MarkLook kMarkLooks[5] = {{192, 3.4}, {192, 1.0}, {320, 2.5}, {320, 2.5}, {192, 1.0}};

struct FootPart {
  double cx, cy, rx, ry;
};

constexpr FootPart kFoot[8] = {
    {-0.78, -0.02, 0.36, 0.30}, {0.22, 0.04, 0.50, 0.42}, {-0.30, -0.08, 0.62, 0.22}, {0.92, 0.27, 0.17, 0.15},
    {0.96, 0.03, 0.11, 0.09},   {0.91, -0.14, 0.10, 0.085}, {0.83, -0.28, 0.09, 0.075}, {0.70, -0.39, 0.08, 0.07},
};

PicturePtr drawMark(int32_t kind, int32_t variant) {
  const MarkLook look = kMarkLooks[kind];
  const int columns = look.columns;
  // Rows follow from the aspect: 192 columns at 3.4 give 56, and 320 at 2.5 give 128.
  const int rows = std::max(8, int(std::lround(columns / std::max(look.aspect, 1.0))));
  auto pic = blankPicture(columns, rows);
  for (int r = 0; r < rows; ++r) {
    uint8_t* row = pic->pixels.data() + size_t(r) * size_t(pic->stride);
    for (int c = 0; c < columns; ++c) {
      int m = 0;
      for (int k = 0; k < 4; ++k)
        for (int l = 0; l < 4; ++l) {
          const double px = c + (l + 0.5) / 4.0, py = r + (k + 0.5) / 4.0;
          // Mark coordinates are in units of the picture's height: y runs from -0.5 to 0.5 and x
          // over half the aspect either side of zero.
          const double x = look.aspect * (px / columns - 0.5), y = py / rows - 0.5;
          m += markCovers(kind, variant, x, y, look.aspect) ? 1 : 0;
        }
      // Coverage goes into all four channels alike, making a premultiplied white mark.
      const uint8_t v = toByte(255.0 * m / 16.0);
      for (int ch = 0; ch < 4; ++ch) row[4 * c + ch] = v;
    }
  }
  pic->source = "mark:" + std::to_string(kind) + "." + std::to_string(variant);
  pic->outline = makeOutline(*pic, pic->pixels.data(), 0, 0, kOutlineCells);
  return pic;
}

}  // namespace

PicturePtr makeGlowDotPicture(double red, double green, double blue) {
  const double colour[3] = {red, green, blue};
  const uint64_t key = fnv1a64(colour, sizeof colour, kHashStart);
  GlowCache& cache = glowCache();
  std::lock_guard<std::mutex> lock(cache.lock);
  // A build that throws leaves the slot null, so the next call for that colour tries again.
  PicturePtr& slot = cache.pictures[key];
  if (!slot) slot = drawGlowDot(red, green, blue);
  return slot;
}

PicturePtr makeHandPicture(bool left) {
  static std::mutex lock;
  static PicturePtr slots[2];
  std::lock_guard<std::mutex> guard(lock);
  PicturePtr& slot = slots[left ? 1 : 0];
  if (!slot) slot = drawHand(left);
  return slot;
}

bool markCovers(int32_t kind, int32_t variant, double x, double y, double a) {
  const double e = 2.1 * variant;
  switch (kind) {
    case kMarkDash: {
      const double w = 0.02 * std::sin(2.0 * e + 5.1 * x) + 0.035 * std::sin(2.3 * x + e);
      const double s = y > 0 ? 1.0 : -1.0;
      // The sign s makes w shift both long edges the same way, so the band waves but stays 0.92
      // thick.
      if (std::fabs(y) > s * w + 0.46) return false;
      if (x > 0.12 * std::sin(e + 1.0) * y + (a / 2.0 - 0.05)) return false;
      return x >= 0.12 * std::sin(e + 2.7) * y + (0.05 - a / 2.0);
    }
    case kMarkDot: {
      const double th = std::atan2(y, x), r = std::sqrt(x * x + y * y);
      // The angle is multiplied by whole numbers so the wobble meets itself where atan2 jumps from
      // pi to -pi.
      return r < 0.48 * (1.0 + 0.04 * std::sin(3.0 * th + e) + 0.025 * std::sin(2.0 * e + 5.0 * th));
    }
    case kMarkFoot:
    case kMarkFootMirrored: {
      const double h = kind == kMarkFoot ? y : -y;
      for (const FootPart& p : kFoot) {
        const double u = (x - p.cx) / p.rx, v = (h - p.cy) / p.ry;
        if (u * u + v * v < 1.0) return true;
      }
      return false;
    }
    case kMarkArrow: {
      const double xp = x + 0.5;
      // A triangle with its tip at xp = 1 and a notch cut into its back: at y = 0 it covers 0.28
      // to 1, at |y| = 0.25 only 0.14 to 0.5.
      return xp >= 0.0 && xp <= 1.0 && std::fabs(y) < (1.0 - xp) * 0.5 && xp > (1.0 - 2.0 * std::fabs(y)) * 0.28;
    }
    default:
      return false;
  }
}

PicturePtr makeMarkPicture(int32_t kind, int32_t variant) {
  if (kind < 0 || kind > 4) return nullptr;
  // Wraps negatives too, so -1 becomes 2 and shares its picture.
  variant = ((variant % 3) + 3) % 3;
  static std::mutex lock;
  static std::map<int32_t, PicturePtr> cache;  // at most 15 entries
  std::lock_guard<std::mutex> guard(lock);
  // Variants stay below 8, so no two kinds share a key.
  PicturePtr& slot = cache[variant + 8 * kind];
  if (!slot) slot = drawMark(kind, variant);
  return slot;
}

PicturePtr tapePicture(int32_t variant) {
  // Any variant but 1 takes the first picture; there is no wrapping as for marks.
  const char* name = variant == 1 ? "tape_proc_1.png" : "tape_proc_0.png";
  return loadPicture(assetPath("velloratext") + name);
}

}  // namespace deduv
