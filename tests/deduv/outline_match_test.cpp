// The outline tracer against its plain first form, byte for byte, over grids
// that exercise every branch: pockets behind necks, holes, shapes touching
// the border, empty and full rows and columns, thin and long grids.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "deduv/picture.h"
#include "outline_reference.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using deduv::OutlineGrid;

// The margin follows the cell size, 3.125 units for a cell of 1.25; in the reference it only sets
// the origin and does not enter the field.
OutlineGrid gridOf(int cx, int cy, float cell, const std::vector<uint8_t>& coverage) {
  OutlineGrid g;
  g.cellsX = cx;
  g.cellsY = cy;
  g.cellSize = cell;
  g.margin = 2.5f * cell;
  g.coverage = coverage;
  return g;
}

// A failed ASSERT leaves only this helper, so the caller's loop goes on to the next grid. The
// sizes are compared before memcmp, which keeps it inside both fields, and comparing bytes also
// tells 0.0 from -0.0, which == would not.
void expectSameOutline(const OutlineGrid& g, const std::string& what) {
  const deduv::OutlinePtr fast = deduv::traceOutline(g);
  const deduv::OutlinePtr plain = outline_ref::traceOutline(g);
  ASSERT_EQ(fast->valid, plain->valid) << what;
  ASSERT_EQ(fast->kind, plain->kind) << what;
  ASSERT_EQ(fast->cellsX, plain->cellsX) << what;
  ASSERT_EQ(fast->cellsY, plain->cellsY) << what;
  ASSERT_EQ(fast->field.size(), plain->field.size()) << what;
  // A grid without a covered cell gives an empty field, whose data() may be null and must not
  // reach memcmp.
  if (fast->field.empty()) return;
  ASSERT_EQ(0, std::memcmp(fast->field.data(), plain->field.data(), fast->field.size() * sizeof(float))) << what;
}

using Shape = bool (*)(double x, double y, double w, double h);

// The shapes are plain function pointers, so their lambdas cannot capture; the cell centre and the
// grid size reach them as arguments, in cells.
struct ShapeCase {
  const char* name;
  Shape inside;
};

const ShapeCase kShapes[] = {
    {"disc", [](double x, double y, double w, double h) { return std::hypot(x - w / 2, y - h / 2) < 0.3 * w; }},
    {"ring (hole)",
     [](double x, double y, double w, double h) {
       // On 40x40 the ring lies between radii 6 and 14 and shuts its middle off from the border.
       // On 1x1 the radius is 0, so nothing is covered.
       const double r = std::hypot(x - w / 2, y - h / 2);
       return r < 0.35 * std::min(w, h) && r > 0.15 * std::min(w, h);
     }},
    {"horseshoe (pocket)",
     [](double x, double y, double w, double h) {
       const double r = std::hypot(x - w / 2, y - h / 2);
       // The slot to the right keeps the middle connected to the border, so it is a pocket and not
       // a hole. On 40x40 it is two rows wide: the centres 19.5 and 20.5 lie within 1.5 of 20.
       return r < 0.4 * std::min(w, h) && r > 0.2 * std::min(w, h) && !(x > w / 2 && std::abs(y - h / 2) < 1.5);
     }},
    {"comb (many pockets)",
     [](double x, double y, double w, double h) {
       return y > 0.2 * h && y < 0.8 * h && x > 0.2 * w && x < 0.8 * w && (y < 0.3 * h || int(x) % 4 != 0);
     }},
    {"spiral",
     [](double x, double y, double w, double h) {
       const double dx = x - w / 2, dy = y - h / 2, r = std::hypot(dx, dy);
       const double a = std::atan2(dy, dx) + 3.14159265358979;
       // One full turn shifts the band by 1.2 * 2 pi, about 7.54, nearly its period of 7.5, so the
       // arms join where the angle jumps. Adding 100 keeps the argument of fmod positive; a
       // negative remainder would pass as < 3 and fill the gaps.
       return r < 0.45 * std::min(w, h) && std::fmod(r - a * 1.2 + 100, 7.5) < 3;
     }},
    {"touches the border", [](double x, double y, double, double h) { return x < 4 || y > h - 3; }},
    {"full", [](double, double, double, double) { return true; }},
    {"one cell", [](double x, double y, double w, double h) { return int(x) == int(w / 2) && int(y) == int(h / 2); }},
    {"bars with one-cell necks",
     [](double x, double y, double w, double h) {
       const int i = int(x), j = int(y);
       // On 40x40 the long bar is row 20 and the upright ones are columns 3, 9 and so on to 33,
       // each interrupted at row 22.
       return (j == int(h / 2) && i > 2 && i < int(w) - 3) || (i % 6 == 3 && j > 2 && j < int(h) - 3 && j != int(h / 2) + 2);
     }},
};

TEST(OutlineMatch, ShapesOnGridsOfManySizes) {
  const int sizes[][2] = {{1, 1}, {1, 9}, {9, 1}, {2, 2}, {3, 7}, {17, 5}, {40, 40}, {64, 23}, {23, 64}, {120, 90}};
  for (const ShapeCase& shape : kShapes)
    for (const auto& size : sizes) {
      const int cx = size[0], cy = size[1];
      std::vector<uint8_t> cov(size_t(cx) * cy);
      for (int j = 0; j < cy; ++j)
        for (int i = 0; i < cx; ++i) cov[size_t(j) * cx + i] = shape.inside(i + 0.5, j + 0.5, cx, cy) ? 1 : 0;
      expectSameOutline(gridOf(cx, cy, 1.25f, cov), std::string(shape.name) + " " + std::to_string(cx) + "x" +
                                                        std::to_string(cy));
    }
}

TEST(OutlineMatch, RandomCoverage) {
  std::mt19937 rng(77);
  for (int round = 0; round < 200; ++round) {
    const int cx = 1 + int(rng() % 60), cy = 1 + int(rng() % 60);
    // 1 covers every cell, 5 about one in five, so both solid and scattered grids occur. The fixed
    // seed repeats the same grids on each run; adding or moving a draw changes all that follow.
    const unsigned density = 1 + rng() % 5;
    std::vector<uint8_t> cov(size_t(cx) * cy);
    for (auto& c : cov) c = rng() % density == 0 ? 1 : 0;
    // Blank some whole rows and columns: lines the transforms may pass over.
    for (int j = 0; j < cy; ++j)
      if (rng() % 5 == 0)
        for (int i = 0; i < cx; ++i) cov[size_t(j) * cx + i] = 0;
    for (int i = 0; i < cx; ++i)
      if (rng() % 5 == 0)
        for (int j = 0; j < cy; ++j) cov[size_t(j) * cx + i] = 0;
    expectSameOutline(gridOf(cx, cy, 0.5f + float(rng() % 8), cov), "round " + std::to_string(round));
  }
}

TEST(OutlineMatch, DistanceTransformOfBinaryGrids) {
  std::mt19937 rng(5);
  for (int round = 0; round < 200; ++round) {
    const int w = 1 + int(rng() % 90), h = 1 + int(rng() % 90);
    const unsigned density = 1 + rng() % 40;
    std::vector<uint8_t> g(size_t(w) * h);
    for (auto& c : g) c = rng() % density == 0 ? uint8_t(1 + rng() % 255) : 0;
    // The later fill wins: round 0 meets all three conditions and ends with rows 0, 3, 6 and so on
    // set, while round 77 ends full.
    if (round % 7 == 0) std::fill(g.begin(), g.end(), 0);
    if (round % 11 == 0) std::fill(g.begin(), g.end(), 1);
    if (round % 13 == 0)  // set rows only, so whole rows come out of the columns as zeros
      for (int y = 0; y < h; ++y) std::fill(g.begin() + long(y) * w, g.begin() + long(y + 1) * w, uint8_t(y % 3 == 0));
    const std::vector<float> fast = deduv::distanceTransform2d(g, w, h);
    const std::vector<float> plain = outline_ref::distanceTransform2d(g, w, h);
    ASSERT_EQ(fast.size(), plain.size());
    ASSERT_EQ(0, std::memcmp(fast.data(), plain.data(), fast.size() * sizeof(float))) << w << "x" << h;
  }
  // A long line: the squared distances still exact.
  std::vector<uint8_t> line(9000, 0);
  // The far end is 8982 cells away, 80676324 squared. That is past 2^24, up to which a float holds
  // every whole number, so both transforms must also round alike.
  line[17] = 1;
  for (const auto& [w, h] : {std::pair{9000, 1}, std::pair{1, 9000}}) {
    const std::vector<float> fast = deduv::distanceTransform2d(line, w, h);
    const std::vector<float> plain = outline_ref::distanceTransform2d(line, w, h);
    ASSERT_EQ(0, std::memcmp(fast.data(), plain.data(), fast.size() * sizeof(float))) << w << "x" << h;
  }
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
