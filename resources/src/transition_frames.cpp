// The frames of the paper transitions, drawn like a stop-motion paper
// animation: the old picture is a printed sheet that tears open (curtain,
// edge wipe), is punched through from behind (centre) or rolls up (edge
// roll). Each frame gives the paper that lies on top (the white torn rims,
// the folded-back petals, the roll) and a matte: red where the old picture
// still shows, blue where the paper's shade falls.
//
// Everything is measured in pixels of the 1920 x 1080 frame, y down. An edge
// that is already torn keeps its shape from frame to frame, as a real sheet
// would; the pieces move with a little hand jitter.
#include <algorithm>
#include <cmath>

#include "noise.h"
#include "transitions.h"

namespace resgen {

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kW = kFrameWidth, kH = kFrameHeight;

float clamp01(float v) { return std::clamp(v, 0.f, 1.f); }
float smooth01(float t) {
    t = clamp01(t);
    return t * t * (3 - 2 * t);
}
// 1 well inside (d < 0), 0 outside, a one-pixel ramp between; px = frame pixels per output pixel.
float inside(float d, float px) { return clamp01(0.5f - d / px); }

// Jitter in [-1, 1] for frame f, item k.
float jitter(uint32_t seed, int f, int k) { return 2 * unitHash(hash3(f, k, seed)) - 1; }

// noise1's value at lattice index i, for a row hash of its seed.
float noise1Value(int i, uint32_t row) { return 2 * unitHash(hashCell(i, row)) - 1; }

// 1-D value noise in [-1, 1]; a period > 0 wraps after that many cells.
// Smooth for broad wander, piecewise linear for the jagged small scale.
// value(i) gives the lattice values (wrapped indices).
template <class Values>
float noise1With(float t, int period, bool jagged, const Values& value) {
    const float fl = std::floor(t);
    int i0 = static_cast<int>(fl), i1 = i0 + 1;
    if (period > 0) {
        i0 = wrapIndex(i0, period);
        i1 = wrapIndex(i1, period);
    }
    const float a = value(i0), b = value(i1);
    float f = t - fl;
    if (!jagged) f = f * f * (3 - 2 * f);
    return a + (b - a) * f;
}

float noise1(float t, uint32_t seed, int period, bool jagged) {
    const uint32_t row = hashRow(7, seed);
    return noise1With(t, period, jagged, [row](int i) { return noise1Value(i, row); });
}

// Sideways wander of a torn edge at arc position u (frame pixels): from a
// broad sway down to the zigzag of single fibres. `length` > 0 makes the
// profile wrap after that arc length (a closed edge). octave(o, t, period,
// jagged) is octave o's noise1.
constexpr int kTornOctaves = 6;
constexpr float kTornWave[kTornOctaves] = {420, 150, 52, 17, 6, 2.4f};
uint32_t tornSeed(uint32_t seed, int o) { return seed + 977u * o; }

template <class Octave>
float tornOffsetWith(float u, float amp, float length, const Octave& octave) {
    static constexpr float kAmp[kTornOctaves] = {1, 0.5f, 0.27f, 0.13f, 0.065f, 0.03f};
    float sum = 0;
    for (int o = 0; o < kTornOctaves; ++o) {
        int period = 0;
        float t = u / kTornWave[o];
        if (length > 0) {
            period = std::max(1, static_cast<int>(std::lround(length / kTornWave[o])));
            t = u / length * period;
        }
        sum += kAmp[o] * octave(o, t, period, o >= 3);
    }
    return amp * sum;
}

float tornOffset(float u, float amp, uint32_t seed, float length = 0) {
    return tornOffsetWith(u, amp, length, [seed](int o, float t, int period, bool jagged) {
        return noise1(t, tornSeed(seed, o), period, jagged);
    });
}

// tornOffset of an open edge (no wrap) with the lattice values for u in
// [0, reach) made once; beyond that they are hashed as usual.
class TornTable {
public:
    TornTable(uint32_t seed, float reach) {
        for (int o = 0; o < kTornOctaves; ++o) {
            rows_[o] = hashRow(7, tornSeed(seed, o));
            values_[o].resize(static_cast<size_t>(std::max(0.f, reach) / kTornWave[o]) + 2);
            for (size_t i = 0; i < values_[o].size(); ++i) values_[o][i] = noise1Value(static_cast<int>(i), rows_[o]);
        }
    }
    float operator()(float u, float amp) const {
        return tornOffsetWith(u, amp, 0, [this](int o, float t, int period, bool jagged) {
            const std::vector<float>& v = values_[o];
            const uint32_t row = rows_[o];
            return noise1With(t, period, jagged, [&](int i) {
                return i >= 0 && static_cast<size_t>(i) < v.size() ? v[static_cast<size_t>(i)] : noise1Value(i, row);
            });
        });
    }

private:
    uint32_t rows_[kTornOctaves];
    std::vector<float> values_[kTornOctaves];
};

// A dense table of f(y) over the frame's rows and a margin, read with
// linear interpolation.
class RowTable {
public:
    template <class Fn>
    explicit RowTable(Fn&& fn) : v_(static_cast<size_t>(kH) + 2 * kMargin + 2) {
        for (size_t i = 0; i < v_.size(); ++i) v_[i] = fn(static_cast<float>(i) - kMargin);
    }
    float operator()(float y) const {
        const float t = std::clamp(y + kMargin, 0.f, static_cast<float>(v_.size() - 2));
        const size_t i = static_cast<size_t>(t);
        const float f = t - static_cast<float>(i);
        return v_[i] + (v_[i + 1] - v_[i]) * f;
    }

private:
    static constexpr int kMargin = 96;
    std::vector<float> v_;
};

// Width of the white core that shows beyond the print along a torn edge:
// wide where the tear ran at a slant through the sheet, a hairline elsewhere.
float rimWidth(float u, uint32_t seed) {
    const float broad = clamp01(0.5f + 0.8f * noise1(u / 110, seed, 0, false));
    return 2.f + 15.f * broad * std::sqrt(broad) + 2.5f * clamp01(noise1(u / 11, seed + 5, 0, true));
}

// Loose fibres standing out of the paper's edge: short thin strokes at
// random slants. Returns their coverage at (d, u) beyond the edge, which
// lies at d = width(u).
float fibres(float d, float u, uint32_t seed, float px, const RowTable& width) {
    constexpr float kSpacing = 4.5f;
    const int j0 = static_cast<int>(std::floor(u / kSpacing));
    float cover = 0;
    for (int j = j0 - 2; j <= j0 + 2; ++j) {
        const uint32_t h = hash3(j, 3, seed);
        if (unitHash(h) > 0.5f) continue;
        const float uj = (static_cast<float>(j) + unitHash(hash32(h + 1))) * kSpacing;
        const float angle = 1.7f * (unitHash(hash32(h + 2)) - 0.5f);
        const float len = 1.5f + 8.f * unitHash(hash32(h + 3)) * unitHash(hash32(h + 4));
        const float bx = width(uj) - 0.8f, by = uj;  // root, just inside the paper
        const float vx = len * std::cos(angle), vy = len * std::sin(angle);
        // Distance from (d, u) to the stroke.
        const float qx = d - bx, qy = u - by;
        const float t = clamp01((qx * vx + qy * vy) / (vx * vx + vy * vy));
        const float dist = std::hypot(qx - t * vx, qy - t * vy);
        cover = std::max(cover, (0.7f - 0.35f * t) * inside(dist - 0.45f, px));
    }
    return cover;
}

// One output pixel: the old picture's share, the shade on what lies below
// the paper, and the paper on top (premultiplied).
struct Px {
    float old = 0, shade = 0;
    float r = 0, g = 0, b = 0, a = 0;
    // Paper of the given tone drawn under what is already there.
    void under(float alpha, float red, float green, float blue) {
        const float k = alpha * (1 - a);
        r += k * red;
        g += k * green;
        b += k * blue;
        a += k;
    }
};

// Paper colours: the white core of a torn sheet, and its unprinted back.
constexpr float kCore[3] = {0.975f, 0.965f, 0.94f};
constexpr float kBack[3] = {0.93f, 0.915f, 0.885f};

// The paper beyond a print edge that runs down the frame. d: distance from
// the print edge outwards (negative inside the print), at frame row y; the
// core is width(y) wide. Draws the core and its fibres under `p`; returns
// the distance from the paper's own edge (negative on paper), for the shade.
// `keep` fades the paper out where another piece of the sheet lies over it.
float tornRim(Px& p, float d, float y, const RowTable& width, uint32_t seed, float px, int ix, int iy, float keep = 1) {
    const float w = width(y);
    if (d > w + 12) return d - w;
    // The core overlaps the print by a pixel so nothing shows between them.
    const float onCore = keep * inside(d - w, px) * inside(-(d + 1.f), px);
    const float speck = 0.96f + 0.05f * unitHash(hash3(ix, iy, seed + 3));
    // Ink-stained fibres right at the print's edge.
    const float tone = speck * (0.86f + 0.14f * smooth01((d + 0.5f) / 2.f));
    if (onCore > 0) p.under(onCore, kCore[0] * tone, kCore[1] * tone, kCore[2] * tone);
    if (d > w - 2 && onCore < 1) {
        const float onHair = keep * fibres(d, y, seed + 11, px, width);
        if (onHair > 0) p.under(onHair, kCore[0] * 0.93f, kCore[1] * 0.93f, kCore[2] * 0.93f);
    }
    return d - w;
}

// Shade on what lies below a sheet: a soft contact darkening along the
// sheet's edge, and the sheet's offset shadow. dEdge: distance outside the
// sheet here; dShifted: the same where the light comes from.
float sheetShade(float dEdge, float dShifted, float strength, float soft) {
    if (dEdge <= 0) return 0;
    const float contact = 0.3f * (1 - smooth01(dEdge / 14.f));
    const float cast = strength * smooth01(0.5f - dShifted / (2 * soft));
    return std::max(contact, cast);
}

// ---- curtain: the sheet tears top to bottom and the halves part ----

struct Curtain {
    static constexpr uint32_t kBaseSeed = 0xC0A7A1u;
    TearVariant v;
    uint32_t seed;
    int frame;
    RowTable left, right;          // print edges
    RowTable rimLeft, rimRight;    // width of the white core beyond them
    float tip;                     // the tear's lower end (frame 1 only)

    static float gap(int f) {
        static constexpr float g[6] = {0.03f, 0.11f, 0.23f, 0.38f, 0.54f, 0.70f};
        return g[std::clamp(f, 1, 6) - 1] * kW;
    }
    static float tipOf(int f) { return f == 1 ? 0.62f * kH : 2 * kH; }
    Curtain(int f, const TearVariant& variant)
        : v(variant),
          seed(kBaseSeed + variant.seed),
          frame(f),
          left([this, f](float y) { return edge(f, y, -1); }),
          right([this, f](float y) { return edge(f, y, +1); }),
          rimLeft([this](float y) { return v.rim * rimWidth(y, seed + 101); }),
          rimRight([this](float y) { return v.rim * rimWidth(y, seed + 202); }),
          tip(tipOf(f)) {}

    // One tear, so both halves carry the same profile; each half slides out
    // and swings a little at the bottom.
    float edge(int f, float y, int side) const {
        const float centre = 0.484f * kW + 4 * jitter(seed, f, 1);
        const float swing = v.swing * (0.035f + 0.01f * jitter(seed, f, side + 3)) * kW * std::min(1.f, (f - 1) / 3.f);
        float half = 0.5f * gap(f) + swing * (y / kH) + v.vee * gap(f) * (1 - y / kH) + 2.5f * jitter(seed, f, side + 5);
        const float t = tipOf(f);
        if (y > t - 260) half *= 1 - smooth01((y - (t - 260)) / 260);  // closes towards the tip
        if (y > t) half = -2;
        return centre + side * half + v.rough * tornOffset(y, 20, seed + 17) + v.wobble * std::sin(2 * kPi * y / 640 + 0.4f * f);
    }

    Px at(float x, float y, float px, int ix, int iy) const {
        Px p;
        const float el = left(y), er = right(y);
        const float dl = x - el, dr = er - x;  // outwards from each half's print
        p.old = std::max(inside(dl, px), inside(dr, px));
        float paperL = 1e9f, paperR = 1e9f;
        // Each half's rim stops where the other half's print lies (below the tear's end).
        if (dl > -2 && dl < 40) paperL = tornRim(p, dl, y, rimLeft, seed + 101, px, ix, iy, 1 - inside(dr, px));
        if (dr > -2 && dr < 40) paperR = tornRim(p, dr, y, rimRight, seed + 202, px, ix, iy, 1 - inside(dl, px));
        // Below the tip the crack runs on a little as a faint split in the
        // print, not as a white spike.
        if (y > tip && y < tip + 60) {
            const float c = 0.5f * (el + er), w = 0.6f * (1 - (y - tip) / 60);
            const float on = inside(std::abs(x - c) - w, px);
            if (on > 0) p.under(0.35f * on * (1 - (y - tip) / 60), kCore[0], kCore[1], kCore[2]);
        }
        if (p.old < 1) {
            // The left half, nearer the light, throws its shadow into the gap.
            const float sx = x - 11, sy = y - 14;
            const float shL = sx - left(sy) - rimLeft(sy);
            const float shR = right(sy) - rimRight(sy) - sx;
            const float dEdge = std::min(paperL < 1e8f ? paperL : dl, paperR < 1e8f ? paperR : dr);
            p.shade = sheetShade(dEdge, std::min(shL, shR), 0.42f, 9);
        }
        return p;
    }
};

// ---- edge wipe: a tear runs across the sheet from left to right ----

struct EdgeWipe {
    static constexpr uint32_t kBaseSeed = 0xED6E01u;
    TearVariant v;
    uint32_t seed;
    int frame;
    RowTable edge, rim;

    static float position(int f) {
        static constexpr float e[8] = {0.07f, 0.19f, 0.32f, 0.45f, 0.58f, 0.71f, 0.83f, 0.93f};
        return e[std::clamp(f, 1, 8) - 1] * kW;
    }
    // The tear runs through new paper each frame: its fine detail changes,
    // its broad course only drifts.
    float edgeAt(int f, float y) const {
        const float slant = (v.slant + 0.006f * jitter(seed, f, 1)) * kW;
        return position(f) + 5 * jitter(seed, f, 2) + slant * (2 * y / kH - 1) + v.rough * tornOffset(y + 37 * f, 16, seed + 3) +
               v.rough * tornOffset(y, 7, seed + 1000u * f) - 7 * noise1(y / 420, seed + 9, 0, false) +
               v.wobble * std::sin(2 * kPi * y / 520 + 0.9f * f) + stripShift(y);
    }
    // Bands of the sheet that tore at staggered places, joined by short slants.
    float stripShift(float y) const {
        if (v.strips <= 0) return 0;
        const float band = clamp01(y / kH) * v.strips;
        const int b = std::min(static_cast<int>(band), v.strips - 1);
        auto offset = [&](int i) { return 0.07f * kW * (2 * unitHash(hash3(i, 1, seed)) - 1); };
        const float t = smooth01((band - b - 0.7f) / 0.3f);
        return offset(b) + (offset(b + 1) - offset(b)) * t;
    }
    EdgeWipe(int f, const TearVariant& variant)
        : v(variant),
          seed(kBaseSeed + variant.seed),
          frame(f),
          edge([this, f](float y) { return edgeAt(f, y); }),
          rim([this, f](float y) { return v.rim * rimWidth(y, seed + 77 + f); }) {}

    Px at(float x, float y, float px, int ix, int iy) const {
        Px p;
        const float d = edge(y) - x;  // outwards from the print, which lies right of the tear
        p.old = inside(d, px);
        float paper = d;
        if (d > -2 && d < 40) paper = tornRim(p, d, y, rim, seed + 77 + frame, px, ix, iy);
        if (p.old < 1) {
            // Lit from the upper right: the sheet's shadow falls left, onto the new view.
            const float sx = x + 9, sy = y - 12;
            const float shifted = edge(sy) - rim(sy) - sx;
            p.shade = sheetShade(paper, shifted, 0.4f, 8);
        }
        return p;
    }
};

// ---- centre punch: a fist through the sheet from behind; the torn petals fold out ----

struct Centre {
    static constexpr uint32_t kBaseSeed = 0xCE7713u;
    static constexpr int kMaxPetals = 16;
    TearVariant v;
    uint32_t seed;
    int petals;
    static constexpr int kTable = 4096;
    static constexpr float kArc = 300;  // torn detail keeps its size as the hole grows
    int frame;
    float cx, cy, radius;
    std::vector<float> hole;      // hole radius by angle
    std::vector<float> petalOut;  // outer radius of the petals by angle
    std::vector<float> petalT;    // which petal, as index + position across it (0..1)
    float reachMin = 0, reachMax = 0;
    float petalLen[kMaxPetals] = {}, petalShade[kMaxPetals] = {}, petalTip[kMaxPetals] = {};
    RowTable flatEdge{[](float) { return 0.f; }};  // fibres root right at the petal's edge
    TornTable petalTear{0, 0};                      // sideways tear of the petals' sides

    static float radiusOf(int f) {
        static constexpr float r[8] = {55, 140, 255, 390, 540, 700, 860, 1030};
        return r[std::clamp(f, 1, 8) - 1];
    }

    Centre(int f, const TearVariant& variant)
        : v(variant),
          seed(kBaseSeed + variant.seed),
          petals(std::clamp(variant.petals, 3, kMaxPetals)),
          frame(f),
          cx(960 + 5 * jitter(seed, f, 1)),
          cy(540 + 4 * jitter(seed, f, 2)),
          radius(radiusOf(f)),
          hole(kTable + 1),
          petalOut(kTable + 1),
          petalT(kTable + 1) {
        // Petal borders: fixed in the sheet, turned a little each frame by the hand.
        float start[kMaxPetals + 1];
        float sum = 0;
        for (int i = 0; i < petals; ++i) sum += start[i] = 0.45f + 1.1f * unitHash(hash3(i, 0, seed + 1));
        const float turn = 0.35f + 0.025f * f + 0.02f * jitter(seed, f, 3);
        float acc = 0;
        for (int i = 0; i <= petals; ++i) {
            const float w = i < petals ? start[i] : 0;
            start[i] = turn + 2 * kPi * acc / sum;
            acc += w;
        }
        for (int i = 0; i < petals; ++i) {
            const float grow = 0.5f + 0.85f * unitHash(hash3(i, 1, seed + 1));
            petalLen[i] = v.petalLength * std::min(0.45f * radius * grow, 340.f * grow);
            petalTip[i] = 0.25f + 0.5f * unitHash(hash3(i, 2, seed + 1));
            // Each petal bends up towards the viewer and out; lit from the upper left.
            const float phi = 0.5f * (start[i] + start[i + 1]);
            const float nx = 0.6f * std::cos(phi), ny = 0.6f * std::sin(phi), nz = 0.8f;
            const float lambert = std::max(0.f, -0.45f * nx - 0.55f * ny + 0.7f * nz);
            petalShade[i] = 0.5f + 0.55f * lambert;
        }
        // The fist tears the sheet from the middle out to these corners; each
        // shard folds out along the straight line between two of them.
        float cornerX[kMaxPetals + 1], cornerY[kMaxPetals + 1];
        for (int i = 0; i <= petals; ++i) {
            const int c = i % petals;
            const float rho = radius * (1 + 0.13f * (2 * unitHash(hash3(c, 4, seed + 1)) - 1) + 0.02f * jitter(seed, f, 10 + c));
            cornerX[i] = rho * std::cos(start[i]);
            cornerY[i] = rho * std::sin(start[i]);
        }
        const float circumference = 2 * kPi * kArc;
        reachMin = 1e9f;
        for (int k = 0; k <= kTable; ++k) {
            const float th = 2 * kPi * k / kTable;
            const float u = th / (2 * kPi) * circumference;
            // Which shard covers this angle (angles measured from start[0]).
            float a = th;
            while (a < start[0]) a += 2 * kPi;
            int i = 0;
            while (i < petals - 1 && a >= start[i + 1]) ++i;
            const float s = clamp01((a - start[i]) / (start[i + 1] - start[i]));
            // Where the ray meets the fold line of shard i.
            const float ex = cornerX[i + 1] - cornerX[i], ey = cornerY[i + 1] - cornerY[i];
            const float dx = std::cos(th), dy = std::sin(th);
            const float den = dx * ey - dy * ex;
            float r = std::abs(den) > 1e-6f ? (cornerX[i] * ey - cornerY[i] * ex) / den : radius;
            r += 1.5f * noise1(u / 40, seed + 7, static_cast<int>(circumference / 40), false);
            hole[static_cast<size_t>(k)] = std::max(r, 3.f);
            // The shard: torn sides running to an off-centre tip.
            const float tipAt = petalTip[i];
            const float across = s < tipAt ? s / tipAt : (1 - s) / (1 - tipAt);
            const float torn = tornOffset(u * 1.3f + 333 * i, 4 + 0.025f * radius, seed + 31 + i, circumference * 1.3f);
            petalOut[static_cast<size_t>(k)] = hole[static_cast<size_t>(k)] + std::max(0.f, (petalLen[i] + torn) * across);
            petalT[static_cast<size_t>(k)] = static_cast<float>(i) + s;
            reachMin = std::min(reachMin, hole[static_cast<size_t>(k)]);
            reachMax = std::max(reachMax, petalOut[static_cast<size_t>(k)]);
        }
        // Read at the radius plus 1000 per petal, out to a little past the petals.
        petalTear = TornTable(seed + 40, 1000.f * static_cast<float>(petals) + reachMax + 100);
    }

    struct Polar {
        float r, theta, hole, out, petal;
    };
    Polar lookup(float r, float th) const {
        th = std::fmod(th, 2 * kPi);
        if (th < 0) th += 2 * kPi;
        const float t = th / (2 * kPi) * kTable;
        const size_t i = std::min(static_cast<size_t>(t), static_cast<size_t>(kTable - 1));
        const float f = t - static_cast<float>(i);
        auto lerp = [&](const std::vector<float>& v) { return v[i] + (v[i + 1] - v[i]) * f; };
        return {r, th, lerp(hole), lerp(petalOut), petalT[i]};
    }
    Polar polar(float x, float y) const {
        const float dx = x - cx, dy = y - cy;
        return lookup(std::sqrt(dx * dx + dy * dy), std::atan2(dy, dx));
    }

    // Outer edge of the petals at (x, y): radius minus the petal's reach,
    // with the sideways tear of the petal's sides.
    float outEdge(float x, float y, float* petal = nullptr) const {
        Polar q = polar(x, y);
        const float jag = petalTear(q.r + 1000 * std::floor(q.petal), 9) / std::max(q.r, 1.f);
        const Polar j = lookup(q.r, q.theta + jag);
        if (petal) *petal = j.petal;
        return q.r - j.out;
    }
    float holeEdge(float x, float y) const {
        const Polar q = polar(x, y);
        return q.r - q.hole;
    }
    // A polar level set is far steeper across an edge that runs out from the
    // centre than its radial difference says; dividing by the gradient turns
    // it into a distance in pixels, so every edge gets the same one-pixel ramp.
    template <class Fn>
    static float distance(Fn&& f, float x, float y, float v, float* along = nullptr) {
        constexpr float h = 0.5f;
        const float gx = (f(x + h, y) - f(x - h, y)) / (2 * h), gy = (f(x, y + h) - f(x, y - h)) / (2 * h);
        const float g = std::hypot(gx, gy);
        // Position along the edge, for the fibres: a pixel per pixel along
        // it, nothing across it.
        if (along) *along = g > 1e-6f ? (x * gy - y * gx) / g : x;
        // Across a shard border the level jumps: there the plain value stands.
        return g > 1e-3f && g < 40 ? v / std::max(g, 1.f) : v;
    }

    Px at(float x, float y, float px, int ix, int iy) const {
        Px p;
        const Polar q = polar(x, y);
        const auto hole = [this](float a, float b) { return holeEdge(a, b); };
        const float dHole = q.r - q.hole;  // > 0: on the sheet
        const float hd = std::abs(dHole) < 12 ? distance(hole, x, y, dHole) : dHole;
        p.old = inside(-hd, px);
        if (q.r > reachMax + 60 || q.r < reachMin - 60) return p;

        // Petals: the back of the sheet, folded out over the print. Their
        // sides run out from the centre, so they are torn sideways.
        if (hd > -2 && q.r < reachMax + 20) {
            float petal = 0;
            const float raw = outEdge(x, y, &petal);
            const auto out = [this](float a, float b) { return outEdge(a, b); };
            float along = 0;
            const float d = std::abs(raw) < 60 ? distance(out, x, y, raw, &along) : raw;  // > 0 beyond the petal
            const int i = std::clamp(static_cast<int>(petal), 0, petals - 1);
            const float len = std::max(-raw + dHole, 1.f);
            const float t = clamp01(dHole / len);
            float tone = petalShade[i] * (0.9f + 0.16f * t);
            tone *= 0.78f + 0.22f * smooth01((dHole - 1) / 5);           // the fold at the base
            tone *= 0.97f + 0.05f * unitHash(hash3(ix, iy, seed + 9));  // paper tooth
            const float on = inside(d, px) * inside(-(hd + 1), px);
            // The torn edge: the paper's white core shows in a thin line...
            const float coreWidth = 1.f + 3.f * clamp01(0.5f + noise1(along / 23, seed + 13, 0, false));
            // Where the petal narrows to its corner the core would fill it:
            // it thins out with the petal instead.
            const float core = 0.75f * (1 - smooth01((-d - coreWidth) / 1.5f)) * smooth01((len - 3) / 10);
            const float red = kBack[0] * tone + (kCore[0] - kBack[0] * tone) * core;
            const float green = kBack[1] * tone + (kCore[1] - kBack[1] * tone) * core;
            const float blue = kBack[2] * tone + (kCore[2] - kBack[2] * tone) * core;
            if (on > 0) p.under(on, red, green, blue);
            // ...and loose fibres stand out of it.
            if (d > -2 && d < 12 && on < 1 && hd > 0) {
                const float hair = fibres(d, along, seed + 11, px, flatEdge);
                if (hair > 0) p.under(hair, kCore[0] * 0.93f, kCore[1] * 0.93f, kCore[2] * 0.93f);
            }
        }
        const float paper = -hd;

        // Shade: inside the hole below the sheet's edge, and on the print
        // below the raised petals.
        const Polar s = polar(x - 12, y - 16);
        const float petalAbove = inside(s.r - s.out, 6) * inside(s.hole - s.r, 6);
        if (dHole < 0) {
            p.shade = std::max(sheetShade(paper, s.hole - s.r, 0.45f, 8), 0.4f * petalAbove);
        } else {
            const float dPetal = q.r - q.out;
            p.shade = dPetal > 0 ? std::max(0.32f * petalAbove, 0.25f * (1 - smooth01(dPetal / 10))) : 0;
        }
        return p;
    }
};

// ---- edge roll: the sheet rolls up from its left edge and travels right ----

struct EdgeRoll {
    static constexpr uint32_t kSeed = 0xE0C011u;
    int frame;
    float contact, radius, slant, freeEdge;
    RowTable axis, radiusAt, freeEdgeAt;

    static float contactOf(int f) {
        const float q = (std::clamp(f, 1, 12) - 1) / 11.f;
        return 18 + (2075 - 18) * std::pow(q, 1.08f) + 5 * jitter(kSeed, f, 1);
    }
    static float radiusOf(int f) { return 14 + 2.0f * std::sqrt(std::max(contactOf(f), 0.f)); }

    EdgeRoll(int f, float travel = 1)
        : frame(f),
          contact(travel * contactOf(f)),
          radius(radiusOf(f)),
          slant(0.03f + 0.012f * jitter(kSeed, f, 2)),
          freeEdge(-0.42f + 0.12f * jitter(kSeed, f, 3)),
          axis([this](float y) {
              return contact + slant * (y - 540) + 6 * noise1(y / 260, kSeed + 4, 0, false) + 2.5f * jitter(kSeed, frame, 5);
          }),
          radiusAt([this](float y) {
              return radius * (1 + 0.06f * (y / kH - 0.5f) + 0.045f * noise1(y / 300, kSeed + 6, 0, false));
          }),
          freeEdgeAt([this](float y) { return freeEdge + 0.05f * noise1(y / 180, kSeed + 10, 0, false); }) {}

    Px at(float x, float y, float px, int ix, int iy) const {
        Px p;
        const float c = axis(y), R = radiusAt(y);
        const float dx = x - c;
        p.old = inside(-dx, px);
        if (dx < -R - 40 && dx < -80) return p;  // bare new view
        if (std::abs(dx) < R + px) {
            const float nx = std::clamp(dx / R, -1.f, 1.f), nz = std::sqrt(std::max(0.f, 1 - nx * nx));
            const float lambert = std::max(0.f, -0.55f * nx + 0.8f * nz);
            float tone = 0.3f + 0.72f * lambert + 0.1f * std::pow(lambert, 12.f);
            // Hand-rolled: wrinkles run round the roll.
            tone *= 1 + 0.06f * (2 * valueNoise(x / 70 + 3 * nx, y / 34, 0x7fff, 0x7fff, kSeed + 8) - 1) +
                    0.03f * (2 * valueNoise(x / 20, y / 9, 0x7fff, 0x7fff, kSeed + 9) - 1);
            // The free end of the outer layer, and its small step.
            const float fe = freeEdgeAt(y);
            const float e = (nx - fe) * R;
            if (e > -2.f && e < 0) tone *= 0.72f;
            else if (e >= 0 && e < 4) tone *= 0.85f + 0.15f * e / 4;
            tone *= 0.97f + 0.05f * unitHash(hash3(ix, iy, kSeed + 11));
            const float on = inside(std::abs(dx) - R, px);
            if (on > 0) p.under(on, kBack[0] * tone, kBack[1] * tone, kBack[2] * tone);
        }
        // The roll's shade: its shadow on the flat sheet to the right, and a
        // contact darkening on both sides.
        const float sx = x - 17, sy = y - 9;
        const float sd = std::abs(sx - axis(sy)) - radiusAt(sy);
        const float cast = 0.42f * smooth01(0.5f - sd / 18);
        if (dx > R) p.shade = std::max(cast, 0.38f * (1 - smooth01((dx - R) / (0.3f * R + 6))));
        else if (dx < -R) p.shade = 0.3f * (1 - smooth01((-R - dx) / 14));
        return p;
    }
};

// Two rolls from the middle out, each travelling half the width.
struct RollSplit {
    EdgeRoll roll;
    explicit RollSplit(int f) : roll(f, 0.5f) {}
    Px at(float x, float y, float px, int ix, int iy) const { return roll.at(std::abs(x - 0.5f * kW), y, px, ix, iy); }
};

template <class Scene>
FramePair render(const Scene& scene, const Options& options) {
    const int shrink = std::clamp(options.shrink, 0, 8);
    const int w = std::max(1, kFrameWidth >> shrink), h = std::max(1, kFrameHeight >> shrink);
    const float px = kW / static_cast<float>(w);
    FramePair out;
    out.sheet = {w, h, 4, std::vector<uint8_t>(static_cast<size_t>(w) * h * 4, 0)};
    out.matte = {w, h, 3, std::vector<uint8_t>(static_cast<size_t>(w) * h * 3, 0)};
    auto byte = [](float v) { return static_cast<uint8_t>(clamp01(v) * 255 + 0.5f); };
    forRows(h, [&](int y) {
        uint8_t* sheet = &out.sheet.pixels[static_cast<size_t>(y) * w * 4];
        uint8_t* matte = &out.matte.pixels[static_cast<size_t>(y) * w * 3];
        for (int x = 0; x < w; ++x) {
            const Px p = scene.at((x + 0.5f) * px, (y + 0.5f) * px, px, x, y);
            matte[3 * x] = matte[3 * x + 1] = byte(p.old);
            matte[3 * x + 2] = byte(p.shade);
            const uint8_t a = byte(p.a);
            if (a == 0) continue;
            sheet[4 * x] = byte(p.r / p.a);
            sheet[4 * x + 1] = byte(p.g / p.a);
            sheet[4 * x + 2] = byte(p.b / p.a);
            sheet[4 * x + 3] = a;
        }
    });
    return out;
}

}  // namespace

const std::vector<TransitionStyle>& transitionStyles() {
    static const std::vector<TransitionStyle> styles = {
        {"curtain", 6}, {"edgewipe", 8}, {"center", 8}, {"edgerollfree", 12}};
    return styles;
}

FramePair drawTransitionFrame(int style, int frame, const Options& options) {
    return drawTearFrame(style, TearVariant{}, frame, options);
}

FramePair drawTearFrame(int style, const TearVariant& variant, int frame, const Options& options) {
    switch (style) {
        case kCurtainStyle: return render(Curtain(frame, variant), options);
        case kEdgeWipeStyle: return render(EdgeWipe(frame, variant), options);
        case kCentreStyle: return render(Centre(frame, variant), options);
        default:
            if (variant.split) return render(RollSplit(frame), options);
            return render(EdgeRoll(frame), options);
    }
}

}  // namespace resgen
