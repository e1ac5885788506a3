/*
 * Checks how a picture's alpha becomes a signed distance field around its silhouette, negative
 * inside and positive outside, stored as one to three planes. A grid is laid over the layout with
 * a margin, coverage is sampled into it, and tracing turns coverage into distances; makeOutline is
 * tested as the whole route, the other tests take the steps apart. Pictures are painted from a
 * predicate, and small grids are typed by hand so that expected distances can be worked out on
 * paper. The last two tests compare the distance transforms and the escape plane with slow, direct
 * computations.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "deduv/picture.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using deduv::OutlineGrid;
using deduv::Picture;

// An 8-bit picture (or a float one) whose alpha is 255 (1) where inside(x, y)
// holds, at pixel centres, y up.
std::shared_ptr<Picture> shapePicture(int w, int h, const std::function<bool(double, double)>& inside,
                                      bool isFloat = false) {
  auto p = std::make_shared<Picture>();
  p->width = w;
  p->height = h;
  p->isFloat = isFloat ? 1 : 0;
  // Stride counts channel elements, not bytes, so it is 4 * w for float pictures too; only the
  // buffer size grows with the element size.
  p->stride = 4 * w;
  p->pixels.assign(size_t(w) * h * 4 * (isFloat ? sizeof(float) : 1), 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (!inside(x + 0.5, y + 0.5)) continue;
      // An element index: the float branch steps whole floats with it, the 8-bit branch bytes.
      const size_t at = (size_t(y) * w + x) * 4;
      if (isFloat) {
        float* f = reinterpret_cast<float*>(p->pixels.data());
        std::fill(f + at, f + at + 4, 1.0f);
      } else {
        std::fill(p->pixels.begin() + long(at), p->pixels.begin() + long(at) + 4, uint8_t(255));
      }
    }
  return p;
}

// Planes lie one after another, each cellsX * cellsY floats with i running fastest. On a 192 x 192
// grid plane 2 starts at 2 * 36864 = 73728. Nothing is bounds-checked, so index must not exceed
// the outline's kind.
float plane(const deduv::Outline& o, int index, int i, int j) {
  return o.field[size_t(index) * o.cellsX * o.cellsY + size_t(j) * o.cellsX + i];
}

// Cell holding layout position (x, y).
std::pair<int, int> cellAt(const deduv::Outline& o, double x, double y) {
  // The cast truncates toward zero, so positions left of or below the origin would land in the
  // wrong cell. With origin -32 and unit cells, 64 gives cell 96.
  return {int((x - o.originX) * o.invCellSize), int((y - o.originY) * o.invCellSize)};
}

struct ShapeCase {
  std::string name;
  std::function<bool(double, double)> inside;
  int valid, kind;
};

// The kind also fixes the number of planes: a disc has the silhouette distance alone, a ring adds
// a hole plane, and a horseshoe adds an escape plane after that.
TEST(Outline, KindFollowsTheShape) {
  const double c = 64;
  auto r = [c](double x, double y) { return std::hypot(x - c, y - c); };
  const std::vector<ShapeCase> cases = {
      {"disc", [&](double x, double y) { return r(x, y) < 40; }, 1, 0},
      {"ring", [&](double x, double y) { return r(x, y) < 50 && r(x, y) > 25; }, 1, 1},
      // Thick ring with a 10-pixel slot to the right: the bay (radius 35)
      // is far wider than its opening.
      {"horseshoe",
       [&](double x, double y) { return r(x, y) < 58 && r(x, y) > 35 && !(x > c && std::abs(y - c) < 5); }, 1,
       2},
      {"transparent", [](double, double) { return false; }, 0, 0},
  };
  for (const ShapeCase& sc : cases) {
    SCOPED_TRACE(sc.name);
    for (bool isFloat : {false, true}) {
      auto pic = shapePicture(128, 128, sc.inside, isFloat);
      // Zero layout sizes fall back to the picture's own. 128 / 320 is below the smallest cell of
      // 1 unit, so cells are 1 unit, the margin is 128 / 4 = 32 and the grid is 192 cells each
      // way.
      auto o = deduv::makeOutline(*pic, pic->pixels.data(), 0, 0, 320);
      ASSERT_TRUE(o);
      EXPECT_EQ(o->valid, sc.valid);
      EXPECT_EQ(o->kind, sc.kind);
      // An outline that is not valid has no field, so the plane lookups below would read out of
      // bounds.
      if (!sc.valid) {
        EXPECT_TRUE(o->field.empty());
        continue;
      }
      const size_t planeSize = size_t(o->cellsX) * o->cellsY;
      EXPECT_EQ(o->field.size(), planeSize * size_t(o->kind + 1));
      EXPECT_FLOAT_EQ(o->originX, -32.0f);
      EXPECT_FLOAT_EQ(o->invCellSize, 1.0f / o->cellSize);
      // The picture's corner lies far outside every shape here.
      EXPECT_GT(plane(*o, 0, 0, 0), 0);
      const auto [ci, cj] = cellAt(*o, c, c);
      const auto [ei, ej] = cellAt(*o, c + 46, c);  // in the slot's bay / in the ring's body
      if (sc.name == "disc") {
        EXPECT_LT(plane(*o, 0, ci, cj), -30);
      }
      if (sc.name == "ring") {
        EXPECT_LT(plane(*o, 0, ci, cj), 0) << "a hole counts as inside the silhouette";
        EXPECT_GT(plane(*o, 1, ci, cj), 0) << "and as inside plane 1's hole";
        EXPECT_LT(plane(*o, 1, ei, ej), 0);
      }
      if (sc.name == "horseshoe") {
        EXPECT_GT(plane(*o, 0, ci, cj), 25) << "the bay is outside";
        // Without a hole, plane 1 is still present and filled with a constant, which keeps the
        // escape plane at index 2.
        for (size_t k = 0; k < planeSize; ++k) ASSERT_EQ(o->field[planeSize + k], -1e6f);
        // The bay's escape level is held down by the 10-pixel neck.
        EXPECT_LT(plane(*o, 2, ci, cj), 8);
        EXPECT_EQ(plane(*o, 2, 0, 0), plane(*o, 0, 0, 0)) << "border cells escape at once";
      }
    }
  }
}

// The expected numbers follow from the longer layout side: divided by the cells asked for it gives
// the cell size, and a quarter of it is the margin on every side. Scale is picture size over
// layout size on each axis.
TEST(Outline, GridGeometry) {
  struct Case {
    int picW, picH, layoutW, layoutH;
    double cells;
    int cellsX, cellsY;
    float cellSize, margin, scaleX, scaleY;
  };
  // Traced for the row with only a height: the width stays 100, the longer side is 200, so cells
  // are 200 / 40 = 5 and the margin 50. That makes (100 + 100) / 5 = 40 by (200 + 100) / 5 = 60
  // cells, with scaleY 50 / 200. In the last row 45 / 1.818 = 24.75 becomes 25 cells.
  const Case cases[] = {
      {200, 100, 0, 0, 320, 300, 200, 1, 50, 1, 1},           // cells capped at 1 layout unit
      {200, 100, 0, 0, 16, 24, 16, 12.5f, 50, 1, 1},          // 200 / 16
      {200, 100, 0, 0, 4, 24, 16, 12.5f, 50, 1, 1},           // at least 16 cells are asked for
      {100, 50, 400, 200, 100, 150, 100, 4, 100, 0.25f, 0.25f},  // layout size given
      {100, 50, 0, 200, 40, 40, 60, 5, 50, 1, 0.25f},           // only the height given
      {30, 30, 0, 0, 16.5, 25, 25, 1.8181818f, 7.5f, 1, 1},   // cells need not be whole
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.picW) + "x" + std::to_string(c.picH) + " cells " + std::to_string(c.cells));
    auto pic = shapePicture(c.picW, c.picH, [](double, double) { return true; });
    OutlineGrid g(*pic, c.layoutW, c.layoutH, c.cells);
    EXPECT_EQ(g.cellsX, c.cellsX);
    EXPECT_EQ(g.cellsY, c.cellsY);
    EXPECT_FLOAT_EQ(g.cellSize, c.cellSize);
    EXPECT_FLOAT_EQ(g.margin, c.margin);
    EXPECT_FLOAT_EQ(g.scaleX, c.scaleX);
    EXPECT_FLOAT_EQ(g.scaleY, c.scaleY);
    // The constructor fixes the geometry alone; coverage stays empty until coverageGrid fills it.
    EXPECT_TRUE(g.coverage.empty());
  }

  // Nothing to lay out: an empty grid and an outline that is not valid.
  Picture noPixels;
  noPixels.width = noPixels.height = 8;
  noPixels.stride = 32;
  auto opaque = shapePicture(8, 8, [](double, double) { return true; });
  for (const auto& [pic, lw, lh] : {std::tuple<const Picture*, int, int>{&noPixels, 0, 0},
                                    {opaque.get(), -5, 0},
                                    {opaque.get(), 0, -1}}) {
    OutlineGrid g(*pic, lw, lh, 320);
    EXPECT_EQ(g.cellsX, 0);
    EXPECT_EQ(g.cellsY, 0);
    // The pixel pointer is valid even for the picture without pixels, so the refusal has to come
    // from the empty grid. A null pointer is tried separately below.
    auto o = deduv::makeOutline(*pic, opaque->pixels.data(), lw, lh, 320);
    ASSERT_TRUE(o);
    EXPECT_EQ(o->valid, 0);
  }
  auto o = deduv::makeOutline(*opaque, nullptr, 0, 0, 320);
  ASSERT_TRUE(o);
  EXPECT_EQ(o->valid, 0);
}

TEST(Outline, CoverageSamplesTheLayout) {
  // 64 x 64 layout, 16 cells asked: cells of 4 units, 16-unit margins, so the
  // picture covers exactly cells 4 .. 19 each way when it is opaque enough.
  struct Case {
    const char* name;
    int picSize;
    bool isFloat;
    float alpha;
    int covered;
  };
  const Case cases[] = {
      {"8-bit, own size", 64, false, 1.0f, 16 * 16},
      {"float, stretched from 32", 32, true, 1.0f, 16 * 16},
      {"float, half alpha counts", 64, true, 0.5f, 16 * 16},
      {"float, just under half", 64, true, 0.49f, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto pic = shapePicture(c.picSize, c.picSize, [](double, double) { return true; }, c.isFloat);
    if (c.isFloat) {
      float* f = reinterpret_cast<float*>(pic->pixels.data());
      // Alpha is the fourth element of each texel; colour stays at 1, so a change in coverage can
      // come from alpha alone.
      for (size_t k = 3; k < size_t(c.picSize) * c.picSize * 4; k += 4) f[k] = c.alpha;
    }
    OutlineGrid g(*pic, 64, 64, 16);
    // The loops below index with a literal 24, so a different grid size must stop the test here.
    ASSERT_EQ(g.cellsX, 24);
    pic->coverageGrid(pic->pixels.data(), g);
    ASSERT_EQ(g.coverage.size(), 24u * 24u);
    int count = 0;
    for (int j = 0; j < 24; ++j)
      for (int i = 0; i < 24; ++i) {
        const bool on = g.coverage[size_t(j) * 24 + i] != 0;
        count += on;
        if (c.covered) {
          EXPECT_EQ(on, i >= 4 && i < 20 && j >= 4 && j < 20) << i << "," << j;
        }
      }
    EXPECT_EQ(count, c.covered);
  }

  // Rows are read bottom-up: an opaque bottom half covers the lower cells.
  auto lower = shapePicture(64, 64, [](double, double y) { return y < 32; });
  // The same 24 x 24 geometry, now from the picture's own size. Row 5 has its centre at 5.5 * 4 -
  // 16 = 6, in the opaque half; row 18 has it at 58, in the clear half.
  OutlineGrid g(*lower, 0, 0, 16);
  lower->coverageGrid(lower->pixels.data(), g);
  EXPECT_EQ(g.coverage[size_t(5) * 24 + 10], 1);
  EXPECT_EQ(g.coverage[size_t(18) * 24 + 10], 0);
}

// Fills a grid directly, bypassing the constructor's sizing, from rows written as they look on the
// page. There must be at least cy strings of at least cx characters, as they are indexed
// unchecked.
OutlineGrid handGrid(int cx, int cy, float cell, const std::vector<std::string>& rowsTopFirst) {
  OutlineGrid g;
  g.cellsX = cx;
  g.cellsY = cy;
  g.cellSize = cell;
  g.margin = 3;
  g.coverage.assign(size_t(cx) * cy, 0);
  for (int r = 0; r < cy; ++r)
    for (int i = 0; i < cx; ++i) g.coverage[size_t(cy - 1 - r) * cx + i] = rowsTopFirst[size_t(r)][size_t(i)] == '#';
  return g;
}

// A distance runs between cell centres, less half a cell to reach the edge, times the cell size.
// The cell size is 2 rather than 1 so that a missing factor shows.
TEST(Outline, TracedDistancesOnHandGrids) {
  const float s = 2;
  // One covered cell: half a cell inside, the corners sqrt(18) cells away.
  auto dot = deduv::traceOutline(handGrid(7, 7, s,
                                          {".......", ".......", ".......", "...#...", ".......", ".......",
                                           "......."}));
  ASSERT_EQ(dot->valid, 1);
  EXPECT_EQ(dot->kind, 0);
  // The nearest uncovered cell is one step away: -(1 - 0.5) * 2 = -1.
  EXPECT_FLOAT_EQ(plane(*dot, 0, 3, 3), -0.5f * s);
  EXPECT_FLOAT_EQ(plane(*dot, 0, 0, 0), (std::sqrt(18.0f) - 0.5f) * s);
  EXPECT_FLOAT_EQ(plane(*dot, 0, 4, 3), 0.5f * s);
  EXPECT_FLOAT_EQ(dot->originX, -3);
  EXPECT_FLOAT_EQ(dot->cellSize, s);

  // A ring around one hole cell.
  auto ring = deduv::traceOutline(handGrid(7, 7, s,
                                           {".......", ".......", "..###..", "..#.#..", "..###..", ".......",
                                            "......."}));
  ASSERT_EQ(ring->kind, 1);
  ASSERT_EQ(ring->field.size(), 2u * 49u);
  EXPECT_FLOAT_EQ(plane(*ring, 0, 3, 3), -1.5f * s);               // two cells from the outside
  // The hole plane is positive inside the hole but lowered by one whole cell. A hole one cell wide
  // therefore stays negative at its centre: 0.5 * 2 - 2 = -1.
  EXPECT_FLOAT_EQ(plane(*ring, 1, 3, 3), 0.5f * s - s);            // the hole's own cell
  EXPECT_FLOAT_EQ(plane(*ring, 1, 2, 3), -0.5f * s - s);           // ring body next to the hole
  EXPECT_FLOAT_EQ(plane(*ring, 1, 0, 3), -2.5f * s - s);           // outside, three cells away

  // Nothing covered, or a coverage of the wrong size: no outline.
  EXPECT_EQ(deduv::traceOutline(handGrid(3, 3, s, {"...", "...", "..."}))->valid, 0);
  OutlineGrid wrong = handGrid(3, 3, s, {"...", ".#.", "..."});
  // Eight values for nine cells: the size must be checked before tracing, or the last cell would
  // be read past the end.
  wrong.coverage.pop_back();
  EXPECT_EQ(deduv::traceOutline(wrong)->valid, 0);
  EXPECT_EQ(deduv::traceOutline(OutlineGrid{})->valid, 0);
}

TEST(Outline, EscapeLevelIsTheBestBottleneckPath) {
  // A small horseshoe, and the escape plane checked against a plain
  // fixed-point relaxation of "best path minimum" over 8 neighbours.
  auto pic = shapePicture(48, 48, [](double x, double y) {
    const double r = std::hypot(x - 24, y - 24);
    return r < 22 && r > 11 && !(x > 24 && std::abs(y - 24) < 2.5);
  });
  auto o = deduv::makeOutline(*pic, pic->pixels.data(), 0, 0, 40);
  ASSERT_EQ(o->kind, 2);
  const int cx = o->cellsX, cy = o->cellsY;
  // The very low start marks cells no path has reached yet; any real distance beats it.
  std::vector<float> e(size_t(cx) * cy, -1e30f);
  // Paths end at the grid's border, so border cells start with their own distance and keep it,
  // since the minimum below cannot exceed it.
  for (int j = 0; j < cy; ++j)
    for (int i = 0; i < cx; ++i)
      if (i == 0 || j == 0 || i == cx - 1 || j == cy - 1) e[size_t(j) * cx + i] = plane(*o, 0, i, j);
  // Sweeps until nothing rises. Values only grow and are picked from the finite set of plane 0
  // distances, so this ends.
  for (bool changed = true; changed;) {
    changed = false;
    for (int j = 0; j < cy; ++j)
      for (int i = 0; i < cx; ++i) {
        float best = e[size_t(j) * cx + i];
        for (int dj = -1; dj <= 1; ++dj)
          for (int di = -1; di <= 1; ++di) {
            const int ni = i + di, nj = j + dj;
            if (ni < 0 || nj < 0 || ni >= cx || nj >= cy) continue;
            // A path through a neighbour is as good as its narrowest point, this cell included.
            // With own distance 5 and neighbours at 7 and 3, the candidates are 5 and 3, and 5
            // wins.
            best = std::max(best, std::min(e[size_t(nj) * cx + ni], plane(*o, 0, i, j)));
          }
        if (best > e[size_t(j) * cx + i]) {
          e[size_t(j) * cx + i] = best;
          changed = true;
        }
      }
  }
  // Exact equality is fair here: minimum and maximum pick existing floats and do no arithmetic.
  for (int j = 0; j < cy; ++j)
    for (int i = 0; i < cx; ++i) ASSERT_EQ(plane(*o, 2, i, j), e[size_t(j) * cx + i]) << i << "," << j;
}

TEST(DistanceTransform, MatchesBruteForce) {
  std::mt19937 rng(1234);
  for (int round = 0; round < 300; ++round) {
    // Sizes from 1 to 13 take in single rows, single columns and single cells.
    const int w = 1 + int(rng() % 13), h = 1 + int(rng() % 13);
    const unsigned density = 1 + rng() % 6;
    std::vector<uint8_t> grid(size_t(w) * h);
    // Any nonzero byte counts as set, so values range over 1 to 255. A density of 1 sets every
    // cell.
    for (auto& c : grid) c = (rng() % density == 0) ? uint8_t(1 + rng() % 255) : 0;
    // Six of the 300 rounds have no set cell at all, which random filling would seldom give on
    // larger grids.
    if (round % 50 == 0) std::fill(grid.begin(), grid.end(), 0);
    const std::vector<float> d = deduv::distanceTransform2d(grid, w, h);
    ASSERT_EQ(d.size(), grid.size());
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        double best = 1e30;
        for (int v = 0; v < h; ++v)
          for (int u = 0; u < w; ++u)
            if (grid[size_t(v) * w + u]) best = std::min(best, double((x - u) * (x - u) + (y - v) * (y - v)));
        // With no set cell there is no distance; the transform has to return something huge, not
        // one particular value.
        if (best >= 1e30) {
          ASSERT_GE(d[size_t(y) * w + x], 1e19f);
        } else {
          // Squared distances are whole numbers of at most 12 * 12 * 2 = 288, which a float holds
          // exactly.
          ASSERT_EQ(d[size_t(y) * w + x], float(best)) << w << "x" << h << " at " << x << "," << y;
        }
      }
  }

  // One line with arbitrary values, "infinite" ones among them.
  for (int round = 0; round < 300; ++round) {
    const int n = 1 + int(rng() % 20);
    std::vector<float> f(static_cast<size_t>(n)), out(static_cast<size_t>(n));
    // Adding a squared offset of at most 19 * 19 = 361 to 1e20 leaves the float unchanged, so a
    // line of nothing but such values must come back as exactly 1e20.
    for (auto& v : f) v = (rng() % 4 == 0) ? 1e20f : float(rng() % 50);
    deduv::distanceTransform1d(f.data(), n, out.data());
    for (int q = 0; q < n; ++q) {
      float best = 1e30f;
      for (int p = 0; p < n; ++p) best = std::min(best, float((q - p) * (q - p)) + f[size_t(p)]);
      ASSERT_EQ(out[size_t(q)], best) << "n " << n << " q " << q;
    }
  }
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
