#pragma once
// Seeded randomness and periodic noise. Everything here is a pure function of
// its inputs and seeds, so the generated files are the same on every run;
// the periodic variants wrap after a whole number of lattice cells, which is
// what makes the tiles seamless.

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

inline uint32_t hash3(int32_t x, int32_t y, uint32_t seed) {
    return hash32(static_cast<uint32_t>(x) * 0x8da6b343U ^ hash32(static_cast<uint32_t>(y) * 0xd8163841U ^ seed));
}

// Uniform in [0, 1).
inline float unitHash(uint32_t h) { return static_cast<float>(h >> 8) * (1.0f / 16777216.0f); }

inline int wrapIndex(int i, int period) { return ((i % period) + period) % period; }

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

// Fractal sum of valueNoise over a tile: u, v in [0, 1) tile units, the
// first octave has cellsX x cellsY cells, each further octave doubles both
// (so every octave still wraps at the tile edge). Result roughly in [0, 1].
float fbm(float u, float v, int cellsX, int cellsY, int octaves, float gain, uint32_t seed);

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
