// Resources/folds/: the pose pictures of the paper folds. A piece enters as a
// folded sheet that opens pose by pose (three flat folds, three crumples), or
// as a paper airplane that flies in, lands and unfolds. Every pose is a pair
// of 960 x 540 pictures:
//   <name>_ring/<name>_pNN_ring.png    the folded sheet: grey = its shading
//                                      (0.9 = plainly lit paper), alpha = where it is;
//   <name>_matte/<name>_pNN_matte.png  alpha = where the sheet's front lies flat,
//                                      so the piece's own picture shows there.
// The open sheet fills the frame the way the renderer fits a piece into it;
// the last pose is nearly open, the plain piece follows it.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "crumple.h"
#include "fast_png.h"
#include "noise.h"
#include "registry.h"

namespace resgen {

namespace {

constexpr int kW = 960, kH = 540;
constexpr float kPi = 3.14159265f;
// The open sheet, a little inside the frame so every crop has a border.
constexpr float kHalfW = 456, kHalfH = 256.5f;

struct KindInfo {
    const char* name;
    int poses;  // pictures; the renderer's last pose is the plain piece
};
constexpr KindInfo kKinds[7] = {{"flat", 5},      {"flat2", 7},     {"flat3", 7},    {"crumpled", 6},
                                {"crumpled2", 7}, {"crumpled3", 7}, {"airplane", 11}};

struct V2 {
    float x = 0, y = 0;
};
struct V3 {
    float x = 0, y = 0, z = 0;
};
V3 cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 normalized(V3 v) {
    const float l = std::sqrt(dot(v, v));
    return l > 0 ? V3{v.x / l, v.y / l, v.z / l} : V3{0, 0, 1};
}

// Grey of a surface facing n (towards the viewer), lit from the upper left:
// 0.9 when it lies flat, darker as it turns away.
float shadeOf(V3 n, bool back) {
    static const V3 light = normalized({-0.35f, -0.45f, 0.82f});
    n = normalized(n);
    if (n.z < 0) n = {-n.x, -n.y, -n.z};
    const float lambert = std::max(dot(n, light), 0.f) / light.z;
    const float g = 0.9f * (0.58f + 0.42f * lambert) * (back ? 0.97f : 1.f);
    return std::clamp(g, 0.3f, 1.f);
}

// What a sample point sees: a surface (id >= 0) with its grey and how much
// of the piece's front shows there. Points whose ids differ at a pixel's
// corners are supersampled.
struct Hit {
    int id = -1;
    float grey = 0;
    float matte = 0;
};

// ---- Layers of flat polygons, top last ----

struct Crease {
    V2 a, b;
    float strength = 0;
};

struct Layer {
    std::vector<V2> poly;  // image pixels, y down
    float grey = 0.9f;
    float matte = 0;
    std::vector<Crease> creases;
    float x0 = 0, x1 = 0, y0 = 0, y1 = 0;  // bounds
};

bool insidePoly(const std::vector<V2>& p, float x, float y) {
    bool in = false;
    for (size_t i = 0, j = p.size() - 1; i < p.size(); j = i++) {
        if ((p[i].y > y) != (p[j].y > y) && x < (p[j].x - p[i].x) * (y - p[i].y) / (p[j].y - p[i].y) + p[i].x)
            in = !in;
    }
    return in;
}

float segmentDistance(V2 a, V2 b, float x, float y) {
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float l2 = dx * dx + dy * dy;
    float t = l2 > 0 ? ((x - a.x) * dx + (y - a.y) * dy) / l2 : 0;
    t = std::clamp(t, 0.f, 1.f);
    const float ex = a.x + t * dx - x, ey = a.y + t * dy - y;
    return std::sqrt(ex * ex + ey * ey);
}

struct LayerScene {
    std::vector<Layer> layers;

    void finish() {
        for (Layer& l : layers) {
            l.x0 = l.y0 = 1e9f;
            l.x1 = l.y1 = -1e9f;
            for (const V2& v : l.poly) {
                l.x0 = std::min(l.x0, v.x), l.x1 = std::max(l.x1, v.x);
                l.y0 = std::min(l.y0, v.y), l.y1 = std::max(l.y1, v.y);
            }
        }
    }

    Hit at(float x, float y) const {
        for (size_t i = layers.size(); i-- > 0;) {
            const Layer& l = layers[i];
            if (l.poly.size() < 3 || x < l.x0 || x > l.x1 || y < l.y0 || y > l.y1 || !insidePoly(l.poly, x, y))
                continue;
            Hit h{static_cast<int>(i), l.grey, l.matte};
            float c = 0;
            for (const Crease& k : l.creases) {
                const float d = segmentDistance(k.a, k.b, x, y);
                if (d < 3) h.id = -2 - static_cast<int>(i);  // near a crease: supersampled
                c = std::max(c, k.strength * std::exp(-d * d / (2 * 0.9f * 0.9f)));
            }
            h.grey *= 1 - 0.45f * c;
            h.matte *= 1 - 0.75f * c;
            return h;
        }
        return {};
    }
};

// ---- A sheet folded along straight lines ----
//
// Folds are given in the order they were made, each in the coordinates of
// the sheet with the earlier folds closed. Opening plays them backwards, so
// while a fold moves, every later fold is open and every earlier one closed,
// and its line is where it was made.

struct Fold {
    V2 c;             // a point of the fold line
    V2 n;             // unit normal towards the side that moves
    bool under = false;  // the flap turns away from the viewer
    int group = -1;   // >= 0: only regions that took part in that earlier fold ...
    bool inGroup = true;  // ... (or, when false, only those that did not)
};

struct Region {
    std::vector<V2> poly;  // flat sheet coordinates
    uint32_t folds = 0;    // bit k: moves with fold k
    std::vector<Crease> edges;  // fold lines on its border, flat coordinates (strength = fold index)
};

// p -> A (x, y) + t in 3D.
struct Map3 {
    V3 ax{1, 0, 0}, ay{0, 1, 0}, t{0, 0, 0};
    V3 apply(V2 p) const {
        return {ax.x * p.x + ay.x * p.y + t.x, ax.y * p.x + ay.y * p.y + t.y, ax.z * p.x + ay.z * p.y + t.z};
    }
};

// Turns a map about a fold line by the fold's angle (phi = pi: open, 0: closed).
Map3 turn(const Map3& m, const Fold& f, float phi) {
    const float th = kPi - phi;
    const float s = f.under ? -1.f : 1.f;
    const V3 a{s * f.n.y, -s * f.n.x, 0};
    const float c = std::cos(th), sn = std::sin(th);
    const auto rot = [&](V3 v) {
        const V3 axv = cross(a, v);
        const float ad = dot(a, v);
        return V3{v.x * c + axv.x * sn + a.x * ad * (1 - c), v.y * c + axv.y * sn + a.y * ad * (1 - c),
                  v.z * c + axv.z * sn + a.z * ad * (1 - c)};
    };
    Map3 r;
    r.ax = rot(m.ax);
    r.ay = rot(m.ay);
    const V3 rel = rot(V3{m.t.x - f.c.x, m.t.y - f.c.y, m.t.z});
    r.t = {rel.x + f.c.x, rel.y + f.c.y, rel.z};
    return r;
}

float sideOf(const Map3& m, const Fold& f, V2 p) {
    const V3 q = m.apply(p);
    return (q.x - f.c.x) * f.n.x + (q.y - f.c.y) * f.n.y;
}

// Splits a convex polygon by an affine function's sign.
void splitPoly(const std::vector<V2>& p, const std::vector<float>& s, std::vector<V2>& pos, std::vector<V2>& neg,
               V2& cutA, V2& cutB, int& cuts) {
    cuts = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        const size_t j = (i + 1) % p.size();
        if (s[i] >= 0) pos.push_back(p[i]);
        if (s[i] <= 0) neg.push_back(p[i]);
        if ((s[i] > 0 && s[j] < 0) || (s[i] < 0 && s[j] > 0)) {
            const float t = s[i] / (s[i] - s[j]);
            const V2 q{p[i].x + t * (p[j].x - p[i].x), p[i].y + t * (p[j].y - p[i].y)};
            pos.push_back(q);
            neg.push_back(q);
            (cuts++ == 0 ? cutA : cutB) = q;
        } else if (s[i] == 0) {
            (cuts++ == 0 ? cutA : cutB) = p[i];
        }
    }
}

struct FoldedSheet {
    std::vector<Fold> folds;
    std::vector<Region> regions;

    // Cuts the sheet along every fold line (with the earlier folds closed).
    void build(const std::vector<Fold>& list) {
        folds = list;
        regions.assign(1, Region{{{-kHalfW, -kHalfH}, {kHalfW, -kHalfH}, {kHalfW, kHalfH}, {-kHalfW, kHalfH}}, 0, {}});
        for (size_t k = 0; k < folds.size(); ++k) {
            const Fold& f = folds[k];
            std::vector<Region> next;
            for (const Region& r : regions) {
                const Map3 m = closedMap(r, k);
                std::vector<float> s;
                bool anyPos = false, anyNeg = false;
                for (const V2& v : r.poly) {
                    s.push_back(sideOf(m, f, v));
                    anyPos = anyPos || s.back() > 0.01f;
                    anyNeg = anyNeg || s.back() < -0.01f;
                }
                const bool eligible = f.group < 0 || (((r.folds >> f.group) & 1u) != 0) == f.inGroup;
                if (!eligible) {
                    next.push_back(r);
                    continue;
                }
                if (anyPos && anyNeg) {
                    Region a = r, b = r;
                    a.poly.clear();
                    b.poly.clear();
                    V2 ca, cb;
                    int cuts = 0;
                    for (float& v : s) v = std::fabs(v) < 0.01f ? 0 : v;
                    splitPoly(r.poly, s, a.poly, b.poly, ca, cb, cuts);
                    a.folds |= 1u << k;
                    if (cuts >= 2) {
                        a.edges.push_back({ca, cb, float(k)});
                        b.edges.push_back({ca, cb, float(k)});
                    }
                    next.push_back(b);
                    next.push_back(a);
                } else {
                    Region a = r;
                    if (anyPos) a.folds |= 1u << k;
                    next.push_back(a);
                }
            }
            regions = std::move(next);
        }
    }

    // The region's map with folds before `upto` closed.
    Map3 closedMap(const Region& r, size_t upto) const {
        Map3 m;
        for (size_t k = 0; k < upto; ++k)
            if ((r.folds >> k) & 1u) m = turn(m, folds[k], 0);
        return m;
    }

    // Layers for the given fold angles, stacked the way the paper lies.
    LayerScene pose(const std::vector<float>& phi, float creaseBase, float jitterAngle, V2 jitterShift) const {
        std::vector<Map3> maps(regions.size());
        std::vector<size_t> order(regions.size());
        for (size_t i = 0; i < order.size(); ++i) order[i] = i;
        for (size_t k = 0; k < folds.size(); ++k) {
            std::vector<size_t> still, moving;
            for (size_t i : order) ((regions[i].folds >> k) & 1u ? moving : still).push_back(i);
            for (size_t i : moving) maps[i] = turn(maps[i], folds[k], phi[k]);
            if (phi[k] < kPi / 2) {
                // A flap turned past upright lies on the rest, upside down.
                std::reverse(moving.begin(), moving.end());
                order.clear();
                if (folds[k].under) {
                    order = moving;
                    order.insert(order.end(), still.begin(), still.end());
                } else {
                    order = still;
                    order.insert(order.end(), moving.begin(), moving.end());
                }
            }
        }
        const float ca = std::cos(jitterAngle), sa = std::sin(jitterAngle);
        const auto toImage = [&](V3 q) {
            return V2{kW / 2.f + ca * q.x - sa * q.y + jitterShift.x, kH / 2.f + sa * q.x + ca * q.y + jitterShift.y};
        };
        LayerScene scene;
        for (size_t i : order) {
            const Region& r = regions[i];
            const Map3& m = maps[i];
            const V3 n = cross(m.ax, m.ay);
            Layer l;
            for (const V2& v : r.poly) l.poly.push_back(toImage(m.apply(v)));
            const bool front = n.z > 0;
            l.grey = shadeOf(n, !front);
            // The picture shows on front faces that lie about flat.
            l.matte = front && normalized(n).z > 0.82f ? 1.f : 0.f;
            for (const Crease& e : r.edges) {
                const size_t k = static_cast<size_t>(e.strength);
                const float open = phi[k] / kPi;  // 1: open, the crease is only a line in the paper
                l.creases.push_back({toImage(m.apply(e.a)), toImage(m.apply(e.b)),
                                     creaseBase + 0.5f * (1 - open) * (open > 0.5f ? 1.f : 0.f)});
            }
            scene.layers.push_back(std::move(l));
        }
        scene.finish();
        return scene;
    }
};

// ---- Crumpled sheets ----

struct CrumpleShape {
    uint32_t seed;
    float cells;    // facets across the sheet's width
    float ball;     // radius of the closed ball, pixels
    float stretch;  // > 1: the ball is longer than high
};

// The crumpled surface in paper coordinates: slopes and the curvature that
// darkens its valleys. Curved everywhere, so it shades like paper rather
// than a mosaic of flat facets.
struct CrumpleSurface {
    static constexpr int kSW = 480, kSH = 272;
    Field gx, gy, curve;
    Field broadX, broadY;  // the slopes of the big shapes alone
    float curveRms = 1;
    explicit CrumpleSurface(const CrumpleShape& s) {
        CrumpleRecipe r;
        r.seed = s.seed;
        r.cells = std::max(2, static_cast<int>(std::lround(s.cells / 2)));
        r.octaves = 4;
        r.gain = 0.8f;
        r.warp = 0.15f;
        r.creases = 6;
        r.creaseSlope = 0.7f;
        crumpleSlopes(kSW, kSH, r, gx, gy);
        curve = Field(kSW, kSH);
        double sum = 0;
        for (int y = 0; y < kSH; ++y)
            for (int x = 0; x < kSW; ++x) {
                const float c = 0.5f * (gx.wrap(x + 1, y) - gx.wrap(x - 1, y) + gy.wrap(x, y + 1) - gy.wrap(x, y - 1));
                curve.at(x, y) = c;
                sum += c * c;
            }
        curveRms = static_cast<float>(std::sqrt(sum / (kSW * kSH))) + 1e-6f;
        broadX = gx;
        broadY = gy;
        blurWrap(broadX, 6.f);
        blurWrap(broadY, 6.f);
    }
};

struct CrumpleScene {
    float open = 0;  // 0 ball .. 1 flat
    CrumpleShape shape;
    std::shared_ptr<const CrumpleSurface> surface;
    float ax = 0, ay = 0, round = 0, wobble = 0, tiltGain = 0;
    float ca = 1, sa = 0;
    V2 shift;

    CrumpleScene(const CrumpleShape& s, float o, float angle, V2 jitter)
        : open(o),
          shape(s),
          surface(std::make_shared<CrumpleSurface>(s)),
          ca(std::cos(angle)),
          sa(std::sin(angle)),
          shift(jitter) {
        const float e = 1 - std::pow(1 - o, 1.5f);
        ax = shape.ball * shape.stretch + e * (kHalfW - shape.ball * shape.stretch);
        ay = shape.ball + e * (kHalfH - shape.ball);
        round = std::min(ax, ay) * (1 - o) + 4 * o;
        wobble = (1 - o) * 0.16f * std::min(ax, ay) + 3;
        tiltGain = 1.6f * std::pow(1 - o, 1.2f) + 0.12f;
    }

    Hit at(float x, float y) const {
        // Into the sheet's frame, then into flat paper coordinates.
        const float dx = x - kW / 2.f - shift.x, dy = y - kH / 2.f - shift.y;
        const float px = ca * dx + sa * dy, py = -sa * dx + ca * dy;
        const float qx = std::fabs(px) - (ax - round), qy = std::fabs(py) - (ay - round);
        const float box = std::hypot(std::max(qx, 0.f), std::max(qy, 0.f)) + std::min(std::max(qx, qy), 0.f) - round;
        const float theta = std::atan2(py, px);
        const float rim = wobble * (2 * valueNoise(theta / (2 * kPi) * 24, 0.5f, 24, 1, shape.seed + 7) - 1) +
                          0.35f * wobble * (2 * valueNoise(theta / (2 * kPi) * 64, 0.5f, 64, 1, shape.seed + 8) - 1);
        if (box + rim > 0) return {};
        // Paper coordinates in [0, 1): the creases stay on the paper as it opens.
        const float u = std::clamp((px / ax + 1) * 0.5f, 0.f, 0.9999f);
        const float v = std::clamp((py / ay + 1) * 0.5f, 0.f, 0.9999f);
        // The surface repeats, so the rim's bulges past the box read on
        // into the next repeat instead of smearing the last texel.
        const CrumpleSurface& f = *surface;
        const float sx = (px / ax + 1) * 0.5f * CrumpleSurface::kSW - 0.5f;
        const float sy = (py / ay + 1) * 0.5f * CrumpleSurface::kSH - 0.5f;
        const float k = 0.8f * tiltGain;
        const float tx = k * f.gx.sample(sx, sy), ty = k * f.gy.sample(sx, sy);
        Hit h;
        h.id = 0;
        h.grey = shadeOf(V3{-tx, -ty, 1}, false);
        // The print shows on the broad faces that turn to the viewer and
        // fades where the paper turns away: whole patches of picture, not a
        // speckle that follows every small crease.
        const float tilt = k * std::hypot(f.broadX.sample(sx, sy), f.broadY.sample(sx, sy));
        h.matte = 1 - std::clamp((tilt - 0.3f) / 0.5f, 0.f, 1.f);
        // Creases: their valleys hold shadow, deeper while the ball is tight.
        const float depth = 0.25f + 0.55f * (1 - open);
        const float c = std::clamp(f.curve.sample(sx, sy) / f.curveRms, 0.f, 3.f);
        h.grey *= 1 - 0.12f * depth * c;
        h.matte *= 1 - 0.25f * depth * c;
        // A little unevenness in the paper's light.
        h.grey *= 0.97f + 0.06f * valueNoise(u * 6, v * 4, 6, 4, shape.seed + 3);
        return h;
    }
};

// ---- Drawing ----

struct PoseFiles {
    std::vector<unsigned char> ring, matte;
};

// Renders a scene into ring (grey + alpha) and matte (white + alpha) pictures.
// Pixels whose corners see different surfaces are supersampled ss x ss.
template <class Scene>
PoseFiles render(const Scene& scene, int ss) {
    std::vector<int> corner(static_cast<size_t>(kW + 1) * (kH + 1));
    for (int y = 0; y <= kH; ++y)
        for (int x = 0; x <= kW; ++x) corner[static_cast<size_t>(y) * (kW + 1) + x] = scene.at(float(x), float(y)).id;
    std::vector<uint8_t> ring(static_cast<size_t>(kW) * kH * 2), matte(ring.size());
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            const size_t c = static_cast<size_t>(y) * (kW + 1) + x;
            const int id = corner[c];
            const bool same = id >= -1 && corner[c + 1] == id && corner[c + kW + 1] == id && corner[c + kW + 2] == id;
            const int n = same || ss <= 1 ? 1 : ss;
            float cover = 0, grey = 0, m = 0;
            for (int j = 0; j < n; ++j) {
                for (int i = 0; i < n; ++i) {
                    const Hit h = scene.at(x + (i + 0.5f) / n, y + (j + 0.5f) / n);
                    if (h.id == -1) continue;
                    cover += 1;
                    grey += h.grey;
                    m += h.matte;
                }
            }
            const float inv = 1.f / float(n * n);
            const size_t o = (static_cast<size_t>(y) * kW + x) * 2;
            ring[o] = cover > 0 ? static_cast<uint8_t>(std::lround(std::clamp(grey / cover, 0.f, 1.f) * 255)) : 0;
            ring[o + 1] = static_cast<uint8_t>(std::lround(cover * inv * 255));
            matte[o] = m > 0 ? 255 : 0;
            matte[o + 1] = static_cast<uint8_t>(std::lround(std::clamp(m * inv, 0.f, 1.f) * 255));
        }
    }
    return {encodePngFast(ring.data(), kW, kH, 2), encodePngFast(matte.data(), kW, kH, 2)};
}

// A hand's unsteadiness between poses, calming down as the sheet opens.
void jitterFor(int kind, int pose, int poses, float& angle, V2& shift) {
    Rng rng(0xF01D0000u + static_cast<uint64_t>(kind) * 131 + static_cast<uint64_t>(pose));
    const float calm = 1 - float(pose + 1) / float(poses + 1);
    angle = static_cast<float>(rng.range(-1, 1)) * 0.022f * calm;
    shift = {static_cast<float>(rng.range(-1, 1)) * 6 * calm, static_cast<float>(rng.range(-1, 1)) * 4 * calm};
}

constexpr float kClosed = 0.03f * kPi;

// Fold angles of each pose, as fractions of pi (1 = open).
using Angles = std::vector<std::vector<float>>;

FoldedSheet flatSheet(int kind, Angles& angles) {
    FoldedSheet sheet;
    const float c = kClosed / kPi;
    if (kind == 0) {
        // Folded in half twice: right over left, then top over bottom.
        sheet.build({Fold{{0, 0}, {1, 0}}, Fold{{0, 0}, {0, -1}}});
        angles = {{c, c}, {c, 0.42f}, {c, 0.93f}, {0.4f, 1}, {0.88f, 1}};
    } else if (kind == 1) {
        // A letter in three: the right third in, then the left third over it.
        sheet.build({Fold{{kHalfW / 3, 0}, {1, 0}}, Fold{{-kHalfW / 3, 0}, {-1, 0}}});
        angles = {{c, c}, {c, 0.3f}, {c, 0.62f}, {c, 0.94f}, {0.34f, 1}, {0.66f, 1}, {0.92f, 1}};
    } else {
        // Gate fold, then in half: the top half opens first, then both gates.
        sheet.build({Fold{{-kHalfW / 2, 0}, {-1, 0}}, Fold{{kHalfW / 2, 0}, {1, 0}}, Fold{{0, 0}, {0, -1}}});
        angles = {{c, c, c},      {c, c, 0.36f},      {c, c, 0.7f},      {c, c, 0.97f},
                  {0.3f, 0.26f, 1}, {0.62f, 0.66f, 1}, {0.93f, 0.9f, 1}};
    }
    return sheet;
}

FoldedSheet airplaneSheet(Angles& angles) {
    FoldedSheet sheet;
    const float r = std::sqrt(0.5f);
    // Nose to the left: both corners to the centre line, in half (top over
    // bottom), then each wing down to the keel, one over and one under.
    sheet.build({Fold{{-kHalfW, 0}, {-r, -r}}, Fold{{-kHalfW, 0}, {-r, r}}, Fold{{0, 0}, {0, -1}},
                 Fold{{0, kHalfH / 2}, {0, 1}, false, 2, true}, Fold{{0, kHalfH / 2}, {0, 1}, true, 2, false}});
    const float c = kClosed / kPi;
    // Poses 5..10: landed, wings opening, the half opening, the corners opening.
    angles = {{c, c, c, 0.15f, 0.1f}, {c, c, c, 0.9f, 0.92f}, {c, c, 0.45f, 1, 1},
              {c, c, 0.88f, 1, 1},     {0.5f, 0.55f, 1, 1, 1},  {0.9f, 0.92f, 1, 1, 1}};
    return sheet;
}

// The airplane in flight, seen from above, nose to the left (the renderer
// mirrors it, so it flies to the right), banking a little from pose to pose.
LayerScene flyingPlane(int pose) {
    static constexpr float kBank[5] = {-0.25f, 0.1f, 0.35f, 0.05f, -0.15f};
    static constexpr float kHeading[5] = {-0.1f, -0.04f, 0.05f, 0.08f, 0.02f};
    const float bank = kBank[pose], heading = kHeading[pose] + 0.04f;
    const float L = 820, span = 150;
    const float up = span * (1 + 0.55f * std::sin(bank)), down = span * (1 - 0.55f * std::sin(bank));
    const float ca = std::cos(heading), sa = std::sin(heading);
    const auto P = [&](float x, float y) { return V2{kW / 2.f + ca * x - sa * y, kH / 2.f + sa * x + ca * y}; };
    LayerScene s;
    const float tail = L / 2, nose = -L / 2;
    Layer keel;
    keel.poly = {P(nose, 0), P(tail - 6, -10), P(tail - 6, 10)};
    keel.grey = 0.55f;
    Layer upper;
    upper.poly = {P(nose, 0), P(tail, -up), P(tail - 22, -8), P(tail - 8, 0)};
    upper.grey = std::clamp(0.93f - 0.18f * std::sin(bank), 0.4f, 1.f);
    upper.creases = {{P(nose + 20, -2), P(tail - 30, -up * 0.5f), 0.35f}};
    Layer lower;
    lower.poly = {P(nose, 0), P(tail - 8, 0), P(tail - 22, 8), P(tail, down)};
    lower.grey = std::clamp(0.76f + 0.18f * std::sin(bank), 0.4f, 1.f);
    lower.creases = {{P(nose + 20, 2), P(tail - 30, down * 0.5f), 0.35f}};
    s.layers = {keel, lower, upper};
    s.finish();
    return s;
}

PoseFiles drawPose(int kind, int pose, const Options& options) {
    const int ss = options.shrink > 0 ? 1 : 4;
    const int poses = kKinds[kind].poses;
    float angle;
    V2 shift;
    jitterFor(kind, pose, poses, angle, shift);
    if (kind <= 2) {
        Angles a;
        const FoldedSheet sheet = flatSheet(kind, a);
        std::vector<float> phi;
        for (float f : a[static_cast<size_t>(pose)]) phi.push_back(f * kPi);
        return render(sheet.pose(phi, 0.3f, angle, shift), ss);
    }
    if (kind <= 5) {
        static constexpr CrumpleShape kSpecs[3] = {{0xC1u, 9, 92, 1.15f}, {0xC2u, 12, 80, 1.5f}, {0xC3u, 7, 104, 1.0f}};
        const float open = 0.06f + 0.88f * std::pow(float(pose) / float(poses - 1), 0.85f);
        return render(CrumpleScene(kSpecs[kind - 3], open, angle * 2, shift), ss);
    }
    if (pose < 5) return render(flyingPlane(pose), ss);
    Angles a;
    const FoldedSheet sheet = airplaneSheet(a);
    std::vector<float> phi;
    for (float f : a[static_cast<size_t>(pose - 5)]) phi.push_back(f * kPi);
    return render(sheet.pose(phi, 0.3f, angle, shift), ss);
}

std::string posePath(int kind, int pose, bool matte) {
    const char* name = kKinds[kind].name;
    char buf[128];
    std::snprintf(buf, sizeof buf, "folds/%s_%s/%s_p%02d_%s.png", name, matte ? "matte" : "ring", name, pose,
                  matte ? "matte" : "ring");
    return buf;
}

// Both files of a pose come from one drawing; the second job takes its file
// from here.
struct DrawnPose {
    std::once_flag once;
    PoseFiles files;
    int taken = 0;
};

std::vector<unsigned char> poseFile(int kind, int pose, bool matte, const Options& options) {
    static std::mutex mutex;
    static std::map<std::tuple<int, int, int>, std::shared_ptr<DrawnPose>> drawn;
    const auto key = std::make_tuple(kind, pose, options.shrink);
    std::shared_ptr<DrawnPose> entry;
    {
        std::lock_guard<std::mutex> lock(mutex);
        auto& slot = drawn[key];
        if (!slot) slot = std::make_shared<DrawnPose>();
        entry = slot;
    }
    std::call_once(entry->once, [&] { entry->files = drawPose(kind, pose, options); });
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<unsigned char> out = std::move(matte ? entry->files.matte : entry->files.ring);
    if (++entry->taken == 2) drawn.erase(key);
    return out;
}

}  // namespace

void addFoldJobs(std::vector<Job>& jobs) {
    const double cost = 0.35 * kW * kH;
    for (int kind = 0; kind < 7; ++kind) {
        for (int pose = 0; pose < kKinds[kind].poses; ++pose) {
            jobs.push_back({posePath(kind, pose, false), cost * 1.05,
                            [kind, pose](const Options& o) { return poseFile(kind, pose, false, o); }});
            jobs.push_back({posePath(kind, pose, true), cost,
                            [kind, pose](const Options& o) { return poseFile(kind, pose, true, o); }});
        }
    }
}

VELLORA_RESOURCE_FAMILY(folds, addFoldJobs);

}  // namespace resgen
