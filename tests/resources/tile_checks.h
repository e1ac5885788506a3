#pragma once
// Shared checks on decoded grey tiles.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace tilecheck {

struct Grey {
    int w = 0, h = 0;
    std::vector<uint8_t> p;
    int at(int x, int y) const { return p[static_cast<size_t>(y) * w + x]; }
};

inline double mean(const Grey& g) {
    double s = 0;
    for (uint8_t v : g.p) s += v;
    return g.p.empty() ? 0 : s / g.p.size();
}

inline double stdDev(const Grey& g) {
    const double m = mean(g);
    double s = 0;
    for (uint8_t v : g.p) s += (v - m) * (v - m);
    return g.p.empty() ? 0 : std::sqrt(s / g.p.size());
}

// Mean |difference| between column a and column b (wrapping indices).
inline double columnStep(const Grey& g, int a, int b) {
    double s = 0;
    for (int y = 0; y < g.h; ++y) s += std::abs(g.at(a, y) - g.at(b, y));
    return s / g.h;
}
inline double rowStep(const Grey& g, int a, int b) {
    double s = 0;
    for (int x = 0; x < g.w; ++x) s += std::abs(g.at(x, a) - g.at(x, b));
    return s / g.w;
}

// How much bigger the step across the wrap-around edge is than the steps
// between neighbouring interior columns / rows: the edge step over the 90th
// percentile of the interior ones (a percentile, so that woven patterns,
// whose thread borders are all steep steps, compare like with like).
// Around 1 or below = seamless.
struct SeamRatio {
    double columns = 0, rows = 0;
};
inline double percentile90(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[static_cast<size_t>(0.9 * (v.size() - 1))];
}
inline SeamRatio seamRatio(const Grey& g) {
    std::vector<double> ic, ir;
    for (int x = 1; x < g.w; ++x) ic.push_back(columnStep(g, x - 1, x));
    for (int y = 1; y < g.h; ++y) ir.push_back(rowStep(g, y - 1, y));
    SeamRatio r;
    r.columns = columnStep(g, g.w - 1, 0) / std::max(percentile90(ic), 1e-3);
    r.rows = rowStep(g, g.h - 1, 0) / std::max(percentile90(ir), 1e-3);
    return r;
}

// Block averages of f x f texels: a seam in the broad tones of a tile hides
// among fine grain at full size and shows after this.
inline Grey shrink(const Grey& g, int f) {
    Grey s;
    s.w = g.w / f;
    s.h = g.h / f;
    s.p.resize(static_cast<size_t>(s.w) * s.h);
    for (int y = 0; y < s.h; ++y)
        for (int x = 0; x < s.w; ++x) {
            int sum = 0;
            for (int j = 0; j < f; ++j)
                for (int i = 0; i < f; ++i) sum += g.at(x * f + i, y * f + j);
            s.p[static_cast<size_t>(y) * s.w + x] = static_cast<uint8_t>(sum / (f * f));
        }
    return s;
}

// The worse of the seam ratios at full size and at 1/4 size.
inline SeamRatio worstSeam(const Grey& g) {
    const SeamRatio a = seamRatio(g);
    if (g.w < 64 || g.h < 64) return a;
    const SeamRatio b = seamRatio(shrink(g, 4));
    return {std::max(a.columns, b.columns), std::max(a.rows, b.rows)};
}

// Share of 16 x 16 windows where the picture has no relief of its own: the
// brightness gradients there (Sobel, weighted by their strength) all point
// one way, or there are hardly any. A flat facet with one crease line
// through it is such a window; crumpled paper, curved everywhere, has few.
inline double flatWindowShare(const Grey& g) {
    constexpr int kWin = 16;
    auto px = [&](int x, int y) { return g.at((x + g.w) % g.w, (y + g.h) % g.h); };
    size_t windows = 0, flat = 0;
    for (int wy = 0; wy + kWin <= g.h; wy += kWin) {
        for (int wx = 0; wx + kWin <= g.w; wx += kWin) {
            double sx = 0, sy = 0, sm = 0;
            for (int y = wy; y < wy + kWin; ++y)
                for (int x = wx; x < wx + kWin; ++x) {
                    const double gx = 2.0 * (px(x + 1, y) - px(x - 1, y)) + px(x + 1, y - 1) - px(x - 1, y - 1) +
                                      px(x + 1, y + 1) - px(x - 1, y + 1);
                    const double gy = 2.0 * (px(x, y + 1) - px(x, y - 1)) + px(x - 1, y + 1) - px(x - 1, y - 1) +
                                      px(x + 1, y + 1) - px(x + 1, y - 1);
                    sx += gx;
                    sy += gy;
                    sm += std::hypot(gx, gy);
                }
            ++windows;
            // Circular variance of the gradient direction, 0 when all agree.
            const bool faint = sm < kWin * kWin;
            const double spread = faint ? 0 : 1 - std::hypot(sx, sy) / sm;
            flat += spread < 0.15;
        }
    }
    return windows ? static_cast<double>(flat) / windows : 1.0;
}

}  // namespace tilecheck
