// The vector engine end to end: analytic coverage of fills, soft fills,
// strokes and dashes, fill rules, row order, the prep's splits, clips and
// occlusion, picture sampling, and threads that are refused.
#include <gtest/gtest.h>

#include <dirent.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <system_error>
#include <chrono>
#include <thread>

#include "film/vector/path_data.h"
#include "film/vector/pixel_paint.h"
#include "film/vector/tile_frame.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using sl::DrawOp;
using sl::OpList;
using sl::TileFrame;

// A path that doesn't parse marks the test as failed but is still returned, so the test goes on
// with whatever was read.
std::shared_ptr<const sl::Path> pathOf(const char* data) {
  auto p = std::make_shared<sl::Path>();
  EXPECT_TRUE(sl::parsePathData(data, *p));
  return p;
}

DrawOp fill(const char* data, sl::RGBA color = {0, 0, 0, 1}) {
  DrawOp op;
  op.path = pathOf(data);
  op.color = color;
  return op;
}

// Frame rows top-down, RGBA premultiplied.
struct Picture {
  // The pixels are four floats each, row after row from the top. at() checks no bounds, so callers
  // must stay inside the frame.
  int width = 0, height = 0;
  std::vector<float> px;
  const float* at(int x, int y) const { return &px[(static_cast<std::size_t>(y) * width + x) * 4]; }
};

// Runs the whole engine, prep and raster, for one picture. The output starts at -1, a value no
// paint gives, so a pixel the raster skipped stands out in any check.
Picture render(const OpList& list, int w, int h, sl::RasterThreads threads = {}, sl::Affine view = {}) {
  TileFrame frame;
  sl::prepDrawItems(list, view, w, h, frame);
  std::vector<float> out(static_cast<std::size_t>(w) * h * 4, -1.0f);
  sl::RasterWindow win;
  // The stride counts floats, not bytes or pixels: four per pixel.
  win.rowStride = w * 4;
  win.toX = w;
  win.toY = h;
  frame.rasterize(out.data(), win, threads);
  Picture p{w, h, std::vector<float>(out.size())};
  // The raster writes the bottom row first, so row r goes to h - 1 - r and tests can use the y of
  // the outlines.
  for (int r = 0; r < h; ++r)
    std::copy_n(&out[static_cast<std::size_t>(r) * w * 4], w * 4, &p.px[static_cast<std::size_t>(h - 1 - r) * w * 4]);
  return p;
}

// Coverage of a black op on white at a pixel: 1 - red.
float coverage(const Picture& p, int x, int y) { return 1.0f - p.at(x, y)[0]; }

// Threads of this process; the first call starts and joins one so that a
// sanitizer's own helper thread is in every count.
int liveThreads() {
  // A static initialiser runs once per process, so later calls only count.
  static const bool warm = [] {
    std::thread([] {}).join();
    return true;
  }();
  (void)warm;
  int n = 0;
  // Linux lists one directory entry per thread here. The entries "." and ".." are left out, and if
  // the directory can't be opened the count is 0.
  if (DIR* d = opendir("/proc/self/task")) {
    while (dirent* e = readdir(d)) n += e->d_name[0] != '.';
    closedir(d);
  }
  return n;
}

// The threads left once joined threads are gone: a joined thread leaves the
// task list a moment after join returns, so a busy machine may still list it
// (in the count before a call as well as after). A thread that was never
// joined stays, and the count shows it.
int threadsLeft(int expected) {
  // Polls for at most 2000 steps of a millisecond, about two seconds, and returns at once when the
  // count is already down.
  int n = liveThreads();
  for (int i = 0; i < 2000 && n > expected; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    n = liveThreads();
  }
  return n;
}

// Each row draws one black op on the default white background and reads one pixel. A pixel's
// centre lies at x + 0.5, y + 0.5, which is what most of the distances below count from.
TEST(FilmDrawEngine, AnalyticCoverage) {
  struct Case {
    const char* name;
    DrawOp op;
    int x, y;
    float expected;
  };
  // Pixel 10 spans 10 to 11, so an edge at 10.5 covers half of it.
  DrawOp edge = fill("M 0 0 L 10.5 0 L 10.5 32 L 0 32 Z");
  // Aliased fills ask only whether the pixel's centre is inside. The centre 10.5 is in when the
  // edge is at 10.5 and out when it is at 10.4, so the two differ by a full step.
  DrawOp aliasedIn = edge, aliasedOut = fill("M 0 0 L 10.4 0 L 10.4 32 L 0 32 Z");
  aliasedIn.aliased = aliasedOut.aliased = true;
  DrawOp soft = fill("M 0 0 L 20.5 0 L 20.5 40 L 0 40 Z");
  // The fade is linear over 4 px to either side of the edge, 0.5 - d / 8 at distance d outside.
  // Pixel 22 has its centre 2 px beyond the edge at 20.5 and gets 0.5 - 0.25 = 0.25.
  soft.feather = 4;
  DrawOp hair;
  hair.path = pathOf("M 2 10.5 L 60 10.5");
  hair.stroke = true;
  // The line is thinner than a pixel and covers 10.25 to 10.75, half of pixel row 10, so it shows
  // as half ink.
  hair.width = 0.5;
  DrawOp dash;
  // Starting at 0.5 puts pixel centres at whole distances along the line: pixel 14 is 14 along,
  // which is 4 past the end of the first dash at 10. The round end has a radius of 4, so its rim
  // crosses that centre and gives 0.5.
  dash.path = pathOf("M 0.5 10.5 L 100 10.5");
  dash.stroke = true;
  dash.width = 8;
  dash.dashOn = 10;
  dash.dashOff = 10;
  DrawOp dashWide = dash;
  // The gap's middle is 5 px from the dashes on both sides. With a radius of 4.7 the coverage is
  // 0.5 + 4.7 - 5 = 0.2, where the radius of 4 gave 0.
  dashWide.width = 9.4;  // half width 4.7
  // Both squares run the same way round, so the inner one has winding 2. That is even, a hole for
  // the even-odd rule, and not zero, so filled under the other rule.
  const char* nested = "M 4 4 L 44 4 L 44 44 L 4 44 Z M 14 14 L 34 14 L 34 34 L 14 34 Z";
  DrawOp evenOdd = fill(nested), nonZero = fill(nested);
  evenOdd.evenOdd = true;
  const Case cases[] = {
      {"edge through the pixel's middle", edge, 10, 5, 0.5f},
      {"inside the edge", edge, 9, 5, 1.0f},
      {"aliased, centre inside", aliasedIn, 10, 5, 1.0f},
      {"aliased, centre outside", aliasedOut, 10, 5, 0.0f},
      {"soft edge at the centre", soft, 20, 20, 0.5f},
      {"soft edge 4 px outside", soft, 24, 20, 0.0f},
      {"soft edge 4 px inside", soft, 16, 20, 1.0f},
      {"soft edge 2 px outside", soft, 22, 20, 0.25f},
      {"hairline on the line", hair, 20, 10, 0.5f},
      {"hairline a pixel away", hair, 20, 11, 0.0f},
      {"dash", dash, 5, 10, 1.0f},
      {"dash gap, 5 px in", dash, 15, 10, 0.0f},
      {"dash gap, 4 px in: the dash's round end", dash, 14, 10, 0.5f},
      {"dash gap, 5 px in, wider stroke", dashWide, 15, 10, 0.2f},
      {"even-odd hole", evenOdd, 24, 24, 0.0f},
      {"even-odd ring", evenOdd, 8, 24, 1.0f},
      {"non-zero fills the inner square", nonZero, 24, 24, 1.0f},
  };
  for (const Case& c : cases) {
    OpList list;
    list.ops.push_back(c.op);
    const Picture p = render(list, 128, 64);
    EXPECT_NEAR(coverage(p, c.x, c.y), c.expected, 1e-4) << c.name;
    // Painting on an opaque background must leave it opaque, even where coverage is partial.
    EXPECT_FLOAT_EQ(p.at(c.x, c.y)[3], 1.0f) << c.name;
  }
}

TEST(FilmDrawEngine, EmptyListGivesTheBackgroundAndRowsRunUpward) {
  OpList list;
  list.background = {0.2f, 0.4f, 0.6f, 0.5f};
  TileFrame frame;
  sl::prepDrawItems(list, {}, 40, 20, frame);
  EXPECT_EQ(frame.cmdCount, 0);
  // With no ops the arrays still hold one segment of four floats and one command, although the
  // command count is 0. Code that reads the count must not take it from the array's size.
  EXPECT_EQ(frame.segs.size(), 4u);
  EXPECT_EQ(frame.cmds.size(), 1u);
  // The tile ranges are pairs of start and count, so the odd places hold how many ops a tile has.
  for (std::size_t i = 0; i < frame.tileRanges.size(); i += 2) EXPECT_EQ(frame.tileRanges[i + 1], 0);
  const Picture p = render(list, 40, 20);
  // Output is premultiplied: 0.2 x 0.5 = 0.1 for red and 0.6 x 0.5 = 0.3 for blue.
  for (float v : {p.at(0, 0)[0], p.at(39, 19)[0]}) EXPECT_FLOAT_EQ(v, 0.1f);
  EXPECT_FLOAT_EQ(p.at(5, 5)[2], 0.3f);
  EXPECT_FLOAT_EQ(p.at(5, 5)[3], 0.5f);

  // A bar over frame rows 0..3 lands in the last output rows; a window row
  // outside the frame and columns outside the window stay untouched.
  list.background = {1, 1, 1, 1};
  list.ops.push_back(fill("M 0 0 L 40 0 L 40 4 L 0 4 Z"));
  TileFrame bar;
  sl::prepDrawItems(list, {}, 40, 20, bar);
  // The buffer is two rows taller than the frame, and the window is 30 pixels wide in a stride of
  // 40, so there are rows and columns that must keep their -1.
  std::vector<float> out(40 * 22 * 4, -1.0f);
  sl::RasterWindow win{0, 0, 40 * 4, 0, 0, 30, 22};
  bar.rasterize(out.data(), win);
  EXPECT_FLOAT_EQ(out[(19 * 40 + 3) * 4], 0.0f);  // output row 19 = frame row 0
  EXPECT_FLOAT_EQ(out[(0 * 40 + 3) * 4], 1.0f);   // output row 0 = frame row 19
  EXPECT_FLOAT_EQ(out[(21 * 40 + 3) * 4], -1.0f);  // beyond the frame
  EXPECT_FLOAT_EQ(out[(5 * 40 + 35) * 4], -1.0f);  // beyond the window
}

TEST(FilmDrawEngine, BlendsAndOpacity) {
  struct Case {
    int blend;
    float opacity, alpha, r, expected;
  };
  // Background 0.5 grey; paint red channel r.
  const Case cases[] = {{0, 1, 1, 1, 1}, {0, 0.5f, 1, 1, 0.75f}, {0, 1, 0.5f, 0, 0.25f},
                        {1, 1, 1, 0.5f, 0.75f}, {2, 1, 1, 0.5f, 0.25f}, {2, 0.5f, 1, 0, 0.25f}};
  // Blend 0 mixes: at opacity 0.5, half of 0.5 plus half of 1 gives 0.75. Blend 1 gives 1 - 0.5 x
  // 0.5 = 0.75 and blend 2 gives 0.5 x 0.5 = 0.25. In the last case blend 2 alone would give 0,
  // and opacity 0.5 brings it half way back to 0.25.
  for (const Case& c : cases) {
    OpList list;
    list.background = {0.5f, 0.5f, 0.5f, 1};
    DrawOp op = fill("M 0 0 L 32 0 L 32 32 L 0 32 Z", {c.r, 0, 0, c.alpha});
    op.blend = c.blend;
    op.opacity = c.opacity;
    list.ops.push_back(op);
    const Picture p = render(list, 32, 32);
    EXPECT_NEAR(p.at(10, 10)[0], c.expected, 1e-6) << c.blend << " " << c.opacity;
    EXPECT_FLOAT_EQ(p.at(10, 10)[3], 1.0f);
  }
}

TEST(FilmDrawEngine, LargeMultiContourFillSplitsUnlessRotated) {
  // Four contours of 40 points each plus a closing: 161 points, 100 px apart.
  std::string data;
  // The circles have radius 20 and centres 100 apart, so their boxes never touch and each can
  // become a command of its own.
  for (int k = 0; k < 4; ++k) {
    const double cx = 60 + k * 100;
    for (int i = 0; i < 40; ++i) {
      const double a = i * 2 * M_PI / 40;
      data += (i == 0 ? "M " : "L ") + std::to_string(cx + 20 * std::cos(a)) + " " + std::to_string(100 + 20 * std::sin(a)) + " ";
    }
    data += "Z ";
  }
  auto path = std::make_shared<sl::Path>();
  ASSERT_TRUE(sl::parsePathData(data, *path));
  // Adds the 161st point at (380, 100), where the last circle starts, so the outline's shape
  // doesn't change.
  path->lineTo(380, 100);
  ASSERT_EQ(path->points.size(), 161u);
  OpList list;
  DrawOp op;
  op.path = path;
  list.ops.push_back(op);
  TileFrame frame;
  sl::prepDrawItems(list, {}, 512, 256, frame);
  EXPECT_EQ(frame.cmdCount, 4);
  TileFrame turned;
  // The same outline under a rotation stays in one piece. The shift by 100 keeps it in view.
  sl::prepDrawItems(list, sl::Affine::translation(100, 0) * sl::Affine::rotation(5), 512, 256, turned);
  EXPECT_EQ(turned.cmdCount, 1);
  // A stroke is never split.
  list.ops[0].stroke = true;
  TileFrame stroked;
  sl::prepDrawItems(list, {}, 512, 256, stroked);
  EXPECT_EQ(stroked.cmdCount, 1);
}

TEST(FilmDrawEngine, ClipsCutAndOffScreenClipsDrop) {
  OpList list;
  DrawOp op = fill("M 0 0 L 64 0 L 64 64 L 0 64 Z");
  op.clipPath = pathOf("M 0 0 L 32.5 0 L 32.5 64 L 0 64 Z");
  list.ops.push_back(op);
  TileFrame frame;
  sl::prepDrawItems(list, {}, 64, 64, frame);
  // The clip becomes a command itself, placed before the op that uses it and tagged -2. The op
  // refers to it by its index, 0.
  ASSERT_EQ(frame.cmdCount, 2);
  EXPECT_EQ(frame.cmdTags[0], -2);
  EXPECT_FLOAT_EQ(frame.cmds[1].clipCmd, 0.0f);
  const Picture p = render(list, 64, 64);
  EXPECT_NEAR(coverage(p, 10, 10), 1.0f, 1e-6);
  // The clip's edge at 32.5 cuts through the middle of pixel 32, so clips have soft edges just as
  // fills do.
  EXPECT_NEAR(coverage(p, 32, 10), 0.5f, 1e-6);
  EXPECT_NEAR(coverage(p, 40, 10), 0.0f, 1e-6);

  // This clip lies outside the 64 x 64 frame, so nothing of the op can show, and neither the op
  // nor its clip may leave a command.
  list.ops[0].clipPath = pathOf("M 500 500 L 600 500 L 600 600 Z");
  TileFrame dropped;
  sl::prepDrawItems(list, {}, 64, 64, dropped);
  EXPECT_EQ(dropped.cmdCount, 0);
}

// A tile counts as interior only where an op covers it fully and opaquely, because the prep then
// drops whatever lies under it. Each change below must clear all interior tiles.
TEST(FilmDrawEngine, OpaqueFillsHideWhatLiesUnder) {
  struct Case {
    const char* name;
    void (*change)(DrawOp&);
    bool interior;
  };
  const Case cases[] = {
      {"opaque square", [](DrawOp&) {}, true},
      {"even-odd", [](DrawOp& o) { o.evenOdd = true; }, false},
      {"opacity 0.99", [](DrawOp& o) { o.opacity = 0.99; }, false},
      {"clipped", [](DrawOp& o) { o.clipPath = pathOf("M 0 0 L 100 0 L 100 100 Z"); }, false},
      {"transparent second gradient colour", [](DrawOp& o) { o.paint = 1; o.color2.a = 0.5f; }, false},
  };
  for (const Case& c : cases) {
    DrawOp op = fill("M 0 0 L 64 0 L 64 64 L 0 64 Z");
    c.change(op);
    sl::OpTiles rec;
    sl::buildTileSegments(op, {}, 256, 256, false, false, true, rec);
    ASSERT_TRUE(rec.valid) << c.name;
    // The flags are stored by rows relative to the op's first tile. The loops below index them
    // with plain tile numbers, which works because the square starts at tile (0, 0).
    const int tw = rec.tileX1 - rec.tileX0 + 1;
    int count = 0;
    for (int ty = 0; ty <= rec.tileY1; ++ty)
      for (int tx = 0; tx <= rec.tileX1; ++tx) {
        const bool in = rec.interior[static_cast<std::size_t>(ty) * tw + tx] != 0;
        count += in;
        if (c.interior) {
          // Tiles are 16 px, so the square spans tiles 0 to 3. Those on the rim touch its edge,
          // which leaves 1 and 2 in each direction as interior.
          EXPECT_EQ(in, tx >= 1 && tx <= 2 && ty >= 1 && ty <= 2) << c.name << " " << tx << "," << ty;
        }
      }
    if (!c.interior) {
      EXPECT_EQ(count, 0) << c.name;
    }
  }
  // In a frame the square empties tile (1, 1) of the earlier op; tile (0, 0) keeps both.
  OpList list;
  // The red op comes first and so lies under the black one, which is opaque and has interior
  // tiles.
  list.ops.push_back(fill("M 0 0 L 100 0 L 100 100 L 0 100 Z", {1, 0, 0, 1}));
  list.ops.push_back(fill("M 0 0 L 64 0 L 64 64 L 0 64 Z"));
  TileFrame frame;
  sl::prepDrawItems(list, {}, 256, 256, frame);
  const int t11 = 1 * frame.tilesX + 1;
  EXPECT_EQ(frame.tileRanges[t11 * 2 + 1], 1);
  // Place 1 is the count of tile (0, 0). The black square's edge runs along that tile, so the red
  // op has to be kept there.
  EXPECT_EQ(frame.tileRanges[1], 2);
}

TEST(FilmDrawEngine, SharpTilesAndSoftCellsMatchOneCellPerRow) {
  // A wavy blob of many segments gets sharp tiles with cover values; the
  // same op prepared without tile segments must shade the same.
  std::string data = "M 20 200 ";
  for (int i = 0; i <= 120; ++i)
    data += "L " + std::to_string(20 + i * 3) + " " + std::to_string(100 + 60 * std::sin(i * 0.21)) + " ";
  data += "L 380 200 Z";
  // Feather 0 takes the path with sharp tiles and feather 3 the one with soft cells. The soft
  // round also switches to the even-odd rule.
  for (double feather : {0.0, 3.0}) {
    DrawOp op = fill(data.c_str());
    op.feather = feather;
    op.evenOdd = feather > 0;
    sl::OpTiles cells, rows;
    sl::buildTileSegments(op, {}, 400, 240, false, false, true, cells);
    // Only the sixth argument differs from the call above. It turns the tile columns off, which
    // the two checks below confirm; otherwise both sides would test the same path.
    sl::buildTileSegments(op, {}, 400, 240, false, true, true, rows);
    ASSERT_TRUE(cells.valid && rows.valid);
    EXPECT_GT(cells.cmd.tileCols, 0);
    EXPECT_EQ(rows.cmd.tileCols, 0);
    // Builds a frame around the one record by hand, without the prep. A tile is 16 px, so 400 x
    // 240 has 25 x 15 of them.
    auto shade = [](const sl::OpTiles& rec) {
      TileFrame f;
      f.width = 400;
      f.height = 240;
      f.tilesX = 25;
      f.tilesY = 15;
      f.cmds = {rec.cmd};
      f.cmdCount = 1;
      f.segs = rec.segs;
      f.segExtra = rec.segExtra;
      f.cellRanges = rec.cellRanges;
      f.cellSegs = rec.cellSegs;
      f.tileCmds = {0};
      // Every tile points at the same single entry, start 0 and count 1, so each pixel is shaded
      // by the op even in tiles the prep would leave empty.
      for (int t = 0; t < 25 * 15; ++t) f.tileRanges.insert(f.tileRanges.end(), {0, 1});
      return f;
    };
    const TileFrame a = shade(cells), b = shade(rows);
    const sl::ShadeInputs ia = sl::shadeInputs(a), ib = sl::shadeInputs(b);
    double worst = 0;
    // Samples every second column and third row, which is enough to visit every tile.
    for (int y = 0; y < 240; y += 3)
      for (int x = 0; x < 400; x += 2) worst = std::max<double>(worst, std::fabs(sl::shadePixel(x, y, ia).r - sl::shadePixel(x, y, ib).r));
    EXPECT_LT(worst, 1e-5) << "feather " << feather;
  }
}

TEST(FilmDrawEngine, RasterThreadCountDoesNotChangePixels) {
  OpList list;
  // The ops are translucent and overlap, so a wrong order would change the colours. The different
  // periods of stroke, feather and stroke style mix the features, for example a feathered stroke
  // at i = 9.
  for (int i = 0; i < 90; ++i) {
    DrawOp op = fill("M 0 0 L 40 10 L 30 50 Z", {i / 90.0f, 0.3f, 0.6f, 0.7f});
    op.xf = sl::Affine::translation((i * 37) % 300, (i * 53) % 200) * sl::Affine::rotation(i * 11);
    op.stroke = i % 3 == 0;
    op.width = 3;
    op.feather = i % 4 == 1 ? 3 : 0;
    op.strokeStyle = static_cast<std::uint8_t>(i % 4);
    list.ops.push_back(op);
  }
  const Picture one = render(list, 320, 240, {1, {}});
  const Picture many = render(list, 320, 240, {7, {}});
  // Compares the floats exactly: the split into threads may decide who shades a row but never how.
  EXPECT_EQ(one.px, many.px);
}

TEST(FilmDrawEngine, RefusedThreadFailsTheFrameAndLeavesNoThread) {
  OpList list;
  for (int i = 0; i < 100; ++i) list.ops.push_back(fill("M 0 0 L 40 0 L 40 40 Z"));
  int calls = 0;
  // The first start succeeds and the second is refused, so a thread is already running when the
  // failure comes. That is the case in which the engine has to join it before it throws.
  deduv::ThreadStarter refuseSecond = [&calls](std::thread& out, std::function<void()> body) {
    if (++calls == 2) return false;
    return deduv::startThread(out, std::move(body));
  };
  const int before = liveThreads();
  TileFrame frame;
  // With fewer threads the prep might never ask for a second one, and then there would be nothing
  // to refuse.
  if (sl::prepThreadCount() >= 3) {
    EXPECT_THROW(sl::prepDrawItems(list, {}, 320, 240, frame, refuseSecond), std::system_error);
    EXPECT_LE(threadsLeft(before), before);
  }
  // Prepares the same frame again without refusals, as the raster calls below need a complete one.
  // It also shows that a frame can be reused after a failed prep.
  sl::prepDrawItems(list, {}, 320, 240, frame);
  std::vector<float> out(320 * 240 * 4);
  sl::RasterWindow win{0, 0, 320 * 4, 0, 0, 320, 240};
  // The starter refuses only when the count reaches exactly 2, so without this reset it would let
  // every later thread start.
  calls = 0;
  EXPECT_THROW(frame.rasterize(out.data(), win, {4, refuseSecond}), std::system_error);
  EXPECT_LE(threadsLeft(before), before);
  std::vector<std::uint8_t> bytes;
  calls = 0;
  EXPECT_THROW(frame.rasterizeBakes(bytes, {4, refuseSecond}), std::system_error);
  EXPECT_LE(threadsLeft(before), before);
}

TEST(FilmDrawEngine, EnormousOrBrokenTransformsAreSafe) {
  // A rectangle far larger than any frame still covers it (the pixel box is
  // clamped before conversion); a transform with NaN gives no command.
  OpList list;
  // The corners lie far past the int range in pixels, yet both ends of the picture have to be
  // covered.
  list.ops.push_back(fill("M -1e12 -1e12 L 1e12 -1e12 L 1e12 1e12 L -1e12 1e12 Z"));
  const Picture big = render(list, 64, 48);
  EXPECT_NEAR(coverage(big, 0, 0), 1.0f, 1e-6);
  EXPECT_NEAR(coverage(big, 63, 47), 1.0f, 1e-6);
  DrawOp broken = fill("M 0 0 L 10 0 L 10 10 Z");
  broken.xf.e = std::numeric_limits<double>::quiet_NaN();
  sl::OpTiles rec;
  sl::buildTileSegments(broken, {}, 64, 48, false, false, true, rec);
  EXPECT_FALSE(rec.valid);
  // An infinite scale is tried on a stroke, so the check for broken numbers has to hold on that
  // path as well as for the fill above.
  broken.xf = sl::Affine::scaling(std::numeric_limits<double>::infinity(), 1);
  broken.stroke = true;
  sl::buildTileSegments(broken, {}, 64, 48, false, false, true, rec);
  EXPECT_FALSE(rec.valid);
}


TEST(FilmDrawEngine, FarOutlinePartsLeaveFewSegmentsAndTheSamePixels) {
  // Outlines that leave the frame for far points: the frame keeps only the
  // segments near it, yet shades as the middle of a frame twice its size
  // does, which keeps more of them on every side; a fill's winding still
  // comes in from the far left, and a dash's place along the line counts
  // the far part's length.
  struct Case {
    const char* what;
    const char* data;
    bool stroke;
    float feather;
    bool fewKept;  // false where the far part lies left of a fill's rows
    int insideX, insideY;  // a pixel the fill covers
  } cases[] = {
      {"a fill bulging far left", "M 100 20 C -1e7 -30 -1e7 130 100 80 Z", false, 0, false, 4, 50},
      {"a fill bulging far up and right", "M 20 20 C 1e7 -1e7 1e7 1e7 20 80 Z", false, 0, true, 155, 50},
      {"a soft fill bulging far down", "M 30 30 L 130 30 C 140 1e7 20 1e7 30 70 Z", false, 3, true, 80, 90},
      {"a dashed pen line that leaves and comes back", "M 10 40 C 1e6 -1e6 -1e6 -1e6 150 60", true, 0, true, -1, -1},
      {"a dashed pen line sweeping far right", "M 10 70 C 3e6 70 3e6 20 10 20", true, 0, true, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The outline is built as a fill even for the pen lines; the stroke fields set below turn it
    // into one.
    DrawOp op = fill(c.data);
    op.feather = c.feather;
    if (c.stroke) {
      op.stroke = true;
      op.width = 4;
      op.dashOn = 9;
      op.dashOff = 5;
      op.pen = 1.5f;
      op.penB = 0.4f;
    }
    sl::OpTiles kept;
    sl::buildTileSegments(op, {}, 160, 96, false, false, true, kept);
    ASSERT_TRUE(kept.valid);
    if (c.fewKept) {
      // A segment takes four floats, so this asks for fewer than a quarter of the flattened points
      // to remain as segments.
      EXPECT_LT(kept.segs.size() / 4, op.path->flattenedPoints({}, sl::kFlattenTolerance) / 4);
    }
    if (c.stroke) {
      // Each kept segment starts where the whole flattened line puts it.
      std::vector<std::vector<sl::V2>> lines;
      op.path->flatten({}, sl::kFlattenTolerance, lines);
      ASSERT_EQ(lines.size(), 1u);
      // Walks the whole flattened line and adds up its length, while k steps through the kept
      // segments. Both are in line order, so one pass matches them. A kept segment is recognised
      // by its start point, cast to float exactly as it is stored.
      double along = 0;
      std::size_t k = 0;
      for (std::size_t i = 0; i + 1 < lines[0].size() && k < kept.segs.size() / 4; ++i) {
        const sl::V2 a = lines[0][i], b = lines[0][i + 1];
        if (kept.segs[k * 4] == static_cast<float>(a.x) && kept.segs[k * 4 + 1] == static_cast<float>(a.y)) {
          // The first of each pair of extra values is the length of line before the segment. The
          // tolerance grows with that length because a float holds a length in the millions only
          // roughly.
          EXPECT_NEAR(kept.segExtra[k * 2], along, 1e-6 * along + 1e-3) << "segment " << k;
          ++k;
        }
        along += std::hypot(b.x - a.x, b.y - a.y);
      }
      // Every kept segment must have been found, otherwise the check inside the loop might have
      // been skipped without notice.
      EXPECT_EQ(k, kept.segs.size() / 4);
      // The second extra value is the length of the whole line. Both pen lines end inside the
      // frame, so the walk reaches the last segment and its sum is that length.
      EXPECT_NEAR(kept.segExtra[1], along, 1e-6 * along);
    }
    OpList list;
    list.ops.push_back(op);
    const Picture small = render(list, 160, 96);
    // The shift puts the small frame in the middle of the larger one, with 80 px to the left and
    // right and 48 above and below.
    const Picture wide = render(list, 320, 192, {}, sl::Affine::translation(80, 48));
    double worst = 0, inked = 0;
    for (int y = 0; y < 96; ++y)
      for (int x = 0; x < 160; ++x) {
        worst = std::max<double>(worst, std::fabs(coverage(small, x, y) - coverage(wide, x + 80, y + 48)));
        inked += coverage(small, x, y);
      }
    EXPECT_LT(worst, 1e-3);
    // Two blank pictures would also agree, so enough ink has to be there.
    EXPECT_GT(inked, 100);
    // The pen lines give -1 because no single pixel is certain to be inked.
    if (c.insideX >= 0) {
      EXPECT_NEAR(coverage(small, c.insideX, c.insideY), 1.0f, 1e-4);
    }
  }
}

TEST(FilmDrawEngine, SoftFillsFadeOnLevelEdgesToo) {
  // A feathered rectangle fades across its top edge as it does across its sides.
  OpList list;
  // The top edge at 20.5 passes through the centres of pixel row 20, which gives 0.5. Rows 16 and
  // 24 lie a full feather of 4 px outside and inside, so they give 0 and 1.
  DrawOp op = fill("M 20 20.5 L 60 20.5 L 60 60 L 20 60 Z");
  op.feather = 4;
  list.ops.push_back(op);
  const Picture p = render(list, 80, 80);
  EXPECT_NEAR(coverage(p, 40, 20), 0.5f, 1e-4);
  EXPECT_NEAR(coverage(p, 40, 16), 0.0f, 1e-4);
  EXPECT_NEAR(coverage(p, 40, 24), 1.0f, 1e-4);
}

TEST(FilmPixelPaint, NoiseAndGradients) {
  // At whole coordinates the noise has nothing to blend and returns the lattice value itself, for
  // negative ones too.
  EXPECT_FLOAT_EQ(sl::valueNoise(3, 7), sl::latticeValue(3, 7));
  EXPECT_FLOAT_EQ(sl::valueNoise(-2, 5), sl::latticeValue(-2, 5));
  // Continuous with zero slope across a lattice line.
  EXPECT_NEAR(sl::valueNoise(4.0001f, 1.3f), sl::valueNoise(3.9999f, 1.3f), 1e-5);
  sl::TileCmd c;
  c.paint = sl::kPaintLinear;
  const float a[4] = {0, 0.2f, 0.4f, 1}, b[4] = {1, 0.6f, 0.0f, 0};
  std::copy(a, a + 4, c.color);
  std::copy(b, b + 4, c.color2);
  // The gradient runs along x from 10 to 30. At x = 2 and x = 50 the ends' colours carry on, and
  // at 20 both colours count half, alpha included.
  c.gradFrom[0] = 10;
  c.gradTo[0] = 30;
  const sl::Shade before = sl::paintColor(c, 2, 0, nullptr, nullptr), mid = sl::paintColor(c, 20, 5, nullptr, nullptr),
                  after = sl::paintColor(c, 50, 0, nullptr, nullptr);
  EXPECT_FLOAT_EQ(before.r, 0);
  EXPECT_FLOAT_EQ(mid.r, 0.5f);
  EXPECT_FLOAT_EQ(mid.a, 0.5f);
  EXPECT_FLOAT_EQ(after.g, 0.6f);
  c.paint = sl::kPaintRadial;
  // The same points now give a centre at (10, 0) and a radius of 20. The centre has the first
  // colour, and (10, 25) lies past the radius and has the second.
  EXPECT_FLOAT_EQ(sl::paintColor(c, 10, 0, nullptr, nullptr).b, 0.4f);
  EXPECT_FLOAT_EQ(sl::paintColor(c, 10, 25, nullptr, nullptr).r, 1.0f);
  c.gradTo[0] = 10;  // coincident points paint the first colour
  EXPECT_FLOAT_EQ(sl::paintColor(c, 40, 40, nullptr, nullptr).g, 0.2f);
}

// The row steps the tile raster takes against the per-pixel ones, bit for bit,
// with the inputs that test a branch-free floor: negatives, -0, lattice
// lines, values past the int range, NaN and infinities.
TEST(FilmPixelPaint, RowsGiveThePixelValuesBitForBit) {
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  const float us[] = {-2.5f, -0.0f, 0.0f, 3.0f, -3.0f, -1e-7f, 7.999999f, 1e7f + 0.5f, 2147483520.0f, 2147483648.0f,
                      -2147483648.0f, -2147483904.0f, 3e9f, -3e9f, nan, inf, -inf};
  constexpr int n = sizeof us / sizeof us[0];
  float vs[n], row[n];
  for (int k = 0; k < n; ++k) vs[k] = 0.37f * k - 2;
  // Compares bits, so 0 and -0 count as different. Two NaNs count as the same whatever their bits,
  // since only being NaN matters.
  const auto sameBits = [](float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0 || (a != a && b != b); };
  // Each awkward value is tried as either coordinate, because the row code handles u and v
  // separately.
  for (const bool swap : {false, true}) {
    sl::valueNoiseRow(swap ? vs : us, swap ? us : vs, row, n);
    for (int k = 0; k < n; ++k)
      EXPECT_TRUE(sameBits(row[k], swap ? sl::valueNoise(vs[k], us[k]) : sl::valueNoise(us[k], vs[k])))
          << us[k] << (swap ? " as v" : " as u");
  }
  // Rows long enough for eight lanes a step, and their tails.
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> wide(-3000, 3000);
  // 1003 is 125 steps of eight and a tail of 3, so both the wide loop and the remainder run.
  std::vector<float> ru(1003), rv(1003), rr(1003);
  for (std::size_t k = 0; k < ru.size(); ++k) {
    // Every seventh value shrinks to within 3 of zero, where the sign changes and floors are
    // easiest to get wrong.
    ru[k] = wide(rng) * (k % 7 == 0 ? 1e-3f : 1.0f);
    rv[k] = wide(rng);
  }
  sl::valueNoiseRow(ru.data(), rv.data(), rr.data(), int(ru.size()));
  for (std::size_t k = 0; k < ru.size(); ++k) ASSERT_TRUE(sameBits(rr[k], sl::valueNoise(ru[k], rv[k]))) << k;
  // The lattice cell of a negative coordinate lies below it; past the int range the index is 0.
  EXPECT_NEAR(sl::valueNoise(-2.5f, 5), (sl::latticeValue(-3, 5) + sl::latticeValue(-2, 5)) / 2, 1e-6);
  EXPECT_FLOAT_EQ(sl::valueNoise(3e9f, 5), sl::latticeValue(0, 5));
  EXPECT_TRUE(std::isnan(sl::valueNoise(nan, 5)));

  // The identity, a matrix with skew and shift, and one whose last row varies, so that the texture
  // position needs a division at every pixel.
  const float matrices[][9] = {{1, 0, 0, 0, 1, 0, 0, 0, 1},
                               {0.7f, -0.2f, 13.5f, 0.3f, 0.9f, -40.25f, 0, 0, 1},
                               {0.7f, -0.2f, 13.5f, 0.3f, 0.9f, -40.25f, 0.001f, -0.0007f, 1.1f}};
  const int size = 8;
  // Two square images of four bytes per texel lie one after the other, hence 8 bytes for each
  // texel position.
  std::vector<std::uint8_t> deduv(size * size * 8);
  for (std::size_t i = 0; i < deduv.size(); ++i) deduv[i] = static_cast<std::uint8_t>(i * 53 % 251);
  for (const auto& m : matrices) {
    for (const int paint : {sl::kPaintSolid, sl::kPaintLinear, sl::kPaintRadial}) {
      for (const bool degenerate : {false, true}) {
        SCOPED_TRACE(testing::Message() << "paint " << paint << (degenerate ? ", ends together" : "") << ", m[6] "
                                        << m[6]);
        sl::TileCmd c;
        c.paint = paint;
        const float a[4] = {0.1f, 0.2f, 0.9f, 0.3f}, b[4] = {0.8f, 0.6f, 0.0f, 1};
        std::copy(a, a + 4, c.color);
        std::copy(b, b + 4, c.color2);
        c.gradFrom[0] = -17.25f;
        c.gradFrom[1] = 30;
        // In the degenerate round both gradient ends coincide, so its length is zero and the row
        // code must treat that just as the pixel code does.
        c.gradTo[0] = degenerate ? c.gradFrom[0] : 45;
        c.gradTo[1] = degenerate ? c.gradFrom[1] : -8;
        std::copy(m, m + 9, c.texMatrix);
        c.texScale = 0.6f;
        c.texAmount = 0.8f;
        for (const int x : {-37, 0, 1900}) {
          for (const int y : {-5, 20}) {
            for (const float kind : {0.0f, 1.0f}) {
              c.texKind = kind;
              sl::Shade cols[sl::kPaintRowMax];
              // The row calls run in the same order as the pixel calls below, paint first and
              // textures on top of it, with the colours changed in place.
              sl::paintRow(c, x, y, sl::kPaintRowMax, nullptr, nullptr, cols);
              sl::texturesRow(c, x, y, sl::kPaintRowMax, deduv.data(), 0, cols);
              for (int k = 0; k < sl::kPaintRowMax; ++k) {
                // The row functions take the whole pixel position and the pixel functions its
                // centre, so half a pixel is added here.
                const float px = x + k + 0.5f, py = y + 0.5f;
                sl::Shade want = sl::paintColor(c, px, py, nullptr, nullptr);
                sl::applyTextures(c, want, px, py, deduv.data(), 0);
                EXPECT_TRUE(sameBits(cols[k].r, want.r) && sameBits(cols[k].g, want.g) &&
                            sameBits(cols[k].b, want.b) && sameBits(cols[k].a, want.a))
                    << x + k << ", " << y << ", kind " << kind;
              }
            }
            float layer[sl::kPaintRowMax][3];
            // The layer is also checked directly, with the image's real size, as the texture calls
            // above pass a size of 0.
            sl::deduvLayerRow(c, x, y, sl::kPaintRowMax, 1, 0.45f, deduv.data(), size, layer);
            for (int k = 0; k < sl::kPaintRowMax; ++k) {
              float want[3];
              sl::deduvLayer(c, x + k + 0.5f, y + 0.5f, 1, 0.45f, deduv.data(), size, want);
              EXPECT_TRUE(sameBits(layer[k][0], want[0]) && sameBits(layer[k][1], want[1]) &&
                          sameBits(layer[k][2], want[2]))
                  << "deduv layer at " << x + k << ", " << y;
            }
          }
        }
      }
    }
  }
}

TEST(FilmPixelPaint, PictureEdgesAndTransparentTexels) {
  // Two texels: opaque red, then fully transparent black.
  const std::vector<std::uint8_t> pic = {255, 0, 0, 255, 0, 0, 0, 0};
  sl::TileCmd c;
  c.paint = sl::kPaintPicture;
  c.pictureWidth = 2;
  c.pictureHeight = 1;
  const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  std::copy(identity, identity + 9, c.pictureMatrix);
  for (float& v : c.color) v = 1;
  const sl::Shade between = sl::paintColor(c, 1.0f, 0.5f, pic.data(), nullptr);
  EXPECT_FLOAT_EQ(between.r, 1.0f);  // not darkened by the transparent texel
  EXPECT_NEAR(between.a, 0.5f, 1e-6);
  const sl::Shade band = sl::paintColor(c, -0.2f, 0.5f, pic.data(), nullptr);
  EXPECT_FLOAT_EQ(band.r, 1.0f);  // half a texel outside: the edge texel repeats
  EXPECT_FLOAT_EQ(band.a, 1.0f);
  // More than half a texel outside the picture nothing is painted, so a picture doesn't smear past
  // its edge.
  EXPECT_FLOAT_EQ(sl::paintColor(c, -0.6f, 0.5f, pic.data(), nullptr).a, 0.0f);
  // A picture without width has no texels to read and must paint nothing.
  c.pictureWidth = 0;
  EXPECT_FLOAT_EQ(sl::paintColor(c, 0.5f, 0.5f, pic.data(), nullptr).a, 0.0f);
}

TEST(FilmPixelPaint, DeduvLayers) {
  // A 2x2 deduv: grain 170 / 85, creases 128.
  const int size = 2;
  // The grain image comes first and the crease image follows it, size x size texels later, which
  // is the offset used in the loop.
  std::vector<std::uint8_t> deduv(size * size * 8);
  for (int i = 0; i < size * size; ++i) {
    const std::uint8_t g = i == 0 ? 170 : 85;
    for (int k = 0; k < 3; ++k) {
      deduv[i * 4 + k] = g;
      deduv[(size * size + i) * 4 + k] = 128;
    }
  }
  sl::TileCmd c;
  c.texKind = 2;
  c.texAmount = 1;
  c.texScale = 1;
  const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  std::copy(identity, identity + 9, c.texMatrix);
  sl::Shade col{0.6f, 0.4f, 0.2f, 1};
  // Grain scales the colour by its value over 170. The first texel has 170 and leaves the paint as
  // it is; the others have 85 and halve it, 0.6 to 0.3.
  sl::applyTextures(c, col, 0, 0, deduv.data(), size);
  EXPECT_FLOAT_EQ(col.r, 0.6f);  // neutral grain
  // The textures change the colour in place, so it is set afresh before every call.
  col = {0.6f, 0.4f, 0.2f, 1};
  sl::applyTextures(c, col, 1, 1, deduv.data(), size);
  EXPECT_NEAR(col.r, 0.3f, 1e-6);  // 85 / 170
  for (float mode : {0.0f, 1.0f}) {
    // With the grain off, only the creases act. Their 128 is nearly neutral, 128 / 127.5 being
    // about 1.004, hence the tolerance of 0.004 of the colour in both modes.
    c.texAmount = 0;
    c.creaseAmount = 1;
    c.creaseScale = 1;
    c.creaseMode = mode;
    col = {0.6f, 0.4f, 0.2f, 1};
    sl::applyTextures(c, col, 0.3f, 0.7f, deduv.data(), size);
    EXPECT_NEAR(col.r, 0.6f, 0.6f * 0.004f) << mode;
  }
  // Without a deduv image a kind-2 texture is the streaked procedural grain.
  c = sl::TileCmd{};
  c.texKind = 2;
  c.texAmount = 1;
  c.texScale = 0.05f;
  std::copy(identity, identity + 9, c.texMatrix);
  col = {0.5f, 0.5f, 0.5f, 1};
  sl::applyTextures(c, col, 13, 29, nullptr, 0);
  EXPECT_NE(col.r, 0.5f);
  // Tone: black paint takes the full texture, white 0.3 of it.
  c = sl::TileCmd{};
  c.edgeAmount = 1;
  c.edgeWidth = 1;
  sl::Shade white{1, 1, 1, 1};
  sl::deduvShade(c, white, 0, 0, 1e9f, 0.5f, 0.5f, nullptr, 0);
  // Full edge shading on white paint must not push the colour past 1.
  EXPECT_LE(white.r, 1.0f);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
