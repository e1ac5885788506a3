// Crumpled paper: creases along the zero lines of warped gradient noise.
// |n| folds the sheet sharply where n crosses zero and leaves it gently
// curved elsewhere; those zero lines wander, and the networks of several
// octaves cross and end in one another, so creases run and branch the way
// crushed paper's do.
#include "crumple.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "noise.h"
#include "paint.h"

namespace resgen {
namespace {

constexpr float kPi = 3.14159265f;

struct GradTable {
    std::array<float, 256> x{}, y{};
    GradTable() {
        for (int i = 0; i < 256; ++i) {
            const float a = 2 * kPi * (static_cast<float>(i) + 0.5f) / 256.f;
            x[static_cast<size_t>(i)] = std::cos(a);
            y[static_cast<size_t>(i)] = std::sin(a);
        }
    }
};
const GradTable& grads() {
    static const GradTable t;
    return t;
}

// Where a point falls on a lattice of px x py cells: its cell's corners
// (wrapped), its place inside the cell and the faded weights. Shared by
// every noise evaluated at the same point.
struct LatticePoint {
    int i0, i1, j0, j1;
    float dx, dy, sx, sy;
};
LatticePoint latticePoint(float x, float y, int px, int py) {
    const float fx = std::floor(x), fy = std::floor(y);
    LatticePoint q;
    q.i0 = wrapIndex(static_cast<int>(fx), px), q.j0 = wrapIndex(static_cast<int>(fy), py);
    q.i1 = q.i0 + 1 == px ? 0 : q.i0 + 1, q.j1 = q.j0 + 1 == py ? 0 : q.j0 + 1;
    q.dx = x - fx, q.dy = y - fy;
    q.sx = noiseFade(q.dx), q.sy = noiseFade(q.dy);
    return q;
}

// The gradient noise formula at a lattice point: lattice.row(j) picks row j,
// lattice.at(row, i) is the gradient index at column i (hashed on the spot
// or read from a table).
template <class Lattice>
float gradientAt(const LatticePoint& q, const Lattice& lattice) {
    const GradTable& g = grads();
    const auto r0 = lattice.row(q.j0), r1 = lattice.row(q.j1);
    auto dot = [&](auto row, int i, float ox, float oy) {
        const uint32_t h = lattice.at(row, i);
        return g.x[h] * ox + g.y[h] * oy;
    };
    const float dx = q.dx, dy = q.dy;
    const float n00 = dot(r0, q.i0, dx, dy), n10 = dot(r0, q.i1, dx - 1, dy);
    const float n01 = dot(r1, q.i0, dx, dy - 1), n11 = dot(r1, q.i1, dx - 1, dy - 1);
    const float a = n00 + (n10 - n00) * q.sx, b = n01 + (n11 - n01) * q.sx;
    return 1.4f * (a + (b - a) * q.sy);
}

// Gradient indices hashed on the spot.
struct HashedGradients {
    uint32_t seed;
    uint32_t row(int j) const { return hashRow(j, seed); }
    uint32_t at(uint32_t row, int i) const { return hashCell(i, row) & 255u; }
};

// gradientNoise for one period and seed with its corners' gradients looked
// up once: the crumpling evaluates a few dozen of these at every texel.
class GradientLattice {
public:
    GradientLattice(int px, int py, uint32_t seed)
        : px_(px), py_(py), index_(static_cast<size_t>(px) * static_cast<size_t>(py)) {
        const HashedGradients hashed{seed};
        for (int j = 0; j < py; ++j)
            for (int i = 0; i < px; ++i) index_[slot(i, j)] = static_cast<uint8_t>(hashed.at(hashed.row(j), i));
    }
    float at(float x, float y) const { return gradientAt(latticePoint(x, y, px_, py_), *this); }
    float at(const LatticePoint& q) const { return gradientAt(q, *this); }
    const uint8_t* row(int j) const { return &index_[slot(0, j)]; }
    uint32_t at(const uint8_t* row, int i) const { return row[i]; }

private:
    size_t slot(int i, int j) const { return static_cast<size_t>(j) * static_cast<size_t>(px_) + static_cast<size_t>(i); }
    int px_, py_;
    std::vector<uint8_t> index_;
};

// Smooth fractal gradient noise over a tile, u, v in [0, 1).
class TileFbm {
public:
    TileFbm(int cellsX, int cellsY, int octaves, uint32_t seed) : cellsX_(cellsX), cellsY_(cellsY) {
        for (int o = 0; o < octaves; ++o) octaves_.emplace_back(cellsX << o, cellsY << o, seed + 31u * o);
    }
    float at(float u, float v) const {
        return fbmWith(cellsX_, cellsY_, static_cast<int>(octaves_.size()), 0.5f,
                       [&](int o, int c, int d) { return octaves_[static_cast<size_t>(o)].at(u * c, v * d); });
    }

private:
    int cellsX_, cellsY_;
    std::vector<GradientLattice> octaves_;
};

// Curvature of the surface (divergence of the slopes), softened a little.
Field curvatureOf(const Field& gx, const Field& gy) {
    Field c(gx.w, gx.h);
    forRows(gx.h, [&](int y) {
        for (int x = 0; x < gx.w; ++x)
            c.at(x, y) = 0.5f * (gx.wrap(x + 1, y) - gx.wrap(x - 1, y) + gy.wrap(x, y + 1) - gy.wrap(x, y - 1));
    });
    blurWrap(c, 0.8f);
    return c;
}

}  // namespace

float gradientNoise(float x, float y, int px, int py, uint32_t seed) {
    return gradientAt(latticePoint(x, y, px, py), HashedGradients{seed});
}

void crumpleSlopes(int w, int hgt, const CrumpleRecipe& r, Field& gx, Field& gy) {
    Field h(w, hgt);
    // Cells in proportion to the sides keep creases the same size both ways.
    const int cx = std::max(1, r.cells);
    const int cy = std::max(1, static_cast<int>(std::lround(static_cast<float>(cx) * hgt / w)));
    const float n = static_cast<float>(w);
    // Heights in texels: an octave of c cells over n texels has creases
    // n / c apart, so amp * n / c keeps its slopes at amp.
    const TileFbm warpU(cx, cy, 3, r.seed + 1), warpV(cx, cy, 3, r.seed + 2);
    const TileFbm undulation(2, std::max(1, cy * 2 / cx), 2, r.seed + 3);
    struct Octave {
        GradientLattice wanderU, wanderV, valley, ridge;
    };
    std::vector<Octave> octaves;
    for (int o = 0; o < r.octaves; ++o) {
        const int ox = cx << o, oy = cy << o;
        const int hx = std::max(1, ox / 2), hy = std::max(1, oy / 2);
        octaves.push_back({{hx, hy, r.seed + 101 + o}, {hx, hy, r.seed + 151 + o}, {ox, oy, r.seed + 11 + o},
                           {ox, oy, r.seed + 61 + o}});
    }
    forRows(hgt, [&](int y) {
        for (int x = 0; x < w; ++x) {
            const float u = (x + 0.5f) / w, v = (y + 0.5f) / hgt;
            // Crease lines bend: the whole network is warped...
            const float wu = u + r.warp / cx * warpU.at(u, v);
            const float wv = v + r.warp / cy * warpV.at(u, v);
            float height = 0, slope = 1;
            for (int o = 0; o < r.octaves; ++o) {
                const Octave& k = octaves[static_cast<size_t>(o)];
                const int ox = cx << o, oy = cy << o;
                // ...and each finer network wanders on its own.
                const int hx = std::max(1, ox / 2), hy = std::max(1, oy / 2);
                const LatticePoint wander = latticePoint(wu * hx, wv * hy, hx, hy);
                const float ou = wu + 0.12f / ox * k.wanderU.at(wander);
                const float ov = wv + 0.12f / oy * k.wanderV.at(wander);
                const LatticePoint crease = latticePoint(ou * ox, ov * oy, ox, oy);
                const float valley = std::abs(k.valley.at(crease));
                const float ridge = std::abs(k.ridge.at(crease));
                float amp = slope * n / static_cast<float>(ox);
                if (o == 0) amp *= 1 - 0.6f * r.flatten;
                height += amp * ((1 - r.ridges) * valley - r.ridges * ridge);
                slope *= r.gain;
            }
            if (r.undulation > 0) height += r.undulation * n * 0.5f * undulation.at(u, v);
            h.at(x, y) = height;
        }
    });
    slopesOf(h, gx, gy);
    double sum = 0;
    for (size_t i = 0; i < gx.v.size(); ++i) sum += gx.v[i] * gx.v[i] + gy.v[i] * gy.v[i];
    const float k = sum > 0 ? static_cast<float>(1.0 / std::sqrt(sum / static_cast<double>(gx.v.size()))) : 0.f;
    for (size_t i = 0; i < gx.v.size(); ++i) {
        gx.v[i] *= k;
        gy.v[i] *= k;
    }
    // The big creases of a crushed sheet run nearly straight for a while:
    // paper does not stretch, so it folds along lines.
    Rng rng(r.seed + 7);
    for (int i = 0; i < r.creases; ++i) {
        Crease c;
        c.cx = static_cast<float>(rng.uniform() * w);
        c.cy = static_cast<float>(rng.uniform() * hgt);
        c.angle = static_cast<float>(rng.uniform() * kPi);
        c.halfLength = static_cast<float>(0.45 * n * std::pow(0.2, rng.uniform()));
        c.band = std::max(2.f, static_cast<float>(rng.range(0.08, 0.22)) * c.halfLength);
        const float slope = r.creaseSlope * static_cast<float>(rng.range(0.5, 1.0));
        c.strength = rng.uniform() < 0.5 ? slope : -slope;
        c.soft = std::max(0.75f, 1.5f * n / 1024.f);
        c.curve = 0.06f * static_cast<float>(rng.normal());
        addCrease(gx, gy, c);
    }
}

Field lightCrumple(const Field& gx, const Field& gy, float slopeRms, float sheen) {
    const Field curve = curvatureOf(gx, gy);
    auto unit = [](float x, float y, float z, float out[3]) {
        const float l = 1.f / std::sqrt(x * x + y * y + z * z);
        out[0] = x * l;
        out[1] = y * l;
        out[2] = z * l;
    };
    float key[3], fill[3], half[3];
    unit(-0.62f, -0.48f, 0.62f, key);
    unit(0.55f, -0.55f, 0.62f, fill);
    unit(key[0], key[1], key[2] + 1.f, half);
    // Valleys hold shadow, ridges catch a line of light; scaled to the
    // curvature typical of this slope field.
    double cs = 0;
    for (float c : curve.v) cs += c * c;
    const float cRms = static_cast<float>(std::sqrt(cs / std::max<size_t>(1, curve.v.size()))) + 1e-6f;
    Field out(gx.w, gx.h);
    forRows(gx.h, [&](int y) {
        for (int x = 0; x < gx.w; ++x) {
            const float a = gx.at(x, y) * slopeRms, b = gy.at(x, y) * slopeRms;
            const float l = 1.f / std::sqrt(1 + a * a + b * b);
            const float nx = -a * l, ny = -b * l, nz = l;
            const float d = std::max(0.f, nx * key[0] + ny * key[1] + nz * key[2]);
            const float f = std::max(0.f, nx * fill[0] + ny * fill[1] + nz * fill[2]);
            const float s = std::pow(std::max(0.f, nx * half[0] + ny * half[1] + nz * half[2]), 28.f);
            const float c = std::clamp(curve.at(x, y) / cRms, -4.f, 4.f);
            const float cavity = c > 0 ? 0.08f * c : 0.035f * c;
            out.at(x, y) = d + 0.6f * f + sheen * s - cavity * slopeRms;
        }
    });
    return out;
}

}  // namespace resgen
