// Nearest-point queries of the camera reader (which stop a piece is at,
// which picture a text captions): the answers of a plain scan of every
// point, and a column of many pieces searched in about log n steps each.
#include "nearest_points.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace { namespace VELLORA_TEST_FILE {

namespace {

using deduv::NearestPoints;

double straight(double dx, double dy) { return std::hypot(dx, dy); }
double frame(double dx, double dy) { return std::max(std::fabs(dx), std::fabs(dy) * 16.0 / 9.0); }

struct P {
  double x, y;
};

// The smallest id among the nearest points strictly nearer than limit.
template <typename D>
int32_t scan(const std::vector<P>& points, double x, double y, D distance, double limit) {
  int32_t best = -1;
  double bestDistance = limit;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const double d = distance(points[i].x - x, points[i].y - y);
    if (d < bestDistance) {
      best = int32_t(i);
      bestDistance = d;
    }
  }
  return best;
}

TEST(NearestPoints, AnswerAsAScanOfEveryPointWould) {
  std::mt19937 random(12345);
  // Whole-numbered places make ties, repeats, columns and rows common.
  std::uniform_int_distribution<int> coarse(-6, 6);
  std::uniform_real_distribution<double> fine(-3, 3);
  for (int layout = 0; layout < 40; ++layout) {
    std::vector<P> points;
    const int n = 1 + layout * 7;
    for (int i = 0; i < n; ++i) {
      switch (layout % 4) {
        case 0: points.push_back({double(coarse(random)), double(coarse(random))}); break;
        case 1: points.push_back({fine(random), fine(random)}); break;
        case 2: points.push_back({0.5, double(coarse(random))}); break;  // a column, with repeats
        default: points.push_back({fine(random), -1.0}); break;          // a row
      }
    }
    NearestPoints index;
    for (std::size_t i = 0; i < points.size(); ++i) index.add(points[i].x, points[i].y, int32_t(i));
    index.finish();
    for (int q = 0; q < 60; ++q) {
      const double x = q % 2 ? double(coarse(random)) : fine(random);
      const double y = q % 3 ? double(coarse(random)) : fine(random);
      for (double limit : {double(INFINITY), 0.45, 2.0, 0.0}) {
        EXPECT_EQ(index.nearest(x, y, straight, limit), scan(points, x, y, straight, limit))
            << "layout " << layout << " at " << x << ", " << y << " limit " << limit;
        EXPECT_EQ(index.nearest(x, y, frame, limit), scan(points, x, y, frame, limit))
            << "layout " << layout << " at " << x << ", " << y << " limit " << limit;
      }
    }
  }
  NearestPoints none;
  none.finish();
  EXPECT_TRUE(none.empty());
  EXPECT_EQ(none.nearest(0, 0, straight), -1);
}

TEST(NearestPoints, AColumnOfTwentyThousandIsSearchedInLogSteps) {
  // 20,000 pictures one above another at x = 0.25, and a text beside each
  // one: a search that walked the shared x would measure every picture for
  // every text, 400 million distances.
  constexpr int kCount = 20000;
  NearestPoints pictures;
  for (int i = 0; i < kCount; ++i) pictures.add(0.25, i * 0.01, i);
  pictures.finish();
  int64_t visits = 0;
  for (int i = 0; i < kCount; ++i) {
    EXPECT_EQ(pictures.nearest(0.25, i * 0.01 + 0.003, straight, INFINITY, &visits), i);
    EXPECT_EQ(pictures.nearest(0.251, i * 0.01 - 0.003, frame, INFINITY, &visits), i);
  }
  // About log2(20,000) = 15 points a query; a few times that is still tiny.
  EXPECT_LT(visits, int64_t(2) * kCount * 64);
  // The same pictures all at one place: one answer, the first of them.
  NearestPoints stacked;
  for (int i = kCount; i-- > 0;) stacked.add(0.25, 0.5, i);
  stacked.finish();
  visits = 0;
  for (int i = 0; i < kCount; ++i) EXPECT_EQ(stacked.nearest(0.25 + i * 1e-4, 0.5, straight, INFINITY, &visits), 0);
  EXPECT_LE(visits, int64_t(kCount));
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
