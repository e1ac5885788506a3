#pragma once
// Seeded randomness and periodic noise. Everything here is a pure function of
// its inputs and seeds, so the generated files are the same on every run;
// the periodic variants wrap after a whole number of lattice cells, which is
// what makes the tiles seamless.

#include <cmath>
#include <cstdint>
#include <vector>

#include "field.h"

namespace resgen {

inline uint32_t hash32(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

// hash3 in two steps, so a lattice row's part is hashed once for its cells.
inline uint32_t hashRow(int32_t y, uint32_t seed) { return hash32(static_cast<uint32_t>(y) * 0xd8163841U ^ seed); }
inline uint32_t hashCell(int32_t x, uint32_t row) { return hash32(static_cast<uint32_t>(x) * 0x8da6b343U ^ row); }

inline uint32_t hash3(int32_t x, int32_t y, uint32_t seed) { return hashCell(x, hashRow(y, seed)); }

// Uniform in [0, 1).
inline float unitHash(uint32_t h) { return static_cast<float>(h >> 8) * (1.0f / 16777216.0f); }

inline int wrapIndex(int i, int period) {
    // Lattice indices are nearly always within a period of the tile: no division then.
    if (i >= 0) return i < period ? i : i - period < period ? i - period : i % period;
    return i >= -period ? i + period : ((i % period) + period) % period;
}

// Quintic fade of the fractional lattice position.
inline float noiseFade(float t) { return t * t * t * (t * (t * 6 - 15) + 10); }

// Small deterministic generator (splitmix64).
class Rng {
public:
    explicit Rng(uint64_t seed) : state_(seed * 0x9e3779b97f4a7c15ULL + 0x632be59bd9b4e019ULL) {}
    uint64_t next() {
        uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    // Uniform in [0, 1).
    double uniform() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }
    double range(double lo, double hi) { return lo + (hi - lo) * uniform(); }
    // Standard normal (Box-Muller).
    double normal();

private:
    uint64_t state_;
};

// Value noise in [0, 1] on a lattice that repeats every (periodX, periodY)
// cells; x and y are in lattice units. Quintic fade, so it is smooth.
float valueNoise(float x, float y, int periodX, int periodY, uint32_t seed);

// The value noise formula over a lattice of corner values: lattice.row(j)
// picks row j, lattice.at(row, i) is the value at column i; indices come
// wrapped. The values are hashed on the spot or read from a table.
template <class Lattice>
inline float valueNoiseWith(float x, float y, int periodX, int periodY, const Lattice& lattice) {
    const float fx = std::floor(x), fy = std::floor(y);
    const int i0 = wrapIndex(static_cast<int>(fx), periodX), j0 = wrapIndex(static_cast<int>(fy), periodY);
    const int i1 = i0 + 1 == periodX ? 0 : i0 + 1, j1 = j0 + 1 == periodY ? 0 : j0 + 1;
    const auto r0 = lattice.row(j0), r1 = lattice.row(j1);
    const float a = lattice.at(r0, i0), b = lattice.at(r0, i1);
    const float c = lattice.at(r1, i0), d = lattice.at(r1, i1);
    const float tx = noiseFade(x - fx), ty = noiseFade(y - fy);
    return (a + (b - a) * tx) * (1 - ty) + (c + (d - c) * tx) * ty;
}

// valueNoise for one period and seed, its lattice values made once: for
// fields that evaluate it at every texel.
class ValueLattice {
public:
    ValueLattice(int periodX, int periodY, uint32_t seed);
    float at(float x, float y) const { return valueNoiseWith(x, y, periodX_, periodY_, *this); }
    const float* row(int j) const { return &values_[static_cast<size_t>(j) * static_cast<size_t>(periodX_)]; }
    float at(const float* row, int i) const { return row[i]; }

private:
    int periodX_, periodY_;
    std::vector<float> values_;
};

// The fractal sum of fbm, octave(o, cx, cy) giving octave o's noise with
// cx x cy cells.
template <class Octave>
inline float fbmWith(int cellsX, int cellsY, int octaves, float gain, Octave&& octave) {
    float sum = 0, amp = 1, norm = 0;
    int cx = cellsX, cy = cellsY;
    for (int o = 0; o < octaves; ++o) {
        sum += amp * octave(o, cx, cy);
        norm += amp;
        amp *= gain;
        cx *= 2;
        cy *= 2;
    }
    return sum / norm;
}

// Fractal sum of valueNoise over a tile: u, v in [0, 1) tile units, the
// first octave has cellsX x cellsY cells, each further octave doubles both
// (so every octave still wraps at the tile edge). Result roughly in [0, 1].
float fbm(float u, float v, int cellsX, int cellsY, int octaves, float gain, uint32_t seed);

// fbm over one tile with every octave's lattice made once; at(u, v) equals
// fbm(u, v, ...) with the same arguments.
class FbmTile {
public:
    FbmTile(int cellsX, int cellsY, int octaves, float gain, uint32_t seed);
    float at(float u, float v) const {
        return fbmWith(cellsX_, cellsY_, static_cast<int>(octaves_.size()), gain_,
                       [&](int o, int cx, int cy) { return octaves_[static_cast<size_t>(o)].at(u * cx, v * cy); });
    }

private:
    int cellsX_, cellsY_;
    float gain_;
    std::vector<ValueLattice> octaves_;
};

// Cellular (Worley) noise: one jittered feature point per lattice cell,
// cellsX x cellsY cells that wrap. Points are made once, so a query is a
// 3 x 3 neighbourhood scan. Distances are in cell units.
struct Cell {
    float f1 = 0, f2 = 0;        // nearest and second nearest feature distances
    uint32_t id = 0, id2 = 0;    // hashes of the nearest and second nearest features
    float nx = 0, ny = 0;        // unit vector from the second nearest feature towards the nearest
    float edge = 0;              // distance to the border between the two cells
};
class CellLattice {
public:
    CellLattice(int cellsX, int cellsY, uint32_t seed, float jitter = 0.85f);
    // x, y in cell units (any value; the lattice wraps).
    Cell at(float x, float y) const;
    // u, v in tile units [0, 1).
    Cell atUv(float u, float v) const { return at(u * cellsX_, v * cellsY_); }
    int cellsX() const { return cellsX_; }
    int cellsY() const { return cellsY_; }

private:
    int cellsX_, cellsY_;
    std::vector<float> px_, py_;   // feature position inside its cell
    std::vector<uint32_t> id_;
};

// Gaussian-like blur that wraps at the edges (three box passes per axis).
void blurWrap(Field& f, float sigma);
// Blur along x only (streaks, fibre direction).
void blurWrapX(Field& f, float sigma);

// Runs fn(y) for every row 0..rows-1 on a few threads. Rows must be independent.
template <class Fn>
void forRows(int rows, Fn&& fn);

}  // namespace resgen

#include "noise_rows.h"
