// A run of wide flat ramps measured at points of the tile and laid at once.
#include "tile_fold.h"

#include <algorithm>
#include <cmath>

namespace sl {
namespace {

constexpr int kPoints = FoldRun::kGrid * FoldRun::kGrid;
constexpr int kMids = FoldRun::kMiddles * FoldRun::kMiddles;
// How far the run's interpolation may miss its middles, in what it leaves
// and lays together: a small fraction of a level.
constexpr float kFoldMiss = 0.05f / 255.0f;

// Where a tile offset falls among the nine values: its quarter and its
// place across it.
struct Along {
  int a;
  float f;
};
constexpr Along kGridAlong[FoldRun::kGrid] = {{0, 0.0f}, {0, 0.5f}, {1, 0.0f}, {1, 0.5f}, {1, 1.0f}};
constexpr Along kMidAlong[FoldRun::kMiddles] = {{0, 0.25f}, {0, 0.75f}, {1, 0.25f}, {1, 0.75f}};

// rampBetween's steps (tile_ramp.cpp): the quarter's corners at fx, fy.
inline float between(const float (&q)[3][3], const Along& x, const Along& y) {
  const float q00 = q[y.a][x.a], q10 = q[y.a][x.a + 1], q01 = q[y.a + 1][x.a], q11 = q[y.a + 1][x.a + 1];
  const float top = q00 + (q10 - q00) * x.f, bottom = q01 + (q11 - q01) * x.f;
  return top + (bottom - top) * y.f;
}

// One command under those already in the run, at n points of ramp value q.
inline void under(const float* q, int n, const float (&paint)[4], float alpha, float opacity, float* keep,
                  float* const (&laid)[4]) {
  for (int k = 0; k < n; ++k) {
    const float v = std::min(std::max(q[k], 0.0f), 1.0f);
    // blendOnto's ink, in its order.
    const float e = alpha * v * opacity;
    for (int ch = 0; ch < 4; ++ch) laid[ch][k] += keep[k] * paint[ch] * e;
    keep[k] *= 1 - e;
  }
}

}  // namespace

void FoldRun::clear() {
  count_ = 0;
  std::fill(keep_, keep_ + kPoints, 1.0f);
  std::fill(midKeep_, midKeep_ + kMids, 1.0f);
  for (int ch = 0; ch < 4; ++ch) {
    std::fill(laid_[ch], laid_[ch] + kPoints, 0.0f);
    std::fill(midLaid_[ch], midLaid_[ch] + kMids, 0.0f);
  }
}

void FoldRun::add(const float (&q)[3][3], const Shade& col, float opacity) {
  float at[kPoints], mid[kMids];
  for (int y = 0; y < kGrid; ++y)
    for (int x = 0; x < kGrid; ++x) at[y * kGrid + x] = between(q, kGridAlong[x], kGridAlong[y]);
  for (int y = 0; y < kMiddles; ++y)
    for (int x = 0; x < kMiddles; ++x) mid[y * kMiddles + x] = between(q, kMidAlong[x], kMidAlong[y]);
  const float paint[4] = {col.r, col.g, col.b, 1.0f};
  float* const laid[4] = {laid_[0], laid_[1], laid_[2], laid_[3]};
  float* const midLaid[4] = {midLaid_[0], midLaid_[1], midLaid_[2], midLaid_[3]};
  under(at, kPoints, paint, col.a, opacity, keep_, laid);
  under(mid, kMids, paint, col.a, opacity, midKeep_, midLaid);
  ++count_;
}

float FoldRun::showsThrough() const {
  // Interpolated keep lies between the points' own.
  float most = 0;
  for (const float k : keep_) most = k > most ? k : most;
  return most;
}

bool FoldRun::lay(UnderTile& t, int x0, int y0, int x1, int y1) const {
  // The middle of each 4 px square against the mean of its corners: what
  // a pixel's interpolation there would take.
  for (int y = 0; y < kMiddles; ++y) {
    for (int x = 0; x < kMiddles; ++x) {
      const int p = y * kGrid + x, m = y * kMiddles + x;
      const auto mean = [&](const float* v) { return 0.25f * ((v[p] + v[p + 1]) + (v[p + kGrid] + v[p + kGrid + 1])); };
      float miss = std::fabs(mean(keep_) - midKeep_[m]);
      for (int ch = 0; ch < 4; ++ch) miss += std::fabs(mean(laid_[ch]) - midLaid_[ch][m]);
      if (!(miss <= kFoldMiss)) return false;
    }
  }
  for (int y = y0; y < y1; ++y) {
    const int gy = y >> 2;
    const float fy = static_cast<float>(y & 3) * 0.25f;
    // The row's values at the grid's columns, then along the row.
    float rowKeep[kGrid], rowLaid[4][kGrid];
    for (int gx = 0; gx < kGrid; ++gx) {
      const int p = gy * kGrid + gx;
      rowKeep[gx] = keep_[p] + (keep_[p + kGrid] - keep_[p]) * fy;
      for (int ch = 0; ch < 4; ++ch) rowLaid[ch][gx] = laid_[ch][p] + (laid_[ch][p + kGrid] - laid_[ch][p]) * fy;
    }
    for (int x = x0; x < x1; ++x) {
      const int gx = x >> 2, i = y * 16 + x;
      const float fx = static_cast<float>(x & 3) * 0.25f;
      const float k = rowKeep[gx] + (rowKeep[gx + 1] - rowKeep[gx]) * fx;
      for (int ch = 0; ch < 4; ++ch) {
        const float l = rowLaid[ch][gx] + (rowLaid[ch][gx + 1] - rowLaid[ch][gx]) * fx;
        t.laid[ch][i] += t.keep[ch][i] * l;
        t.keep[ch][i] *= k;
      }
    }
  }
  return true;
}

}  // namespace sl
