// Depth scene scenery: the layout of every layer's sliding repeat at a time,
// and the frame items it becomes.
#include "scene/depth_scenery.h"

#include <algorithm>
#include <cmath>

#include "deduv/pixel/hash_mix.h"
#include "deduv/scene_pictures.h"
#include "scene/camera_view.h"
#include "shared_helpers.h"

namespace deduv {
namespace {

// A layer never visits more item numbers than this in one frame, whatever
// its zoom and spacing; the visible ones lie in the middle of its range.
constexpr int64_t kMostItems = 20000;

// The scenery hash of a layer seed and an item number.
struct SceneryHash {
  // Item k of a layer gets its draws from the seed and k alone, so it looks the same in each frame
  // it is visible in. The arithmetic is unsigned and wraps, which makes negative item numbers
  // fine. unit keeps the top 24 bits and divides by 2^24, giving 0 up to just below 1; pick
  // returns 0 for an empty choice.
  uint32_t e;
  SceneryHash(int32_t seed, int64_t k) : e((uint32_t(k) * 7919u + uint32_t(seed)) * 0x9E3779B1u) {}
  static uint32_t mix(uint32_t u) { return hashMix32(u); }
  double unit(uint32_t salt) const { return double(mix(e ^ salt) >> 8) * (1.0 / 16777216.0); }
  std::size_t pick(uint32_t salt, std::size_t n) const { return n ? mix(e ^ salt) % n : 0; }
};

// One salt per property, so the draws for place, size, shape and so on don't follow one another.
// Changing a value here rearranges existing scenes.
constexpr uint32_t kSaltPlace = 0x47BB0A3A, kSaltSize = 0x53929F28, kSaltShape = 0xCDA6D4B1,
                   kSaltTurn = 0xE555FE8D, kSaltColour = 0xD97E699F, kSaltHeight = 0x5F6A3416,
                   kSaltSeed = 0x6B41C904;

using Line = std::vector<std::array<double, 2>>;

// The ground a standing layer rests on: top edges of the ground's items and
// the top of its fill strip. The edges are sorted by their left end, with
// the farthest right end reached so far, so a query looks only at edges that
// can span it (a zoomed-out view may hold 20,000 items a layer).
struct Profile {
  std::vector<Line> lines;
  // Far below any frame, so a place with neither an edge nor a strip counts as having no ground
  // near it.
  double base = -1e9;
  std::vector<double> reach;  // farthest right end of lines[0..i]

  // Has to run after the last edge is added and before groundAt is asked, which reads reach by the
  // same index as lines. Spans 0..5, 1..2 and 3..4 give a reach of 5, 5, 5: a query at 4.5 walks
  // back to the first edge, one at 6 stops at once.
  void index() {
    std::stable_sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) {
      const double fa = a.empty() ? 0 : a.front()[0], fb = b.empty() ? 0 : b.front()[0];
      return fa < fb;
    });
    reach.resize(lines.size());
    double far = -1e300;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (!lines[i].empty()) far = std::max(far, lines[i].back()[0]);
      reach[i] = far;
    }
  }
};

// The highest ground at X: the base, or any edge above it.
double groundAt(const Profile& g, double X) {
  double best = g.base;
  // The last edge starting at or before X, then back while one can reach X.
  auto it = std::upper_bound(g.lines.begin(), g.lines.end(), X,
                             [](double x, const Line& l) { return x < (l.empty() ? 0 : l.front()[0]); });
  for (std::size_t i = std::size_t(it - g.lines.begin()); i-- > 0;) {
    // reach is a running maximum, so once it falls short of X no earlier edge can get there
    // either.
    if (g.reach[i] < X) break;
    const Line& line = g.lines[i];
    if (line.size() < 2 || !(line.front()[0] <= X && X <= line.back()[0])) continue;
    for (std::size_t s = 0; s + 1 < line.size(); ++s) {
      const auto& a = line[s];
      const auto& b = line[s + 1];
      if (!(a[0] <= X && X <= b[0])) continue;
      // Linear between the two points: from (0, 0.1) to (2, 0.3), X = 0.5 gives 0.1 + 0.25 * 0.2 =
      // 0.15. The small floor keeps a vertical segment from dividing by zero.
      best = std::max(best, a[1] + (X - a[0]) / std::max(b[0] - a[0], 1e-12) * (b[1] - a[1]));
      break;
    }
  }
  return best;
}

const std::vector<ShapePolygon>& skyRectangle() {
  static const std::vector<ShapePolygon> sky{{{0, 0}, {16, 0}, {16, 9}, {0, 9}}};
  return sky;
}

const OutlineFit& stripFit() {
  static const OutlineFit fit = measureOutline(wavyStrip());
  return fit;
}

// The item numbers k0..k1 a reach of q around scroll b visits.
void itemRange(double b, double q, double spacing, int64_t& k0, int64_t& k1) {
  // One number more at either end covers items that the spacing jitter moves into view. With b =
  // 1, q = 0.6 and a spacing of 0.5, the range is -1 to 5.
  const double lo = std::floor((b - q) / spacing) - 1, hi = std::ceil((q + b) / spacing) + 1;
  const double mid = std::floor(b / spacing);
  // Both tests are written as negations so that a NaN ends up here as well. The range 0..-1 makes
  // the caller's loop run zero times.
  if (!(std::fabs(mid) < 1e15) || !(lo <= hi)) {  // beyond any scene's time, or not a number: nothing
    k0 = 0;
    k1 = -1;
    return;
  }
  // The limit lies 10,000 numbers to either side of the scroll position, so a view too wide for it
  // loses items at its edges and not in the middle. Clamping before the cast also keeps the
  // doubles within int64_t.
  const double half = double(kMostItems / 2);
  k0 = int64_t(std::clamp(lo, mid - half, mid + half));
  k1 = int64_t(std::clamp(hi, mid - half, mid + half));
}

// Zero, negative, infinite and NaN aspects become 16:9, because the layout divides by this value.
double sceneryAspect(double aspect) { return aspect > 0 && std::isfinite(aspect) ? aspect : 16.0 / 9.0; }

}  // namespace

std::vector<ShapePolygon> makeWavyStrip() {
  ShapePolygon line;
  for (int i = 0; i <= 80; ++i) {
    const double x = 5.0 * i;
    // The two sines have periods of 100 and 50, so the crest repeats every 100 units. The layout
    // sets strips 300 units apart, and where two of them overlap their waves coincide.
    line.push_back({x, 144 + 2.6 * std::sin(2 * kPi * x / 100) + 1.4 * std::sin(2 * kPi * x / 50 + 1)});
  }
  const ShapePoint first = line.front();
  line.push_back({400, 0});
  line.push_back({0, 0});
  line.push_back(first);
  return {line};
}

const std::vector<ShapePolygon>& wavyStrip() {
  static const std::vector<ShapePolygon> strip = makeWavyStrip();
  return strip;
}

// Works in screen widths around the view's centre, with y upwards, and adds the view's own
// position only at the end. A stop number outside the world gives an empty layout.
std::vector<DepthPlacement> depthSceneLayout(const World& world, const DepthScene& scene, double t, double aspect) {
  std::vector<DepthPlacement> out;
  if (scene.stop < 0 || scene.stop >= int32_t(world.stops.size())) return out;
  aspect = sceneryAspect(aspect);
  const CameraView view = stopView(world.stops[std::size_t(scene.stop)], aspect, 0);
  const double z = view.zoom;
  // Half the visible width and height: at zoom 1 and 16:9 they are 0.5 and 0.28125.
  const double halfW = 0.5 / std::max(z, 1e-6), halfH = 0.5 / aspect / std::max(z, 1e-6);
  // Times past the longest a scene may name hold still there.
  double T = t - scene.startTime;
  // Before the scene's start, and for a NaN time, the scenery rests at its starting position.
  T = T > 0 ? std::min(T, kMaxSceneSeconds) : 0;
  const double B0 = scene.direction * scene.speed * T;
  const std::size_t n = scene.layers.size();
  std::vector<Profile> profiles(n);

  const OutlineFit& S = stripFit();
  // The lowest point of the strip's wavy crest. Strips are placed by it, so that even the troughs
  // reach the line they have to fill up to.
  double u = 1e9;
  for (const auto& p : S.topEdge) u = std::min(u, p[1]);

  // Ground and floating layers go first and standing ones second, because a standing item needs
  // the finished, indexed edges of its ground, which may come later in the list.
  for (int pass = 0; pass < 2; ++pass) {
    if (pass == 1)
      for (Profile& g : profiles) g.index();
    for (std::size_t i = 0; i < n; ++i) {
      const DepthLayer& L = scene.layers[i];
      const bool stands = L.sits == 2;
      if (stands != (pass == 1) || L.fits.empty() || L.fits.size() != L.outlines.size() ||
          L.shapeColours.size() != L.fits.size() || !(L.spacing > 0))
        continue;
      const bool onGround = stands && L.on >= 0 && L.on < int32_t(n);
      // 1. Parallax.
      const double a = L.depth * 0.1;
      const double v = 1 / std::max(1 - z * a, 1.0 / 3.0);
      const double w = (1 - a) * v;
      // 2. Scroll: a standing layer moves with the ground under it.
      const DepthLayer& speedLayer = onGround ? scene.layers[std::size_t(L.on)] : L;
      // A layer's own speed is divided by v because x is multiplied by v below, so 0.2 means 0.2
      // widths a second on screen at any depth. The shared scroll B0 isn't divided, and that is
      // what makes far layers slower.
      const double b = speedLayer.speed >= 0 ? scene.direction * speedLayer.speed * T / v : B0;
      // 3. Reach.
      const double q = ((L.sizeJitter + 1) * L.size * 0.5 * w + halfW + 0.05) / v;
      int64_t k0 = 0, k1 = -1;
      itemRange(b, q, L.spacing, k0, k1);
      // 4. The ground under a standing layer.
      Profile flat;
      // Has no edges, so groundAt returns this base everywhere and index needn't be called on it.
      flat.base = L.y;
      const Profile& G = onGround ? profiles[std::size_t(L.on)] : flat;
      // 5. The items.
      for (int64_t k = k0; k <= k1; ++k) {
        const int32_t number = int32_t(uint32_t(k));
        const auto editIt = L.items.find(number);
        const DepthItemEdit* edit = editIt == L.items.end() ? nullptr : &editIt->second;
        if (edit && edit->removed) continue;
        const SceneryHash h(L.seed, k);
        // With a spacing of 0.22, a jitter of 0.5 and a draw of 0.9, item 3 lies at (0.4 * 0.5 +
        // 3) * 0.22 = 0.704.
        double p = ((h.unit(kSaltPlace) - 0.5) * L.spacingJitter + double(k)) * L.spacing;
        if (edit) p += edit->dx;
        const double H = ((h.unit(kSaltSize) - 0.5) * 2 * L.sizeJitter + 1) * L.size * w;
        const double x = (p - b) * v;
        if (std::fabs(x) - H / 2 > halfW + 0.02) continue;
        const std::size_t j = h.pick(kSaltShape, L.fits.size());
        const double r = (h.unit(kSaltTurn) - 0.5) * 2 * L.rotation;
        std::array<double, 3> colour;
        if (L.colours.empty()) colour = L.shapeColours[j];
        else if (L.colours.size() == L.fits.size()) colour = L.colours[j];
        else colour = L.colours[h.pick(kSaltColour, L.colours.size())];
        const OutlineFit& F = L.fits[j];
        // Screen widths per outline unit for this item; the strips below use the same relation the
        // other way round to get their size.
        const double P = H * F.scale / F.side;
        const double hy = h.unit(kSaltHeight);
        const double rr = r * kDegree;
        double y;
        if (stands) {
          const double f = (F.footMaxX - F.footMinX) / 2 * P;
          const double c = ((F.footMinX + F.footMaxX) / 2 - F.centreX) * P;
          double g = 1e300;
          // Samples the ground at five points across the foot and takes the lowest, so no sampled
          // part of the foot hangs over a dip.
          for (int m = 0; m <= 4; ++m) g = std::min(g, groundAt(G, x + c + (m / 2.0 - 1) * f));
          // Sinks the foot by the rise of its tilted edge, by the height jitter and by a sliver of
          // 0.002. The last term turns the height of the foot into that of the item's centre,
          // allowing for the rotation.
          y = g - std::fabs(std::sin(rr)) * f - hy * L.yJitter - 0.002 -
              (c * std::sin(rr) + (F.minY - F.centreY) * P * std::cos(rr));
        } else {
          y = (hy - 0.5) * 2 * L.yJitter + L.y;
          if (edit) y += edit->dy;
          // The strip's line is worked out for items no higher than this. Without the cap, an
          // edit's "dy" could lift a hill off its strip and open a gap.
          if (L.sits == 1 && L.fill) y = std::min(y, L.y + L.yJitter);
        }
        DepthPlacement placed;
        placed.layer = int32_t(i);
        placed.item = number;
        placed.shape = int32_t(j);
        placed.x = x;
        placed.y = y;
        placed.size = H;
        placed.rotation = r;
        placed.depth = L.depth;
        placed.colour = colour;
        out.push_back(placed);
        if (L.sits == 1) {
          Line top;
          top.reserve(F.topEdge.size());
          // Scales the shape's top edge, turns it about the centre and moves it to the item's
          // place, the same coordinates in which the second pass asks for the ground.
          for (const auto& s : F.topEdge) {
            const double ex = (s[0] - F.centreX) * P, ey = (s[1] - F.centreY) * P;
            top.push_back({ex * std::cos(rr) - ey * std::sin(rr) + x, ex * std::sin(rr) + ey * std::cos(rr) + y});
          }
          profiles[i].lines.push_back(std::move(top));
        }
      }
      // 6. The line the fill strips reach up to.
      double Y;
      if (L.sits == 1 && L.fill) {
        double hmin = 1e9, wmax = 0;
        for (const OutlineFit& F : L.fits) {
          hmin = std::min(hmin, (F.maxY - F.minY) * F.scale / F.side);
          wmax = std::max(wmax, (F.maxX - F.minX) * F.scale / F.side);
        }
        // The highest that the underside of an item can lie: the highest centre, less half the
        // shortest item, plus what a tilt lifts the widest one, plus 0.004 of overlap. With y =
        // -0.1, size 0.4, hmin 0.5, w = 1 and no jitter or rotation it is -0.1 - 0.1 + 0.004 =
        // -0.196.
        Y = std::sin(L.rotation * kDegree) * (L.sizeJitter + 1) * L.size * w * wmax / 2 + L.y + L.yJitter -
            (1 - L.sizeJitter) * L.size * w * hmin / 2 + 0.004;
      } else if (stands && L.on < 0) {
        Y = L.y;
      } else {
        continue;
      }
      profiles[i].base = std::max(profiles[i].base, Y);
      // 7. The strips, overlapping by a quarter of their width.
      const double m = std::max((Y + halfH + 0.06) / (u - S.minY), 0.004);
      const double s = 300 * m / v;
      const double e = (400 * m + halfW) / v;
      int64_t j0 = 0, j1 = -1;
      itemRange(b, e, s, j0, j1);
      std::array<double, 3> colour = !L.colours.empty() ? L.colours[0] : L.shapeColours[0];
      // The strip under a standing layer without a ground is darkened to three quarters, which
      // sets it apart from the items standing on it.
      if (stands)
        for (double& c : colour) c *= 0.75;
      for (int64_t jj = j0; jj <= j1; ++jj) {
        const double x = (double(jj) * s - b) * v + (S.centreX - 200) * m;
        if (std::fabs(x) - 200 * m > halfW + 0.02) continue;
        DepthPlacement strip;
        strip.layer = int32_t(i);
        strip.item = int32_t(uint32_t(jj));
        strip.strip = true;
        strip.x = x;
        strip.y = Y - (u - S.centreY) * m;
        strip.size = m * S.side / S.scale;
        strip.depth = L.depth;
        strip.colour = colour;
        out.push_back(strip);
      }
    }
  }

  for (DepthPlacement& p : out) {
    p.x += view.x;
    p.y += view.y;
    const DepthLayer& L = scene.layers[std::size_t(p.layer)];
    // With ground layer 1, its hills get 4, its strip 5 and whatever stands on it 6, whichever
    // layer that belongs to. They share one depth after tieLayers, so the id is what tells them
    // apart.
    if (p.strip) p.id = 4 * p.layer + 1;
    else if (L.sits == 2) p.id = 4 * (L.on >= 0 ? L.on : p.layer) + 2;
    else p.id = 4 * p.layer;
  }
  return out;
}

void addDepthSceneItems(const World& world, const DepthScene& scene, double t, double aspect, bool deduvLook,
                        std::vector<DepthEntry>& list) {
  if (scene.stop < 0 || scene.stop >= int32_t(world.stops.size())) return;
  aspect = sceneryAspect(aspect);
  const CameraView view = stopView(world.stops[std::size_t(scene.stop)], aspect, 0);
  if (scene.hasSky) {
    if (PicturePtr picture = makeShapePicture(skyRectangle(), 640, false)) {
      FlatItem sky;
      sky.picture = std::move(picture);
      sky.shapeOnly = true;
      sky.occluder = true;
      sky.edgeScale = 0;
      sky.kind = 1;
      sky.lift = 0;
      sky.enter = 0;
      sky.enterAt = 0;
      sky.deduvColor = scene.sky;
      // Here and for the items below, the centre moves to 0.5, and heights and sizes go from
      // screen widths to frame heights by way of the aspect.
      sky.x = view.x + 0.5;
      sky.y = aspect * view.y + 0.5;
      // 1.25 times the visible width, so the sky reaches past the frame's sides.
      sky.size = 1.25 * aspect / std::max(view.zoom, 1e-6);
      sky.seed = scene.stop * 977 + 1;
      // A depth of -1e9 puts the sky behind any depth a layer may be given.
      list.push_back({-1e9, 0, std::move(sky)});
    }
  }
  for (const DepthPlacement& p : depthSceneLayout(world, scene, t, aspect)) {
    const DepthLayer& L = scene.layers[std::size_t(p.layer)];
    PicturePtr picture = makeShapePicture(p.strip ? wavyStrip() : L.outlines[std::size_t(p.shape)], 640, false);
    if (!picture) continue;
    FlatItem item;
    item.picture = std::move(picture);
    item.shapeOnly = true;
    item.occluder = true;
    item.edgeScale = 0;
    item.kind = deduvLook && !p.strip ? 0 : 1;
    // A lift from the scene wins. Otherwise it grows with nearness: depth -4 gives 0.19, depth -10
    // is held at 0.08, and depth 2 gives 0.43 + 0.8 = 1.23.
    if (L.lift >= 0) item.lift = L.lift;
    else if (deduvLook) item.lift = std::max(0.35 + 0.04 * L.depth, 0.08) + (L.depth > 0 ? 0.4 * L.depth : 0);
    else item.lift = 0;
    item.enter = 0;
    item.enterAt = 0;
    item.deduvColor = p.colour;
    item.x = p.x + 0.5;
    item.y = aspect * p.y + 0.5;
    item.size = aspect * p.size;
    item.rotation = p.rotation;
    if (p.strip) {
      item.seed = int32_t((uint32_t(p.layer) * 97u + uint32_t(p.item) * 0x9E3779B1u) % 100000u);
    } else {
      // The stored 32-bit number gives the same hash as the full item number did in the layout,
      // since the hash uses just the low 32 bits.
      const SceneryHash h(L.seed, p.item);
      item.seed = int32_t(SceneryHash::mix(h.e ^ kSaltSeed) % 100000u);
    }
    list.push_back({L.depth, p.id, std::move(item)});
  }
}

}  // namespace deduv
