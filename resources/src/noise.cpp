/*
 * Supplies the seeded noise and the wrapping blur for generated textures. Value noise blends
 * hashed lattice corners, either hashed on each call or read from a table filled once, and the
 * fractal sums stack octaves of it. Cellular noise stores one jittered point per cell and scans
 * the neighbouring cells for each query. The blur runs box passes along rows, then columns. Both
 * paths of the value noise must use the same hashes and octave seeds, or their results drift
 * apart.
 */
#include "noise.h"

#include <cmath>

namespace resgen {

namespace {
// Per thread: a job worker runs its row loops serially.
thread_local unsigned g_threads = 0;
}  // namespace

// Zero means no count was set on this thread. hardware_concurrency may itself return 0 when it
// can't tell, hence the floor of 1.
unsigned workerThreads() {
    unsigned n = g_threads;
    if (n == 0) n = std::max(1u, std::thread::hardware_concurrency());
    return n;
}

void setWorkerThreads(unsigned n) { g_threads = n; }

double Rng::normal() {
    double u1 = uniform();
    // uniform() can return exactly 0, whose logarithm is minus infinity.
    if (u1 < 1e-300) u1 = 1e-300;
    const double u2 = uniform();
    return std::sqrt(-2.0 * std::log(u1)) * std::cos(6.283185307179586 * u2);
}

namespace {
// Fits the lattice interface of valueNoiseWith without storage: the "row" is a partly finished
// hash that already contains the seed.
struct HashedValues {
    uint32_t seed;
    uint32_t row(int j) const { return hashRow(j, seed); }
    float at(uint32_t row, int i) const { return unitHash(hashCell(i, row)); }
};
}  // namespace

float valueNoise(float x, float y, int periodX, int periodY, uint32_t seed) {
    return valueNoiseWith(x, y, periodX, periodY, HashedValues{seed});
}

ValueLattice::ValueLattice(int periodX, int periodY, uint32_t seed)
    : periodX_(periodX), periodY_(periodY), values_(static_cast<size_t>(periodX) * static_cast<size_t>(periodY)) {
    for (int j = 0; j < periodY; ++j)
        for (int i = 0; i < periodX; ++i)
            values_[static_cast<size_t>(j) * static_cast<size_t>(periodX) + static_cast<size_t>(i)] =
                unitHash(hash3(i, j, seed));
}

namespace {
uint32_t octaveSeed(uint32_t seed, int o) { return seed + 1013u * static_cast<uint32_t>(o); }
}  // namespace

float fbm(float u, float v, int cellsX, int cellsY, int octaves, float gain, uint32_t seed) {
    return fbmWith(cellsX, cellsY, octaves, gain,
                   [&](int o, int cx, int cy) { return valueNoise(u * cx, v * cy, cx, cy, octaveSeed(seed, o)); });
}

FbmTile::FbmTile(int cellsX, int cellsY, int octaves, float gain, uint32_t seed)
    : cellsX_(cellsX), cellsY_(cellsY), gain_(gain) {
    // The shift matches the doubling in fbmWith: 4 cells become 4, 8, 16. Each octave's table is
    // four times the size of the one before.
    for (int o = 0; o < octaves; ++o) octaves_.emplace_back(cellsX << o, cellsY << o, octaveSeed(seed, o));
}

CellLattice::CellLattice(int cellsX, int cellsY, uint32_t seed, float jitter)
    : cellsX_(std::max(1, cellsX)), cellsY_(std::max(1, cellsY)) {
    const size_t n = static_cast<size_t>(cellsX_) * cellsY_;
    px_.resize(n);
    py_.resize(n);
    id_.resize(n);
    // Centres the jitter range in the cell: 0.85 gives offsets from 0.075 up to 0.925, and 0 puts
    // every point in the middle.
    const float lo = 0.5f - 0.5f * jitter;
    for (int j = 0; j < cellsY_; ++j) {
        for (int i = 0; i < cellsX_; ++i) {
            const size_t k = static_cast<size_t>(j) * cellsX_ + i;
            const uint32_t h = hash3(i, j, seed);
            id_[k] = h;
            px_[k] = lo + jitter * unitHash(h);
            // Hashed again so that the y offset doesn't simply repeat the x offset.
            py_[k] = lo + jitter * unitHash(hash32(h ^ 0x5bd1e995U));
        }
    }
}

Cell CellLattice::at(float x, float y) const {
    const int ci = static_cast<int>(std::floor(x)), cj = static_cast<int>(std::floor(y));
    float d1 = 1e30f, d2 = 1e30f;
    float p1x = 0, p1y = 0, p2x = 0, p2y = 0;
    uint32_t id1 = 0, id2 = 0;
    for (int dj = -1; dj <= 1; ++dj) {
        const int j = cj + dj;
        const size_t row = static_cast<size_t>(wrapIndex(j, cellsY_)) * cellsX_;
        for (int di = -1; di <= 1; ++di) {
            const int i = ci + di;
            const size_t k = row + wrapIndex(i, cellsX_);
            // The position uses the unwrapped i and j while the lookup is wrapped, so distances
            // stay continuous across the tile edge.
            const float px = i + px_[k], py = j + py_[k];
            const float dx = px - x, dy = py - y;
            const float d = dx * dx + dy * dy;
            if (d < d1) {
                // The old nearest point moves down to second place before it is overwritten.
                d2 = d1; p2x = p1x; p2y = p1y; id2 = id1;
                d1 = d; p1x = px; p1y = py; id1 = id_[k];
            } else if (d < d2) {
                d2 = d; p2x = px; p2y = py; id2 = id_[k];
            }
        }
    }
    Cell c;
    c.f1 = std::sqrt(d1);
    c.f2 = std::sqrt(d2);
    c.id = id1;
    c.id2 = id2;
    const float ex = p1x - p2x, ey = p1y - p2y;
    const float el = std::sqrt(ex * ex + ey * ey);
    // Two points at the same spot have no direction between them; the normal and edge then stay 0.
    if (el > 0) {
        c.nx = ex / el;
        c.ny = ey / el;
        // Projects the offset from the midpoint onto the normal. With the nearest point at (0, 0),
        // the second at (2, 0) and the query at (0.5, 0), the normal is (-1, 0) and edge is 0.5.
        c.edge = (x - 0.5f * (p1x + p2x)) * c.nx + (y - 0.5f * (p1y + p2y)) * c.ny;
    }
    return c;
}

namespace {

// One wrapping box pass over a line of n values with the given stride.
void boxLine(float* line, int n, int stride, int r, std::vector<float>& tmp) {
    tmp.resize(n);
    // The line is overwritten in place, but the sliding window still needs the original values.
    for (int i = 0; i < n; ++i) tmp[i] = line[static_cast<size_t>(i) * stride];
    double sum = 0;
    for (int k = -r; k <= r; ++k) sum += tmp[wrapIndex(k, n)];
    const double inv = 1.0 / (2 * r + 1);
    for (int i = 0; i < n; ++i) {
        line[static_cast<size_t>(i) * stride] = static_cast<float>(sum * inv);
        // Slides the window one step. With n = 4 and r = 1, step 0 adds sample 2 and drops sample
        // 3, the wrapped left neighbour.
        sum += tmp[wrapIndex(i + r + 1, n)] - tmp[wrapIndex(i - r, n)];
    }
}

// Box radii whose three passes approximate a Gaussian of this sigma.
int boxRadius(float sigma) {
    // A box of width w has variance (w * w - 1) / 12, and three passes add up to sigma squared.
    // Sigma 2 gives w = 4.12 and radius 2; sigma 0.5 rounds to radius 0, which means no blur.
    const double w = std::sqrt(12.0 * sigma * sigma / 3.0 + 1.0);
    return std::max(0, static_cast<int>(std::lround((w - 1) / 2)));
}

void blurAxis(Field& f, float sigma, bool alongX) {
    const int r = boxRadius(sigma);
    if (r <= 0) return;
    const int lines = alongX ? f.h : f.w;
    forRows(lines, [&](int l) {
        // Local to each line, since lines may run on different threads.
        std::vector<float> tmp;
        float* start = alongX ? &f.v[static_cast<size_t>(l) * f.w] : &f.v[l];
        const int n = alongX ? f.w : f.h;
        const int stride = alongX ? 1 : f.w;
        for (int pass = 0; pass < 3; ++pass) boxLine(start, n, stride, r, tmp);
    });
}

}  // namespace

void blurWrap(Field& f, float sigma) {
    blurAxis(f, sigma, true);
    blurAxis(f, sigma, false);
}

void blurWrapX(Field& f, float sigma) { blurAxis(f, sigma, true); }

}  // namespace resgen
