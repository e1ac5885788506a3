// The floor under a piece's shape distance over a group of points: never
// above the distance at any of them, and none at all where it cannot be had.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "deduv/piece_edges.h"
#include "deduv/shape_floor.h"
#include "scene_fixture.h"
#include "shape_floor_lanes.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

struct Shape {
  const char* name;
  pk::PieceU piece;
  std::shared_ptr<deduv::Outline> outline;
};

// Pieces cut by disc outlines of every kind, bare and not, at several scales.
std::vector<Shape> shapes() {
  std::vector<Shape> out;
  const auto piece = [](float scale, float margin) {
    pk::PieceU p = scene_test::plainPiece(0, 0, 20, 20, 0);
    p.pictureSlot = 0;
    p.picScaleX = p.picScaleY = p.outlineScale = scale;
    p.margin = margin;
    return p;
  };
  out.push_back({"silhouette only", piece(64.0f / 40.0f, 3), scene_test::discOutline(20, 3.2f, 32, 32, 24)});
  out.push_back({"with a hole", piece(1.0f, 0), scene_test::discOutline(20, 3.2f, 32, 32, 24, 1, 10)});
  out.push_back({"hole and pockets", piece(0.7f, 5), scene_test::discOutline(24, 2.5f, 30, 30, 20, 2, 8, 0)});
  out.push_back({"pockets everywhere, negative margin", piece(2.5f, -4),
                 scene_test::discOutline(16, 4.0f, 32, 32, 12, 2, 0, -50)});
  Shape bare{"bare, stretched", piece(1.0f, 2), scene_test::discOutline(20, 3.2f, 32, 32, 24, 2, 6, 0)};
  bare.piece.flags |= pk::kPieceBare;
  bare.piece.picScaleX = 1.9f, bare.piece.picScaleY = 0.6f;
  out.push_back(bare);
  Shape mirrored{"mirrored picture scale", piece(1.0f, 0), scene_test::discOutline(20, 3.2f, 32, 32, 24)};
  mirrored.piece.flags |= pk::kPieceBare;
  mirrored.piece.picScaleX = -1.3f;
  out.push_back(mirrored);
  // Cells finer than the points' steps: a slanted run's box holds far more
  // cells than its points read, so the floor reads each point's corners.
  out.push_back({"fine cells, holes", piece(1.0f, 1), scene_test::discOutline(200, 0.32f, 32, 32, 24, 1, 9)});
  return out;
}

// Runs of points along lines through and around the pieces: lengths 1 to 7
// and long, turned, inside, on the edge, past the grid and far out.
std::vector<std::vector<std::array<float, 2>>> runs() {
  std::vector<std::vector<std::array<float, 2>>> out;
  const float starts[][2] = {{0, 0}, {-20, 3}, {18.5f, -18.5f}, {-45, 10}, {60, 60}, {-400, 7}, {1e4f, -1e4f},
                             {24.25f, 0.0f}, {-0.0f, 31}};
  const float steps[][2] = {{1, 0}, {0.7f, 0.7f}, {-0.3f, 1.1f}, {2.5f, 0}, {0, 0}};
  for (const auto& s : starts)
    for (const auto& d : steps)
      for (int n : {1, 2, 3, 5, 7, 15, 16, 17, 32, 33, 64, 128}) {
        std::vector<std::array<float, 2>> run;
        for (int i = 0; i < n; ++i) run.push_back({s[0] + d[0] * float(i), s[1] + d[1] * float(i)});
        out.push_back(run);
      }
  return out;
}

TEST(ShapeFloor, NeverAboveTheDistanceAtAnyPoint) {
  for (const Shape& shape : shapes()) {
    SCOPED_TRACE(shape.name);
    const pk::OutlineDesc od = scene_test::outlineDesc(*shape.outline);
    const float* field = shape.outline->field.data();
    int bounded = 0;
    for (const auto& run : runs()) {
      std::vector<float> lx, ly;
      for (const auto& p : run) lx.push_back(p[0]), ly.push_back(p[1]);
      const float floor = deduv::shapeDistanceFloor(shape.piece, field, od, lx.data(), ly.data(), int32_t(lx.size()));
      ASSERT_FALSE(std::isnan(floor));
      bounded += floor > -kInf ? 1 : 0;
      for (size_t i = 0; i < lx.size(); ++i) {
        const float d = deduv::pieceShapeDistance(shape.piece, field, od, lx[i], ly[i]);
        ASSERT_LE(floor, d) << "point " << lx[i] << "," << ly[i] << " of a run of " << lx.size();
      }
    }
    EXPECT_GT(bounded, 0);  // the floor is there to be used
  }
}

TEST(ShapeFloor, NoneWhereItCannotBeHad) {
  const Shape shape = shapes()[2];
  const pk::OutlineDesc od = scene_test::outlineDesc(*shape.outline);
  const float* field = shape.outline->field.data();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float lx[3] = {1, 2, 3}, ly[3] = {0, 0, 0};
  struct Case {
    const char* name;
    float x;
    pk::PieceU piece;
    pk::OutlineDesc od;
    const float* field;
    int32_t n;
  };
  pk::PieceU noPicture = shape.piece;
  noPicture.pictureSlot = -1;
  pk::PieceU card = shape.piece;
  card.kind = 2;
  pk::PieceU flatScale = shape.piece;
  flatScale.outlineScale = 0;
  pk::PieceU nanScale = shape.piece;
  nanScale.outlineScale = nan;
  pk::OutlineDesc invalid = od;
  invalid.valid = 0;
  const Case cases[] = {
      {"no points", 1, shape.piece, od, field, 0},
      {"a point not a number", nan, shape.piece, od, field, 3},
      {"a point at infinity", kInf, shape.piece, od, field, 3},
      {"no outline", 1, noPicture, od, field, 3},
      {"a card cut by its box", 1, card, od, field, 3},
      {"an invalid outline", 1, shape.piece, invalid, field, 3},
      {"no field", 1, shape.piece, od, nullptr, 3},
      {"a zero outline scale", 1, flatScale, od, field, 3},
      {"an outline scale not a number", 1, nanScale, od, field, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    float xs[3] = {lx[0], c.x, lx[2]};
    EXPECT_EQ(deduv::shapeDistanceFloor(c.piece, c.field, c.od, xs, ly, c.n), -kInf);
  }
  // A field value not a number or huge, in either plane it reads, near the points.
  for (size_t plane : {size_t(0), size_t(1)})
    for (float bad : {nan, kInf, 3e30f}) {
      std::vector<float> f = shape.outline->field;
      const size_t cells = size_t(od.cellsX) * size_t(od.cellsY);
      const float gx = (lx[1] + shape.piece.halfW) * shape.piece.outlineScale * od.invCellSize;
      const float gy = (ly[1] + shape.piece.halfH) * shape.piece.outlineScale * od.invCellSize;
      f[plane * cells + size_t(gy) * size_t(od.cellsX) + size_t(gx)] = bad;
      EXPECT_EQ(deduv::shapeDistanceFloor(shape.piece, f.data(), od, lx, ly, 3), -kInf)
          << "plane " << plane << " value " << bad;
    }
}

// A long slanted run over fine cells is read a point's corners at a time: a
// point not a number or a bad field value under any step of points, the
// last one too, still gives none, and the cells read still bound the points.
TEST(ShapeFloor, SlantedRunsReadEveryStretch) {
  const Shape shape = shapes().back();
  const pk::OutlineDesc od = scene_test::outlineDesc(*shape.outline);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const size_t cells = size_t(od.cellsX) * size_t(od.cellsY);
  for (int n : {17, 40, 128}) {
    SCOPED_TRACE(n);
    std::vector<float> lx, ly;
    // Across the disc and its hole.
    for (int i = 0; i < n; ++i) lx.push_back(-6.0f + 0.3f * float(i)), ly.push_back(-5.5f + 0.27f * float(i));
    const float floor = deduv::shapeDistanceFloor(shape.piece, shape.outline->field.data(), od, lx.data(), ly.data(), n);
    ASSERT_GT(floor, -kInf);
    for (int i = 0; i < n; ++i)
      ASSERT_LE(floor, deduv::pieceShapeDistance(shape.piece, shape.outline->field.data(), od, lx[i], ly[i])) << i;
    for (int at : {0, 15, 16, n - 1}) {
      SCOPED_TRACE(at);
      std::vector<float> x = lx;
      x[size_t(at)] = nan;
      EXPECT_EQ(deduv::shapeDistanceFloor(shape.piece, shape.outline->field.data(), od, x.data(), ly.data(), n), -kInf);
      // The cell under the point, in each plane read.
      const float gx = (lx[size_t(at)] + shape.piece.halfW) * shape.piece.outlineScale * od.invCellSize - 0.5f;
      const float gy = (ly[size_t(at)] + shape.piece.halfH) * shape.piece.outlineScale * od.invCellSize - 0.5f;
      const size_t k = size_t(std::floor(gy)) * size_t(od.cellsX) + size_t(std::floor(gx));
      for (size_t plane : {size_t(0), size_t(1)}) {
        std::vector<float> f = shape.outline->field;
        f[plane * cells + k] = nan;
        EXPECT_EQ(deduv::shapeDistanceFloor(shape.piece, f.data(), od, lx.data(), ly.data(), n), -kInf) << plane;
      }
    }
  }
}

// Four and eight lanes give the same floor, bit for bit, over every shape
// and run, and over a field of zeros of either sign (whichever zero the
// lanes keep as the least).
TEST(ShapeFloor, EveryWidthGivesTheSameFloor) {
  const auto check = [](const pk::PieceU& piece, const pk::OutlineDesc& od, const float* field) {
    for (const auto& run : runs()) {
      std::vector<float> lx, ly;
      for (const auto& p : run) lx.push_back(p[0]), ly.push_back(p[1]);
      const int32_t n = int32_t(lx.size());
      const float four = deduv::shapeDistanceFloorLanes(4, piece, field, od, lx.data(), ly.data(), n);
      const float wide = deduv::shapeDistanceFloorLanes(8, piece, field, od, lx.data(), ly.data(), n);
      ASSERT_EQ(std::memcmp(&four, &wide, sizeof four), 0)
          << four << " at four lanes, " << wide << " at eight, a run of " << n << " from " << lx[0] << ","
          << ly[0];
    }
  };
  for (const Shape& shape : shapes()) {
    SCOPED_TRACE(shape.name);
    check(shape.piece, scene_test::outlineDesc(*shape.outline), shape.outline->field.data());
  }
  SCOPED_TRACE("a field of signed zeros");
  const Shape shape = shapes()[1];
  std::vector<float> zeros(shape.outline->field.size());
  for (size_t k = 0; k < zeros.size(); ++k) zeros[k] = (k % 3 == 1) ? -0.0f : 0.0f;
  pk::PieceU flush = shape.piece;
  flush.margin = 0;
  check(flush, scene_test::outlineDesc(*shape.outline), zeros.data());
}

// A point not finite anywhere in a run, in either coordinate, gives none:
// runs shorter than a step of lanes, whole steps, and a last step back
// over points already read; over coarse cells, where the box round the
// points is read, and over fine ones, where each point's corners are.
TEST(ShapeFloor, EveryPointIsChecked) {
  for (const Shape& shape : {shapes()[1], shapes().back()}) {
    SCOPED_TRACE(shape.name);
    const pk::OutlineDesc od = scene_test::outlineDesc(*shape.outline);
    const float* field = shape.outline->field.data();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (int n : {1, 3, 4, 7, 8, 9, 15, 16, 17, 24, 33}) {
      std::vector<float> lx, ly;
      for (int i = 0; i < n; ++i) lx.push_back(-3.0f + 0.5f * float(i)), ly.push_back(2.0f - 0.25f * float(i));
      ASSERT_GT(deduv::shapeDistanceFloor(shape.piece, field, od, lx.data(), ly.data(), n), -kInf) << n;
      for (int at = 0; at < n; ++at)
        for (int axis : {0, 1})
          for (float bad : {nan, -nan, kInf, -kInf}) {
            std::vector<float> x = lx, y = ly;
            (axis == 0 ? x : y)[size_t(at)] = bad;
            EXPECT_EQ(deduv::shapeDistanceFloor(shape.piece, field, od, x.data(), y.data(), n), -kInf)
                << n << " points, " << bad << " at " << at << " on axis " << axis;
          }
    }
  }
}

// Every cell a run's points read, in either plane, is looked at: a value
// not a number (of either sign) or past 1e30 in magnitude at any of them
// gives none, whatever the box's width (narrower than a step of lanes, a
// whole number of steps, or one with a last step back over read cells) or
// where each point's corners are read instead (points cells apart); 1e30
// itself is still a number to bound.
TEST(ShapeFloor, EveryCellReadIsChecked) {
  struct Case {
    Shape shape;  // a hole: both planes read
    float apart;  // cells between points along the row
  };
  for (const Case& c : {Case{shapes()[1], 1.0f}, Case{shapes().back(), 3.0f}}) {
    const Shape& shape = c.shape;
    SCOPED_TRACE(shape.name);
    const pk::OutlineDesc od = scene_test::outlineDesc(*shape.outline);
    const pk::PieceU& p = shape.piece;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const size_t cells = size_t(od.cellsX) * size_t(od.cellsY);
    const float cell = c.apart * od.cellSize / p.outlineScale;
    for (int n : {1, 2, 5, 7, 8, 9, 12, 17}) {
      SCOPED_TRACE(testing::Message() << n << " points");
      std::vector<float> lx, ly;
      // A cell a point along a row off the grid's lines, and down a few rows.
      for (int i = 0; i < n; ++i)
        lx.push_back(-9.3f + cell * float(i)), ly.push_back(-4.1f + 0.4f * cell * float(i));
      ASSERT_GT(deduv::shapeDistanceFloor(p, shape.outline->field.data(), od, lx.data(), ly.data(), n), -kInf);
      for (int i = 0; i < n; ++i) {
        const float gx = (lx[size_t(i)] + p.halfW) * p.outlineScale * od.invCellSize - 0.5f;
        const float gy = (ly[size_t(i)] + p.halfH) * p.outlineScale * od.invCellSize - 0.5f;
        const int cx = int(std::floor(gx)), cy = int(std::floor(gy));
        for (int dy : {0, 1})
          for (int dx : {0, 1})
            for (size_t plane : {size_t(0), size_t(1)})
              for (float bad : {nan, -nan, kInf, -kInf, 3e30f, -3e30f, std::nextafter(1e30f, kInf), 1e30f}) {
                std::vector<float> f = shape.outline->field;
                f[plane * cells + size_t(cy + dy) * size_t(od.cellsX) + size_t(cx + dx)] = bad;
                const float floor = deduv::shapeDistanceFloor(p, f.data(), od, lx.data(), ly.data(), n);
                if (bad == 1e30f) {
                  EXPECT_GT(floor, -kInf) << "point " << i << " plane " << plane;
                } else {
                  EXPECT_EQ(floor, -kInf) << "point " << i << " corner " << dx << "," << dy << " plane " << plane
                                          << " value " << bad;
                }
              }
      }
    }
  }
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
