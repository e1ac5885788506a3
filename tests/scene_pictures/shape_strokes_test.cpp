// Shape and strokes pictures: sizes, keys, fills, the thin-line rule and
// their caches, which are emptied whole when they pass 256 entries.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "deduv/diag_hook.h"
#include "deduv/maths.h"
#include "deduv/scene_pictures.h"
#include "deduv/worker_pool.h"
#include "picture_checks.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using deduv::ShapePoint;
using deduv::ShapePolygon;
using scenetest::px8;
using scenetest::pxf;
using Strokes = std::vector<std::vector<ShapePoint>>;

ShapePolygon rect(double x0, double y0, double x1, double y1) { return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}; }

// Polygons no other test asks for.
std::vector<ShapePolygon> freshShape() {
  static int n = 0;
  ++n;
  return {{{0, 0}, {1, 0}, {0.3 + n * 1e-4, 0.9}}};
}

std::mutex gDiagLock;
std::vector<std::string> gDiag;
void keepDiag(const char* line) {
  std::lock_guard<std::mutex> lock(gDiagLock);
  gDiag.emplace_back(line);
}

TEST(Shape, SizesAndMargins) {
  struct Case {
    std::vector<ShapePolygon> polys;
    int size, w, h;
  };
  const Case cases[] = {
      {{rect(0, 0, 1, 1)}, 640, 640, 640},
      {{rect(0, 0, 16, 9)}, 640, 640, 363},  // o = 39.625
      {{rect(5, 5, 6, 5.5)}, 200, 200, 103},
      {{rect(0, 0, 1, 0.001)}, 640, 640, 8},  // never under 8
      {{rect(0, 0, 1, 1)}, 3, 8, 8},          // sizes under 8 draw at 8
      {{rect(0, 0, 1, 1)}, -50, 8, 8},
  };
  for (const Case& k : cases) {
    const deduv::PicturePtr p = deduv::makeShapePicture(k.polys, k.size, true);
    ASSERT_TRUE(p) << k.size;
    EXPECT_EQ(p->width, k.w) << k.size;
    EXPECT_EQ(p->height, k.h) << k.size;
    EXPECT_EQ(p->stride, 4 * k.w);
    EXPECT_EQ(p->source, "shape");
  }
  // The unit square: a 3-pixel clear margin, opaque white inside.
  const deduv::PicturePtr sq = deduv::makeShapePicture({rect(0, 0, 1, 1)}, 640, false);
  ASSERT_TRUE(sq);
  ASSERT_TRUE(sq->outline);
  EXPECT_TRUE(sq->outline->valid);
  for (int i = 0; i < 640; ++i) {
    for (int m : {0, 1, 2, 637, 638, 639}) {
      ASSERT_EQ(px8(*sq, i, m)[3], 0) << i << "," << m;
      ASSERT_EQ(px8(*sq, m, i)[3], 0) << m << "," << i;
    }
    if (i >= 3 && i < 637) {
      ASSERT_EQ(px8(*sq, i, 3), (std::array<int, 4>{255, 255, 255, 255}));
      ASSERT_EQ(px8(*sq, 636, i), (std::array<int, 4>{255, 255, 255, 255}));
    }
  }
}

TEST(Shape, EvenOddFillAndAntialiasing) {
  const auto ring = deduv::makeShapePicture({rect(0, 0, 4, 4), rect(1, 1, 3, 3)}, 400, false);
  ASSERT_TRUE(ring);
  EXPECT_EQ(px8(*ring, 200, 200)[3], 0);    // the hole
  EXPECT_EQ(px8(*ring, 50, 200)[3], 255);   // the band
  const auto tri = deduv::makeShapePicture({{{0, 0}, {1, 0}, {0.4, 1}}}, 100, false);
  ASSERT_TRUE(tri);
  int partial = 0;
  for (int c = 0; c < tri->width; ++c) {
    const int a = px8(*tri, c, 50)[3];
    partial += a > 0 && a < 255;
  }
  EXPECT_GE(partial, 2);  // soft pixels on each slanted side
  EXPECT_LE(partial, 4);
}

TEST(Shape, KeyByShapeOrExactPoints) {
  const std::vector<ShapePolygon> a = {{{0, 0}, {2, 0}, {1, 1.7}}};
  const std::vector<ShapePolygon> b = {{{10, 20}, {14, 20}, {12, 23.4}}};  // a scaled by 2 and moved
  const auto byShapeA = deduv::makeShapePicture(a, 640, true);
  EXPECT_EQ(byShapeA, deduv::makeShapePicture(b, 640, true));
  const auto exactA = deduv::makeShapePicture(a, 640, false);
  const auto exactB = deduv::makeShapePicture(b, 640, false);
  EXPECT_NE(exactA, exactB);
  EXPECT_NE(exactA, byShapeA);
  EXPECT_TRUE(scenetest::samePixels(*exactA, *exactB));
  EXPECT_TRUE(scenetest::samePixels(*exactA, *byShapeA));
  EXPECT_EQ(exactA, deduv::makeShapePicture(a, 640, false));
  // The size is part of the key.
  EXPECT_NE(deduv::makeShapePicture(a, 320, true), byShapeA);
  EXPECT_EQ(deduv::makeShapePicture(a, 320, true)->width, 320);
}

TEST(Shape, DegenerateInput) {
  const std::vector<std::vector<ShapePolygon>> none = {
      {},
      {{}},
      {{{1, 1}}},
      {{{0, 0}, {0, 5}}},                  // vertical line
      {{{0, 2}, {3, 2}, {7, 2}}},          // horizontal line
      {{{0, 0}, {NAN, 1}, {1, 1}}},        // not a number
      {{{0, 0}, {1e308, 1}, {-1e308, 2}}}  // extent past a double
  };
  for (size_t i = 0; i < none.size(); ++i) {
    EXPECT_FALSE(deduv::makeShapePicture(none[i], 640, true)) << i;
    EXPECT_FALSE(deduv::makeShapePicture(none[i], 640, false)) << i;
  }
  // Collinear on a slant: an area span but no inside; drawn clear and cached.
  const std::vector<ShapePolygon> slant = {{{0, 0}, {1, 0.7}, {2, 1.4}}};
  const auto p = deduv::makeShapePicture(slant, 64, true);
  ASSERT_TRUE(p);
  for (size_t i = 3; i < p->pixels.size(); i += 4) ASSERT_EQ(p->pixels[i], 0);
  EXPECT_EQ(p, deduv::makeShapePicture(slant, 64, true));
}

TEST(Shape, LargeSizeIsCappedAndReported) {
  deduv::setDiagSink(keepDiag);
  const std::vector<ShapePolygon> bar = {rect(0, 0, 1, 0.01)};
  const auto big = deduv::makeShapePicture(bar, 2000000000, false);
  const auto atCap = deduv::makeShapePicture(bar, deduv::kShapeMaxSize, false);
  deduv::setDiagSink(nullptr);
  ASSERT_TRUE(big);
  EXPECT_EQ(big->width, 4096);
  EXPECT_EQ(big->height, 47);
  EXPECT_EQ(big, atCap);  // the same picture, the same key
  std::lock_guard<std::mutex> lock(gDiagLock);
  ASSERT_EQ(gDiag.size(), 1u);
  EXPECT_EQ(gDiag[0], "shape picture size 2000000000 capped to 4096");
  // Rounding never pushes a capped picture past the cap.
  const std::vector<ShapePolygon> star = {{{0, 1}, {0.95, 0.31}, {0.59, -0.81}, {-0.59, -0.81}, {-0.95, 0.31}}};
  const auto s = deduv::makeShapePicture(star, 5000, true);
  ASSERT_TRUE(s);
  EXPECT_LE(std::max(s->width, s->height), 4096);
}

TEST(Shape, CacheEmptiedPastItsLimit) {
  const std::vector<ShapePolygon> a = freshShape();
  const auto first = deduv::makeShapePicture(a, 16, false);
  // Fill until the cache empties; asking for `a` again then leaves exactly
  // two entries: the last fresh one and `a`.
  int added = 0;
  for (; added < 400; ++added) {
    deduv::makeShapePicture(freshShape(), 16, false);
    if (deduv::makeShapePicture(a, 16, false) != first) break;
  }
  ASSERT_LT(added, 400);
  const auto again = deduv::makeShapePicture(a, 16, false);
  for (int i = 0; i < 255; ++i) deduv::makeShapePicture(freshShape(), 16, false);
  EXPECT_EQ(deduv::makeShapePicture(a, 16, false), again);  // 257 entries, still held
  deduv::makeShapePicture(freshShape(), 16, false);          // emptied before this insertion
  const auto rebuilt = deduv::makeShapePicture(a, 16, false);
  EXPECT_NE(rebuilt, again);
  EXPECT_TRUE(scenetest::samePixels(*rebuilt, *again));
}

TEST(Shape, ManyThreadsGetIdenticalPictures) {
  const std::vector<ShapePolygon> star = {{{0, 1}, {0.22, 0.3}, {0.95, 0.31}, {0.36, -0.12}, {0.59, -0.81},
                                           {0, -0.38}, {-0.59, -0.81}, {-0.36, -0.12}, {-0.95, 0.31},
                                           {-0.22, 0.3}}};
  const auto got = scenetest::askTogether(8, [&] { return deduv::makeShapePicture(star, 300, true); });
  for (const auto& p : got) {
    ASSERT_TRUE(p);
    EXPECT_TRUE(scenetest::samePixels(*p, *got[0]));
  }
  const auto later = deduv::makeShapePicture(star, 300, true);
  EXPECT_EQ(later, deduv::makeShapePicture(star, 300, true));
}

// ---- strokes ----

struct Result {
  deduv::PicturePtr pic;
  double w = -1, h = -1, total = -1;
};

Result strokes(const Strokes& s, const std::vector<double>& widths, double width, double scale, double gap = 0.02,
               int seed = 1, const std::vector<double>* starts = nullptr) {
  Result r;
  r.pic = deduv::makeStrokesPicture(s, widths, width, scale, gap, seed, r.w, r.h, r.total, starts);
  return r;
}

// The pixel whose centre is nearest to drawing point (x, y).
std::array<float, 4> at(const Result& r, double x0, double y0, double x, double y) {
  const double pw = r.w / r.pic->width, ph = r.h / r.pic->height;
  return pxf(*r.pic, int((x - x0) / pw), int((y - y0) / ph));
}

TEST(Strokes, SizesAndClamp) {
  struct Case {
    Strokes s;
    double width, scale;
    int w, h;
    double wu;
  };
  const Case cases[] = {
      {{{{0, 0}}}, 0.25, 100, 75, 75, 0.75},                 // a dot: pads of 1.5 widths
      {{{{0, 0}, {2, 1}}}, 0.1, 50, 115, 65, 2.3},
      {{{{0, 0}, {10, 0}}}, 0.001, 1000, 4096, 4, 10.003},   // clamped both ways
      {{{{0, 0}, {1, 1}}}, 0.1, 0.01, 4, 4, 1.3},
  };
  for (const Case& k : cases) {
    const Result r = strokes(k.s, {}, k.width, k.scale);
    ASSERT_TRUE(r.pic);
    EXPECT_EQ(r.pic->width, k.w) << k.wu;
    EXPECT_EQ(r.pic->height, k.h) << k.wu;
    EXPECT_EQ(r.pic->isFloat, 1);
    EXPECT_EQ(r.pic->stride, 4 * k.w);
    EXPECT_EQ(r.pic->source, "strokes");
    EXPECT_NEAR(r.w, k.wu, 1e-9);
  }
}

TEST(Strokes, DotIsRoundAndStartsAtZero) {
  const Result r = strokes({{{0, 0}}}, {}, 0.25, 100);
  ASSERT_TRUE(r.pic);
  EXPECT_EQ(r.total, 0);
  const auto c = pxf(*r.pic, 37, 37);
  EXPECT_EQ(c[0], 0.f);
  EXPECT_EQ(c[2], 0.f);
  EXPECT_EQ(c[3], 1.f);
  EXPECT_GE(c[1], 0.08f);
  EXPECT_LE(c[1], 1.f);
  EXPECT_EQ(pxf(*r.pic, 0, 0)[3], 0.f);
  // Round: the same coverage a radius away along each axis (the width wobble
  // is along the stroke, constant for a dot).
  EXPECT_FLOAT_EQ(pxf(*r.pic, 37 + 12, 37)[3], pxf(*r.pic, 37, 37 + 12)[3]);
  EXPECT_FLOAT_EQ(pxf(*r.pic, 37 - 12, 37)[3], pxf(*r.pic, 37, 37 - 12)[3]);
}

TEST(Strokes, DrawOnPositionsGapsAndStarts) {
  const Strokes two = {{{0, 0}, {1, 0}}, {{0, 1}, {1, 1}}};
  const double x0 = -0.15, y0 = -0.15;  // pads of 1.5 default widths
  const Result r = strokes(two, {}, 0.1, 100);
  ASSERT_TRUE(r.pic);
  EXPECT_NEAR(r.total, 2.02, 1e-12);
  EXPECT_NEAR(at(r, x0, y0, 0.5, 0)[0], 0.5, 0.01);
  EXPECT_NEAR(at(r, x0, y0, 0.5, 1)[0], 1.52, 0.01);
  const std::vector<double> starts = {0, 0};
  const Result s = strokes(two, {}, 0.1, 100, 0.02, 1, &starts);
  EXPECT_NE(s.pic, r.pic);
  EXPECT_NEAR(s.total, 1.0, 1e-12);
  EXPECT_NEAR(at(s, x0, y0, 0.5, 1)[0], 0.5, 0.01);
  // Strokes without points are skipped but still count for the gap.
  const Result e = strokes({{}, {{0, 0}, {1, 0}}}, {}, 0.1, 100);
  EXPECT_NEAR(e.total, 1.02, 1e-12);
}

// Where a later stroke crosses or ends on an earlier one, the ink they share
// shows from the earlier: drawing the later one never leaves a gap in a line
// already drawn.
TEST(Strokes, SharedInkShowsFromTheEarlierStroke) {
  const Strokes tee = {{{0, 0}, {1, 0}}, {{0.5, 0}, {0.5, 1}}};
  const double x0 = -0.15, y0 = -0.15;
  for (const bool ownWidths : {false, true}) {
    SCOPED_TRACE(ownWidths);
    const Result r = strokes(tee, ownWidths ? std::vector<double>{0.1, 0.1} : std::vector<double>{}, 0.1, 100);
    ASSERT_TRUE(r.pic);
    EXPECT_NEAR(at(r, x0, y0, 0.5, 0.02)[0], 0.5, 0.01);   // on the first line, under the stem's end
    EXPECT_NEAR(at(r, x0, y0, 0.5, 0.5)[0], 1.52, 0.01);   // the stem itself keeps its own
    EXPECT_NEAR(at(r, x0, y0, 0.2, 0.02)[0], 0.2, 0.01);   // the first line away from it
  }
}

TEST(Strokes, FillGroupsRiseOrAppearAtOnce) {
  const Strokes s = {{{0, -0.5}, {1, -0.5}}, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}};
  const double x0 = -0.15, y0 = -0.65;
  // Group 0 rises with its outline: start 1.02, length 3.
  const Result rising = strokes(s, {0, -100}, 0.1, 100);
  ASSERT_TRUE(rising.pic);
  EXPECT_NEAR(rising.total, 4.02, 1e-12);
  const auto low = at(rising, x0, y0, 0.5, 0.25), high = at(rising, x0, y0, 0.5, 0.75);
  EXPECT_EQ(low[3], 1.f);
  EXPECT_EQ(high[3], 1.f);
  EXPECT_NEAR(low[0], 1.02 + 0.25 * 3, 0.05);
  EXPECT_NEAR(high[0], 1.02 + 0.75 * 3, 0.05);
  EXPECT_GE(low[1], 0.95f);
  // The outline itself draws no line: just above the top there is no ink,
  // and the bare pixels next to the fill wait for the fill.
  const auto above = at(rising, x0, y0, 0.5, 1.015);
  EXPECT_EQ(above[3], 0.f);
  EXPECT_GT(above[0], 3.9f);

  // Groups 500 and up show whole as soon as they start.
  const Result atOnce = strokes(s, {0, -600}, 0.1, 100);
  ASSERT_TRUE(atOnce.pic);
  EXPECT_NE(atOnce.pic, rising.pic);
  const float start = float(1.02 + 1e-6);
  for (double y : {0.05, 0.3, 0.6, 0.95}) {
    const auto p = at(atOnce, x0, y0, 0.5, y);
    EXPECT_EQ(p[3], 1.f);
    EXPECT_EQ(p[0], start) << y;
  }
  EXPECT_EQ(at(atOnce, x0, y0, 0.5, 1.015)[0], start);
  // The line stroke keeps its own positions.
  EXPECT_NEAR(at(atOnce, x0, y0, 0.5, -0.5)[0], 0.5, 0.01);
}

// The column's ink summed over the rows near a horizontal 0.1-pixel line,
// for the line at 20 heights across one pixel.
std::vector<double> thinLineSums(bool thinFix) {
  std::vector<double> sums;
  for (int step = 0; step < 20; ++step) {
    deduv::StrokesInput in;
    const double dy = step * 0.01 / 20;
    // Two dots far away fix the frame, so only the line moves.
    in.strokes = {{{0, dy}, {1, dy}}, {{0.5, -0.5}}, {{0.5, 1}}};
    in.widths = {0.001};
    in.width = 0.1;
    in.scale = 100;
    deduv::StrokesExtent ext;
    const auto pic = deduv::drawStrokesPicture(in, thinFix, &ext);
    const double x0 = -0.15, y0 = -0.65, pw = ext.widthUnits / pic->width, ph = ext.heightUnits / pic->height;
    const int c = int((0.5 - x0) / pw);
    double sum = 0;
    for (int r = 0; r < pic->height; ++r)
      if (std::fabs(y0 + (r + 0.5) * ph - dy) < 0.05) sum += pxf(*pic, c, r)[3];
    sums.push_back(sum);
  }
  return sums;
}

TEST(Strokes, ThinLinesDrawnAtTheMinimumWidthButLighter) {
  const std::vector<double> fixed = thinLineSums(true), plain = thinLineSums(false);
  for (double s : fixed) {
    EXPECT_GT(s, 0.06);  // about 0.1 pixel of ink wherever the line falls
    EXPECT_LT(s, 0.14);
  }
  // Without the rule the line vanishes between pixel centres.
  EXPECT_LT(*std::min_element(plain.begin(), plain.end()), 0.01);
  EXPECT_GT(*std::max_element(plain.begin(), plain.end()), 0.3);
}

TEST(ThinFixSwitch, ReadFromTheEnvironmentOnce) {
  const char* v = std::getenv("VELLORAWORLD_NO_THINFIX");
  const bool expected = !(v && v[0] == '1');
  EXPECT_EQ(deduv::thinFixEnabled(), expected);
  // The cached builder draws with the switch.
  deduv::StrokesInput in;
  in.strokes = {{{0, 0}, {1, 0.3}}, {{0.5, -0.5}}};
  in.widths = {0.002};
  in.width = 0.1;
  in.scale = 100;
  in.seed = 4242;
  const Result r = strokes(in.strokes, in.widths, in.width, in.scale, in.gap, in.seed);
  const auto drawn = deduv::drawStrokesPicture(in, expected, nullptr);
  EXPECT_TRUE(scenetest::samePixels(*r.pic, *drawn));
  EXPECT_FALSE(scenetest::samePixels(*r.pic, *deduv::drawStrokesPicture(in, !expected, nullptr)));
}

// Wavy lines of several widths over a rising fill and an at-once fill, a
// dot and lines that cross: every rule of the drawing in one picture of
// 690 x 500 pixels.
deduv::StrokesInput mixedDrawing() {
  deduv::StrokesInput in;
  for (int s = 0; s < 9; ++s) {
    std::vector<ShapePoint> line;
    for (int i = 0; i <= 90; ++i) line.push_back({i / 15.0, s * 0.45 + 0.25 * std::sin(i * 0.23 + s)});
    in.strokes.push_back(line);
    in.widths.push_back(s % 3 == 0 ? 0.0 : 0.02 + 0.03 * s);
  }
  in.strokes.push_back({{0.5, 0.2}, {3.5, 0.4}, {3.2, 2.9}, {0.8, 2.6}});
  in.widths.push_back(-100);  // rises with its outline
  in.strokes.push_back({{3.8, 1.0}, {5.6, 1.3}, {5.0, 3.4}});
  in.widths.push_back(-600);  // whole at once
  in.strokes.push_back({{2.0, 1.5}});
  in.widths.push_back(0.3);
  in.strokes.push_back({{0, 3.8}, {6, -0.2}});
  in.widths.push_back(0.004);  // thinner than a pixel
  in.width = 0.08;
  in.scale = 100;
  in.seed = 77;
  in.starts = {0.5, 0.1};
  return in;
}

uint64_t pixelHash(const deduv::Picture& pic) {
  return deduv::fnv1a64(pic.pixels.data(), pic.pixels.size(), 0xcbf29ce484222325ull);
}

TEST(Strokes, BandsDrawTheSamePixelsAsOnePass) {
  // The hashes of the pixels the drawing had when it was made in one pass
  // over whole-picture buffers.
  const deduv::StrokesInput in = mixedDrawing();
  const struct {
    bool thinFix;
    uint64_t hash;
  } cases[] = {{true, 0x974eca6ee946fe72ull}, {false, 0x6b1cfbf86a80cf73ull}};
  for (const auto& c : cases) {
    deduv::StrokesExtent ext;
    const auto whole = deduv::drawStrokesPicture(in, c.thinFix, &ext);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->width, 690);
    EXPECT_EQ(whole->height, 500);
    EXPECT_EQ(pixelHash(*whole), c.hash) << std::hex << pixelHash(*whole);
    // Bands of one row, of a few rows (a fill's edge and its bare neighbours
    // fall across band seams) and of more rows than the picture has.
    for (int rows : {1, 2, 3, 7, 64, 499, 1000}) {
      deduv::StrokesExtent banded;
      const auto pic = deduv::drawStrokesPicture(in, c.thinFix, &banded, rows);
      ASSERT_TRUE(pic);
      EXPECT_TRUE(scenetest::samePixels(*pic, *whole)) << rows << " rows a band";
      EXPECT_EQ(banded.totalLength, ext.totalLength);
      EXPECT_EQ(banded.widthUnits, ext.widthUnits);
    }
  }
}

TEST(Strokes, DrawnInsideAWorkerPoolJob) {
  // Render jobs run on the process pool and draw pictures there: the drawing
  // then works on the job's own thread and gives the same pixels.
  deduv::StrokesInput in = mixedDrawing();
  in.scale = 40;
  const auto want = deduv::drawStrokesPicture(in, true, nullptr, 16);
  ASSERT_TRUE(want);
  ASSERT_GE(want->height, 64);  // several bands, each wide enough to share out
  std::vector<deduv::PicturePtr> got(24);
  deduv::workerPool().parallelFor(0, int32_t(got.size()), [&](int32_t lo, int32_t hi) {
    for (int32_t i = lo; i < hi; ++i) got[size_t(i)] = deduv::drawStrokesPicture(in, true, nullptr, 16);
  });
  for (const auto& pic : got) {
    ASSERT_TRUE(pic);
    EXPECT_TRUE(scenetest::samePixels(*pic, *want));
  }
  // The cached builder too, at the size its callers ask for.
  double w = 0, h = 0, total = 0;
  deduv::PicturePtr cached;
  deduv::workerPool().parallelFor(0, 32, [&](int32_t lo, int32_t) {
    if (lo == 0)
      cached = deduv::makeStrokesPicture(in.strokes, in.widths, in.width, 40, in.gap, 4343, w, h, total, &in.starts);
  });
  ASSERT_TRUE(cached);
  EXPECT_EQ(cached->width, want->width);
}

TEST(Strokes, KeyAndCacheHits) {
  const Strokes s = {{{0, 0}, {1, 0.5}, {2, 0}}};
  const Result a = strokes(s, {}, 0.1, 50);
  ASSERT_TRUE(a.pic);
  const Result again = strokes(s, {}, 0.1, 50);
  EXPECT_EQ(again.pic, a.pic);
  EXPECT_EQ(again.w, a.w);
  EXPECT_EQ(again.h, a.h);
  EXPECT_EQ(again.total, a.total);
  const Result others[] = {strokes(s, {}, 0.1, 50, 0.03), strokes(s, {}, 0.1, 50, 0.02, 2),
                           strokes(s, {}, 0.1, 51), strokes(s, {0}, 0.1, 50), strokes(s, {}, 0.11, 50)};
  for (const Result& o : others) {
    ASSERT_TRUE(o.pic);
    EXPECT_NE(o.pic, a.pic);
  }
  // Nothing to draw: empty, outputs untouched.
  for (const Strokes& empty : {Strokes{}, Strokes{{}, {}}}) {
    const Result e = strokes(empty, {}, 0.1, 50);
    EXPECT_FALSE(e.pic);
    EXPECT_EQ(e.w, -1);
    EXPECT_EQ(e.h, -1);
    EXPECT_EQ(e.total, -1);
  }
}

TEST(Strokes, BadNumbersStayInBounds) {
  const Strokes s = {{{0, 0}, {1, 1}}, {{0.2, 0.8}, {0.8, 0.2}, {0.5, 0.9}}};
  const double scales[] = {NAN, -5, 0, 1e-300, INFINITY * 0};
  for (double scale : scales) {
    const Result r = strokes(s, {-1e300, 0}, 0.05, scale);
    ASSERT_TRUE(r.pic);
    EXPECT_GE(r.pic->width, 4);
    EXPECT_LE(r.pic->width, 4096);
  }
  EXPECT_TRUE(strokes(s, {}, 0, 100).pic);   // zero default width
  EXPECT_TRUE(strokes(s, {}, -1, 100).pic);  // negative default width
}

TEST(Strokes, CacheEmptiedPastItsLimit) {
  static int seed = 100000;
  const Strokes s = {{{0, 0}, {1, 0}}};
  const auto make = [&](int sd) { return strokes(s, {}, 0.1, 4, 0.02, sd).pic; };
  const int mine = ++seed;
  const auto first = make(mine);
  int added = 0;
  for (; added < 400; ++added) {
    make(++seed);
    if (make(mine) != first) break;
  }
  ASSERT_LT(added, 400);
  const auto again = make(mine);
  for (int i = 0; i < 255; ++i) make(++seed);
  EXPECT_EQ(make(mine), again);
  make(++seed);
  EXPECT_NE(make(mine), again);
}

TEST(Strokes, ManyThreadsGetIdenticalPictures) {
  Strokes s;
  for (int i = 0; i < 6; ++i) s.push_back({{0, i * 0.2}, {1, i * 0.2 + 0.1}, {2, i * 0.2}});
  s.push_back({{0, 0}, {2, 0}, {2, 1}, {0, 1}});
  const std::vector<double> widths = {0, 0, 0, 0.03, 0, 0, -100};
  std::vector<Result> results(8);
  std::atomic<int> next{0};
  const auto got = scenetest::askTogether(8, [&] {
    Result r = strokes(s, widths, 0.05, 120, 0.02, 77);
    const deduv::PicturePtr p = r.pic;
    results[size_t(next.fetch_add(1))] = std::move(r);
    return p;
  });
  for (size_t i = 0; i < got.size(); ++i) {
    ASSERT_TRUE(got[i]);
    EXPECT_TRUE(scenetest::samePixels(*got[i], *got[0]));
    EXPECT_EQ(results[i].total, results[0].total);
    EXPECT_EQ(results[i].w, results[0].w);
  }
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
