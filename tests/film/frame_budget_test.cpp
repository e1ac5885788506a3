// What one frame may take, counted before it is taken: the tile cells an op
// can have (never fewer than the prep gives it), the ops past the cells'
// budget left out in paint order, a cell of thousands of edges shaded in
// batches with the same winding, and the ops a film frame's list may hold.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "film/document/film_reader.h"
#include "film/frames/compose_frame.h"
#include "film/frames/draw_list.h"
#include "film/vector/path_data.h"
#include "film/vector/tile_frame.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

std::shared_ptr<const sl::Path> pathOf(const std::string& data) {
  auto p = std::make_shared<sl::Path>();
  EXPECT_TRUE(sl::parsePathData(data, *p));
  return p;
}

sl::DrawOp fillOf(const std::string& data) {
  sl::DrawOp op;
  op.path = pathOf(data);
  op.color = {0, 0, 0, 1};
  return op;
}

// A polygon of n sides around (cx, cy): enough segments for the cells of a tile each.
std::string polygon(double cx, double cy, double r, int n) {
  std::string d;
  for (int i = 0; i < n; ++i) {
    const double a = 2 * M_PI * i / n;
    d += (i ? " L" : "M") + std::to_string(cx + r * std::cos(a)) + " " + std::to_string(cy + r * std::sin(a));
  }
  return d + " Z";
}

// The words the prep gave an op, as the ceiling counts them: a tile list
// entry per tile, two a cell, its winding counts with their marks, and the
// tree of a wide ramp's segments.
std::uint64_t wordsGiven(const sl::OpTiles& t) {
  if (!t.valid) return 0;
  std::uint64_t covers = 0;
  for (const std::uint8_t c : t.cellIsCover) covers += c;
  const std::uint64_t tiles = std::uint64_t(t.tileX1 - t.tileX0 + 1) * std::uint64_t(t.tileY1 - t.tileY0 + 1);
  return tiles + t.cellRanges.size() + covers + covers / 4 + t.fieldBoxes.size() + t.fieldLinks.size() +
         t.fieldOrder.size();
}

}  // namespace

TEST(FrameCells, CeilingIsNeverBelowWhatThePrepGives) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    sl::DrawOp op;
    sl::Affine xf;
  } cases[] = {
      {"a small sharp fill", fillOf("M10 10 L40 10 L40 30 Z"), {}},
      {"a large sharp fill of many sides", fillOf(polygon(300, 200, 180, 96)), {}},
      {"a soft fill", fillOf(polygon(200, 150, 90, 40)), {}},
      {"a dashed stroke", fillOf("M5 5 C 200 0 300 400 600 380"), {}},
      {"a pen stroke", fillOf("M20 300 L600 20"), {}},
      {"a turned and scaled fill", fillOf(polygon(0, 0, 50, 64)), sl::Affine::translation(320, 200) *
                                                                      sl::Affine::rotation(33) *
                                                                      sl::Affine::scaling(3, 1.5)},
      {"a fill mostly off the frame", fillOf(polygon(-400, 100, 500, 80)), {}},
      {"a fill wholly off the frame", fillOf("M-90 -90 L-10 -90 L-10 -10 Z"), {}},
      {"curves far out", fillOf("M0 0 C 1e9 0 0 1e9 300 300 Z"), {}},
      {"a clipped fill", fillOf(polygon(320, 240, 300, 70)), {}},
      {"a wide soft fill", fillOf(polygon(200, 150, 90, 300)), {}},
      {"a wide soft stroke", fillOf("M5 5 C 200 0 300 400 600 380 S 100 100 40 460"), {}},
  };
  cases[2].op.feather = 6;
  cases[3].op.stroke = true, cases[3].op.width = 9, cases[3].op.dashOn = 12, cases[3].op.dashOff = 5;
  cases[4].op.stroke = true, cases[4].op.width = 14, cases[4].op.pen = 3, cases[4].op.penB = 0.5;
  cases[9].op.clipPath = pathOf("M100 100 L300 100 L300 300 Z");
  cases[10].op.feather = 400;
  cases[11].op.stroke = true, cases[11].op.width = 3, cases[11].op.feather = 900, cases[11].op.pen = 2;
  sl::DrawOp broken = fillOf("M0 0 L10 0 L10 10 Z");
  std::const_pointer_cast<sl::Path>(broken.path)->points[1].x = nan;
  const sl::Affine views[] = {sl::Affine{}, sl::Affine::scaling(2.5, 2.5), sl::Affine::scaling(0.2, 0.2)};
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.op.xf = c.xf;
    for (const sl::Affine& view : views) {
      sl::OpTiles built;
      sl::buildTileSegments(c.op, view, 640, 480, false, false, true, built);
      const std::uint64_t points = c.op.path->flattenedPoints(view * c.op.xf, sl::kFlattenTolerance);
      EXPECT_GE(sl::opCellWords(c.op, view, 640, 480, points), wordsGiven(built));
    }
  }
  // A point that is not a number gives no cells, and a ceiling all the same.
  sl::OpTiles none;
  sl::buildTileSegments(broken, sl::Affine{}, 640, 480, false, false, true, none);
  EXPECT_FALSE(none.valid);
  EXPECT_GT(sl::opCellWords(broken, sl::Affine{}, 640, 480, 4), 0u);
}

// Full-frame fills of many sides take some 680000 words each at 1920 x 1080:
// twenty-three fit, the next ones are left out, and a small op after them is
// still drawn.
TEST(FrameCells, OpsPastTheBudgetAreLeftOutInPaintOrder) {
  sl::OpList list;
  for (int i = 0; i < 30; ++i) {
    sl::DrawOp big = fillOf(polygon(960, 540, 1400, 200));
    big.opacity = 0.5;
    list.ops.push_back(big);
  }
  list.ops.push_back(fillOf("M4 4 L12 4 L12 12 L4 12 Z"));
  const std::uint64_t each = sl::opCellWords(list.ops[0], sl::Affine{}, 1920, 1080, 200);
  const int fit = int(sl::kMaxFrameCellWords / each);
  ASSERT_LT(fit, 30);
  const sl::FrameBudgetTally tally = sl::tallyFrameBudgets(list.ops, sl::Affine{}, 1920, 1080);
  EXPECT_EQ(tally.overPoints, 0);
  EXPECT_EQ(tally.overCells, 30 - fit);
  EXPECT_EQ(sl::frameBudgetProblem(tally),
            "the frame's shapes need more than 64 MB of tile cells: " + std::to_string(30 - fit) + " shapes left out");
  sl::TileFrame frame;
  sl::prepDrawItems(list, sl::Affine{}, 1920, 1080, frame);
  EXPECT_EQ(frame.opsOverTileBudget, 30 - fit);
  EXPECT_EQ(frame.cmdCount, fit + 1);
  EXPECT_EQ(sl::frameBudgetProblem({}), "");
}

// A lettering-like outline of 60 zigzags apart in x with its points at
// infinity in y draws nothing. The prep keeps it whole, as check's count
// does: split by its squares, each piece would count as the whole frame.
// A refusal names the first op left out by its tag.
TEST(FrameCells, AnOutlineAtInfinityCountsOnceAndARefusalNamesItsTag) {
  // Each square has enough points for sharp tiles over the whole frame.
  std::string squares;
  for (int i = 0; i < 60; ++i) {
    squares += "M" + std::to_string(i * 30) + " 0";
    for (int k = 0; k <= 60; ++k) squares += " L" + std::to_string(i * 30 + k % 2 * 10) + " " + std::to_string(k) + "e306";
    squares += " Z ";
  }
  sl::OpList list;
  sl::DrawOp far = fillOf(squares);
  far.xf = sl::Affine::scaling(1, 10);
  list.ops.push_back(far);
  EXPECT_EQ(sl::tallyFrameBudgets(list.ops, sl::Affine{}, 1920, 1080).overCells, 0);
  sl::TileFrame frame;
  sl::prepDrawItems(list, sl::Affine{}, 1920, 1080, frame);
  EXPECT_EQ(frame.opsOverTileBudget, 0);

  sl::FrameBudgetTally tally;
  tally.overCells = 2;
  tally.firstTag = 5;
  const auto whose = [](std::int32_t tag) { return tag == 5 ? std::string("layer 5 \"chart\"") : std::string(); };
  EXPECT_EQ(sl::frameBudgetProblem(tally, whose),
            "the frame's shapes need more than 64 MB of tile cells: 2 shapes left out, the first of them from layer 5 "
            "\"chart\"");
  tally.firstTag = -1;
  EXPECT_EQ(sl::frameBudgetProblem(tally, whose), "the frame's shapes need more than 64 MB of tile cells: 2 shapes left out");
}

// An outline that goes round a square n times: even-odd, it covers the
// square when n is odd and nothing when n is even. Thousands of edges in a
// cell are found and applied in batches, and a row whose crossings pass its
// bound gives them up: a batch lost or counted twice flips the answer.
TEST(FrameCells, ManyEdgesInACellKeepTheirWinding) {
  for (const int side : {40, 120}) {    // a row of cells, and a cell a tile
    for (const int turns : {3001, 3000}) {
      SCOPED_TRACE(std::to_string(side) + " px, " + std::to_string(turns) + " turns");
      std::string d = "M8 8";
      for (int k = 0; k < turns; ++k)
        d += " L" + std::to_string(8 + side) + " 8 L" + std::to_string(8 + side) + " " + std::to_string(8 + side) +
             " L8 " + std::to_string(8 + side) + " L8 8";
      sl::OpList list;
      sl::DrawOp op = fillOf(d + " Z");
      op.evenOdd = true;
      list.ops.push_back(op);
      sl::TileFrame frame;
      sl::prepDrawItems(list, sl::Affine{}, 160, 160, frame);
      std::vector<float> px(160 * 160 * 4, 0.0f);
      sl::RasterWindow window;
      window.rowStride = 160 * 4;
      window.toX = window.toY = 160;
      frame.rasterize(px.data(), window);
      // Black on the white background: red is what the square leaves uncovered.
      const int centre = 8 + side / 2;
      const float red = px[(std::size_t(159 - centre) * 160 + centre) * 4];
      EXPECT_FLOAT_EQ(red, turns % 2 ? 0.0f : 1.0f);
    }
  }
}

// A drawing of thousands of small parts in every layer: the frame's list
// stops at its limit, mid-layer, and counts the layers it could not finish.
TEST(FrameOps, AFrameListStopsAtItsLimit) {
  std::string parts;
  for (int i = 0; i < 30000; ++i) parts += std::string(i ? "," : "") + R"({"name": "p)" + std::to_string(i) + R"(", "d": "M0 0 L9 9"})";
  std::string layers;
  for (int i = 0; i < 6; ++i)
    layers += std::string(i ? "," : "") + R"({"id": "l)" + std::to_string(i) + R"(", "draw": "a", "at": [320, 180]})";
  sl::Json json;
  std::string error;
  ASSERT_TRUE(sl::parseJson(R"({"format": "storyloom/1", "meta": {"size": [640, 360], "duration": 2},
      "drawings": {"a": {"box": [0, 0, 100, 100], "parts": [)" + parts + R"(]}}, "layers": [)" + layers + "]}",
                            json, error))
      << error;
  const auto film = sl::buildWorld(json, "/no/such/folder/film.json", "");
  ASSERT_TRUE(film->errors.empty()) << film->errors[0];
  sl::DrawList list;
  sl::renderFilmFrame(*film, 0.5, 640, 360, nullptr, list);
  EXPECT_GE(list.ops.size(), sl::kMaxFrameOps);
  EXPECT_LT(list.ops.size(), sl::kMaxFrameOps + 100);
  EXPECT_GE(list.layersLeftOut, 3);
  EXPECT_LE(list.layersLeftOut, 4);
  EXPECT_EQ(sl::frameOpsProblem(list).rfind("the frame's layers come to more than 100000 shapes: ", 0), 0u);
}

}}  // namespace VELLORA_TEST_FILE
